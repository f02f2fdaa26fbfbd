// The wall: the mosaic alone on a screen of its own, for a control room. Tiles as large as the
// screen allows for the channels chosen on the mosaic; when they do not fit, pages that turn on
// their own. A channel that goes off air or starts having problems while shown pulses; one off air
// on a page not shown is named along the bottom.
#pragma once

#include "api/records.h"
#include "ui/mosaic/mosaic_selection.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <set>

class CorvaneButton;
class CorvaneLabel;
class CorvaneSelect;

namespace corvane::state {
class Portal;
class PortalFollower;
struct PortalChange;
} // namespace corvane::state

namespace corvane::ui {

class ChannelTile;

// The platform's full-screen keys: QKeySequence::FullScreen, with F11 first where the platform
// is not macOS (Qt gives GNOME only Ctrl+F11 and a plain X11 session nothing).
QList<QKeySequence> fullScreenKeys();

// Where a wall puts its tiles in an area: a page of columns by rows, centred.
struct WallLayout {
    static constexpr int kMinTileWidth = 240; // narrower tiles go onto more pages instead
    static constexpr int kSpacing = 12;

    int columns = 1;
    int rows = 1;
    QSizeF tile{kMinTileWidth, kMinTileWidth * 9.0 / 16.0};
    QPointF origin;

    int perPage() const { return columns * rows; }
    QRect geometryOf(int slot) const;
    // The largest 16:9 tiles that show `count` channels at once; when they would be narrower than
    // kMinTileWidth, tiles of at least that width filling the width, on as many pages as needed.
    static WallLayout forCount(qsizetype count, const QSize &area);
};

class MosaicWall : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 16;
    static constexpr int kPulseFrameMs = 50;
    static constexpr int kPulsePeriodMs = 1600;
    static constexpr qreal kPulseLow = 0.25; // the ring never quite goes
    static constexpr int kStripNames = 4;    // named in the strip; the rest are counted
    static constexpr int kStripNameLength = 40;

    MosaicWall(state::Portal *portal, MosaicSelection selection, QWidget *parent = nullptr);
    ~MosaicWall() override;

    // Full screen on the screen of `window`, taking the keyboard; leaving gives `window` its
    // focus back. The window itself is left as it is.
    void enter(QWidget *window);
    // Closes the wall (Escape, the full-screen keys, Exit Full Screen).
    void leave();

    int page() const { return _page; }
    int pageCount() const;
    void turnTo(int page); // wraps around at both ends
    int turnSeconds() const { return _turnSeconds; }
    // The interval of the page turns, remembered for the next time; 0: never.
    void setTurnSeconds(int seconds);

    const WallLayout &wallLayout() const { return _layout; }
    const api::SharedList<care::Channel> &channels() const { return _channels; }
    // The tiles of the page shown, in order.
    QList<ChannelTile *> pageTiles() const;
    // The tile of the channel's first place, when on the page shown.
    ChannelTile *tileFor(const QString &channelId) const;
    bool isAlerting(const QString &channelId) const { return _alerting.contains(channelId); }
    CorvaneLabel *pageLabel() const { return _pageLabel; }
    CorvaneLabel *strip() const { return _strip; }
    // Shown while live updates are paused: a wall nobody sits at must say it may be out of date.
    CorvaneLabel *pausedNotice() const { return _paused; }

    // The texts of the bottom line, for the page and the channels.
    static QString pageText(int page, int pages, qsizetype channels);
    static QString stripText(const QStringList &names, qsizetype more);

signals:
    void left();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildFooter();
    // A live event touches one tile; the list is made again only when what it is made from moved.
    void follow(const state::PortalChange &change);
    bool touch(const QString &channelId);
    void rebuild();
    void relayout();
    void showPage();
    void prepareNextPage();
    void updateFooter();
    void updateStrip();
    void updatePulse();
    void showPaused();
    void restartTurning();
    bool onPage(qsizetype index) const;
    qreal attentionNow() const;

    QPointer<state::Portal> _portal;
    state::PortalFollower *_follower;
    MosaicSelection _selection;
    api::SharedList<care::Channel> _channels;
    QHash<QString, qsizetype> _indexOf; // the first place of each id
    QSet<QString> _repeated;
    std::set<qsizetype> _offAir; // places of the channels off air, in order
    QSet<QString> _alerting;     // went off air or into problems while shown
    WallLayout _layout;
    int _page = 0;
    int _turnSeconds = 0;
    bool _reducedMotion = false;
    bool _leaving = false;

    QWidget *_area;
    QList<ChannelTile *> _tiles; // one per place of a page; the first perPage() are used
    CorvaneLabel *_strip;
    CorvaneLabel *_pageLabel;
    CorvaneLabel *_paused;
    CorvaneButton *_previous;
    CorvaneButton *_next;
    CorvaneSelect *_turn;
    CorvaneButton *_exit;
    QBasicTimer _turnTimer;
    QBasicTimer _pulseTimer;
    QElapsedTimer _pulseClock;
    QPointer<QWidget> _window;
    QPointer<QWidget> _returnFocus;
};

} // namespace corvane::ui
