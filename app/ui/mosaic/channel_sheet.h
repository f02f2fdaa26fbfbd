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

namespace corvane::state {
class Navigation;
class Portal;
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
    void rebuild();
    // Rebuilds only when this channel's record or the bundles (its subtitle) changed.
    void onPortalChanged();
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
    api::Shared<care::Channel> _shownChannel; // what the sheet shows, to skip other changes
    api::SharedList<care::Bundle> _shownBundles;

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
    ReportForm *_form = nullptr;
};

// Opens the sheet of `channelId` over `context`'s window; the future completes when it closes.
QFuture<std::optional<QVariant>> showChannelSheet(QWidget *context, state::Portal *portal,
                                                  state::Navigation *navigation,
                                                  const QString &channelId);

} // namespace corvane::ui
