#pragma once

#include "state/notifier.h"

#include <QPointer>

class QSystemTrayIcon;
class QWidget;

namespace corvane::state {
class Portal;
} // namespace corvane::state

namespace corvane::ui {

class LinkOpener;

// The desktop's notification service: the freedesktop service over the session bus where one
// is present (Linux desktops), else the system tray's messages, else nothing at all (notices are
// dropped without a word). Made once for the program's life.
state::NoticeService *createDesktopNoticeService(QObject *parent);

// Notifications for the main window: a Notifier on the open session's portal. A clicked notice
// opens its link (Notice::link) as any link from outside does: the window comes to the front on
// that channel's sheet, that ticket, the mosaic filtered to channels off air or the tickets page.
class DesktopNotices : public QObject {
    Q_OBJECT
public:
    DesktopNotices(LinkOpener *links, state::NoticeService *service, QObject *parent = nullptr);

    // The portal to watch: the open session's, or none.
    void follow(state::Portal *portal);
    void open(const state::Notice &notice);

private:
    QPointer<LinkOpener> _links;
    QPointer<state::NoticeService> _service;
    QPointer<state::Portal> _portal;
    QPointer<state::Notifier> _notifier;
};

} // namespace corvane::ui
