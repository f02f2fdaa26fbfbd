#pragma once

#include "state/navigation.h"
#include "theme/corvane_palette.h"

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

// Text cut to at most `maxLines` lines, the last one ending in an ellipsis when cut.
class ClampedLabel : public QWidget {
    Q_OBJECT
public:
    ClampedLabel(const QFont &font, int maxLines, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return _text; }
    // The lines as shown for the current width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    QString _text;
    int _maxLines;
};

// The live status in the sidebar footer: a small dot and a caption.
class LiveStatus : public QWidget {
    Q_OBJECT
public:
    explicit LiveStatus(QWidget *parent = nullptr);
    void setStatus(const QString &caption, CorvaneTone tone);
    QString caption() const;
    CorvaneTone tone() const { return _tone; }

private:
    class Dot;
    Dot *_dot;
    CorvaneLabel *_caption;
    CorvaneTone _tone = CorvaneTone::Warning;
};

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

    static QString sectionLabel(state::Section section);
    static QList<state::Section> sections();

private:
    void rebuild();
    void showPaused();
    void showStatus();
    void showPage();

    QPointer<state::SessionController> _session;
    QPointer<state::Navigation> _navigation;
    QPointer<state::Portal> _portal;

    CorvaneSplitView *_split;
    CorvaneSidebar *_sidebar;
    ClampedLabel *_headerTenant;
    LiveStatus *_status;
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
    state::Section _pageSection = state::Section::Mosaic;
};

} // namespace corvane::ui
