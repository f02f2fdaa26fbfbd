// Where a link leads (state/app_link.h), in the window: a section shows, a channel's sheet opens
// over the mosaic, a ticket opens in Tickets. Links from outside the window (the command line, a
// later launch, a notification) bring the window to the front first, and wait for the session's
// first full load when none is there yet.
#pragma once

#include "state/app_link.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

namespace corvane::state {
class Navigation;
class Portal;
} // namespace corvane::state

namespace corvane::ui {

// Opens `link` over `context`'s window and returns an empty text, or returns the sentence that
// says why it cannot: no channel or ticket of the portal has that id. A channel is named by its id
// or, failing that, by its number on the line-up.
QString openAppLink(QWidget *context, state::Portal *portal, state::Navigation *navigation,
                    const state::AppLink &link);

class LinkOpener : public QObject {
    Q_OBJECT
public:
    // `context`: a widget inside the window's overlay host (sheets and dialogs open there).
    LinkOpener(QWidget *context, state::Navigation *navigation, QObject *parent = nullptr);

    // The open session's portal, or none.
    void follow(state::Portal *portal);
    // A link as received, or InstanceServer::kUnreadable, or "" (only to the front). A link that
    // does not read as one is refused with a sentence.
    void open(const QString &text);
    void open(const state::AppLink &link);

    // The link waiting for a signed-in session's first load.
    const std::optional<state::AppLink> &waiting() const { return _waiting; }
    QWidget *window() const;

protected:
    // The system's "open this URL" (macOS hands the scheme's links to the running program so).
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A sentence was shown about a link that could not be opened (tests, the tour).
    void refused(const QString &sentence);

private:
    void toFront();
    void openWaiting();
    void tell(const QString &sentence);

    QPointer<QWidget> _context;
    QPointer<state::Navigation> _navigation;
    QPointer<state::Portal> _portal;
    std::optional<state::AppLink> _waiting;
};

} // namespace corvane::ui
