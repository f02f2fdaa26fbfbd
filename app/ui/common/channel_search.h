// Finding a channel by what a person types: its name contains the text (any letter case, accents
// ignored) or its number starts with it. The mosaic and the Bundles page share the field and the
// rule.
#pragma once

#include <QString>

#include <functional>

class CorvaneTextField;
class QWidget;

namespace corvane::ui {

class ChannelSearch {
public:
    void setText(const QString &text);
    const QString &text() const { return _text; } // as typed
    bool isActive() const { return !_folded.isEmpty(); }
    // True for every channel while no search is active.
    bool matches(const QString &name, int number) const;

    // Lower case, accents and surrounding spaces taken off: "  Télé " gives "tele".
    static QString folded(const QString &text);

private:
    QString _text;
    QString _folded;
};

// The search field of a page's header, key `key`. The platform's Find shortcut (Ctrl+F, Cmd+F on
// macOS) anywhere in `page` focuses it; Escape in it clears it. `changed` runs on every edit by
// the person, Escape included.
CorvaneTextField *createSearchField(QWidget *page, const QString &key,
                                    std::function<void(const QString &)> changed);

} // namespace corvane::ui
