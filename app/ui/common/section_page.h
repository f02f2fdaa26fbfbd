// A section of the app as one page: the page frame, and in its body either a placeholder (the
// load is under way, or the error that stopped it) or the page's content.
#pragma once

#include "ui/common/page_frame.h"

#include <optional>

class CorvaneEmpty;
class QStackedWidget;

namespace corvane::state {
class Portal;
} // namespace corvane::state

namespace corvane::ui {

class SectionPage : public AppPage {
    Q_OBJECT
public:
    struct Frame {
        QString title;
        QString key;            // the page's objectName
        bool scroll = true;     // see AppPage
        QString placeholderKey; // empty: the page has no placeholder, its content shows at once
    };

    // What shows in place of the content.
    struct Placeholder {
        QString message;
        bool loading = true; // a spinner above the message
    };

    explicit SectionPage(const Frame &frame, QWidget *parent = nullptr);

    // The page lays its content out in this widget.
    QWidget *content() const { return _content; }
    // Null for a page without a placeholder.
    CorvaneEmpty *placeholder() const { return _placeholder; }
    bool showsContent() const;

    // Shown with the content only (hidden while the placeholder shows). What a page sets with
    // setSubtitle() / setActions() instead shows with the placeholder too; setContentActions()
    // replaces every action, so the ones that show with both are `alsoWithPlaceholder`, first.
    void setContentSubtitle(const QString &subtitle);
    void setContentActions(const QList<QWidget *> &actions,
                           const QList<QWidget *> &alsoWithPlaceholder = {});

    // The portal's load as a placeholder: none once loaded, else its error or `loadingText`.
    static std::optional<Placeholder> whileLoading(const state::Portal *portal,
                                                   const QString &loadingText);

protected:
    // Shows the placeholder that placeholderNow() gives, or the content brought up to date by
    // updateContent(), which runs only when there is content to show.
    void refresh();
    virtual std::optional<Placeholder> placeholderNow() const { return std::nullopt; }
    virtual void updateContent() = 0;

private:
    SectionPage(const Frame &frame, QWidget *content, CorvaneEmpty *placeholder, QWidget *parent);
    static QWidget *bodyFor(const Frame &frame, QWidget *content, CorvaneEmpty *placeholder);
    void showPlaceholder(const Placeholder &placeholder);
    void showContent();

    QWidget *_content;
    CorvaneEmpty *_placeholder;
    QStackedWidget *_stack = nullptr;
    QString _contentSubtitle;
    bool _subtitleWithContent = false; // a subtitle set with setSubtitle() shows with either
    QList<QWidget *> _contentActions;
};

} // namespace corvane::ui
