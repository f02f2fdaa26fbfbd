#pragma once

#include "state/navigation.h"
#include "ui/shell/clamped_label.h"
#include "ui/shell/live_status.h"

#include <QPointer>
#include <QWidget>

class CorvaneBadge;
class CorvaneBanner;
class CorvaneButton;
class CorvaneLabel;
class CorvaneSidebar;
class CorvaneSplitView;
class QVBoxLayout;

namespace corvane::state {
class Portal;
class SessionController;
} // namespace corvane::state

namespace corvane::ui {

class MosaicWall;

// The main window of a signed-in session: the sidebar of sections beside the content column
// (banners above the page of the selected section). Built once per session; everything it shows
// comes from the session controller, the navigation, the portal and its watcher.
class Shell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidebarWidth = 200;

    Shell(state::SessionController *session, state::Navigation *navigation,
          QWidget *parent = nullptr);

    state::Portal *portal() const { return _portal; }
    CorvaneSidebar *sidebar() const { return _sidebar; }
    QWidget *page() const { return _page; }
    state::Section pageSection() const { return _pageSection; }

    // Shows the wall (the mosaic's channels alone on the whole screen), or leaves it.
    void toggleWall();
    MosaicWall *wall() const;

    static QString sectionLabel(state::Section section);
    static QList<state::Section> sections();

private:
    QWidget *buildSidebarHeader();
    QWidget *buildSidebarFooter();
    QWidget *buildContentColumn();
    void connectSignals(state::SessionController *session, state::Navigation *navigation);
    void rebuild();
    void showPaused();
    void showLiveStatus();
    void showPage();

    QPointer<state::SessionController> _session;
    QPointer<state::Navigation> _navigation;
    QPointer<state::Portal> _portal;

    CorvaneSplitView *_split;
    CorvaneSidebar *_sidebar;
    ClampedLabel *_headerTenant;
    LiveStatus *_liveStatus;
    CorvaneLabel *_footerTenant;
    CorvaneLabel *_footerService;
    CorvaneLabel *_footerPerson;
    CorvaneBadge *_sampleBadge;
    CorvaneButton *_signOut;

    QWidget *_banners;
    CorvaneBanner *_sampleBanner;
    CorvaneBanner *_pausedBanner;
    QVBoxLayout *_content;
    QPointer<QWidget> _page;
    QPointer<MosaicWall> _wall;
    state::Section _pageSection = state::Section::Mosaic;
};

} // namespace corvane::ui
