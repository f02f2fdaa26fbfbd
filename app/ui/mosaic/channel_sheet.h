// The sheet about one channel, opened from its tile: the larger picture in the tile's frame, its
// health since when, the reason, the open ticket and a way to report a problem. It follows the
// portal while open and says so when the channel is gone.
#pragma once

#include "api/records.h"
#include "overlays/corvane_sheet.h"

#include <QPointer>

class CorvaneBadge;
class CorvaneButton;
class CorvaneLabel;
class QVBoxLayout;

namespace corvane::state {
class Navigation;
class Portal;
class PortalFollower;
struct PortalChange;
} // namespace corvane::state

namespace corvane::ui {

class ReportForm;
class SectionTitle;
class StillView;
class TileFrameBox;

class ChannelSheet : public CorvaneSheet {
    Q_OBJECT
public:
    static constexpr int kWidth = 720;
    static constexpr int kGoneWidth = 520;

    ChannelSheet(state::Portal *portal, state::Navigation *navigation, const QString &channelId,
                 QWidget *parent = nullptr);

    QString channelId() const { return _channelId; }
    bool isGone() const { return _gone; }
    bool isReporting() const { return _reporting; }
    TileFrameBox *picture() const { return _picture; }
    ReportForm *reportForm() const { return _form; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPicture(QVBoxLayout *column);
    void buildHealth(QVBoxLayout *column);
    void buildTicketLine(QVBoxLayout *column);
    void buildReport(QVBoxLayout *column);
    void rebuild();
    void follow(const state::PortalChange &change);
    void close();
    void followTicket();
    void startReport();
    void refit();

    QPointer<state::Portal> _portal;
    QPointer<state::Navigation> _navigation;
    QString _channelId;
    bool _reporting = false;
    bool _gone = false;
    bool _refitPending = false;
    state::PortalFollower *_follower;

    QWidget *_goneView;
    QWidget *_present;
    TileFrameBox *_picture;
    StillView *_still;
    CorvaneBadge *_health;
    CorvaneLabel *_since;
    CorvaneLabel *_reason;
    QWidget *_ticketLine;
    CorvaneBadge *_ticket;
    QWidget *_reportSection;
    CorvaneLabel *_alreadyOpen;
    CorvaneButton *_report;
    CorvaneButton *_copyLink;
    ReportForm *_form = nullptr;
};

// Opens the sheet of `channelId` over `context`'s window; the future completes when it closes.
QFuture<std::optional<QVariant>> showChannelSheet(QWidget *context, state::Portal *portal,
                                                  state::Navigation *navigation,
                                                  const QString &channelId);

} // namespace corvane::ui
