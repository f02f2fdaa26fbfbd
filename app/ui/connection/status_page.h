// The connection section: the health of the tenant's link to Corvane in one verdict, the relay,
// receivers, players and certificate, the channel counts that lead to the mosaic filtered by
// health, and Corvane's announcements. From here the user reports a problem with the connection.
#pragma once

#include "api/records.h"
#include "ui/common/keyed_rows.h"
#include "ui/common/section_page.h"
#include "theme/corvane_palette.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class CorvaneBanner;
class CorvaneButton;
class CorvaneDot;
class CorvaneLabel;
class QTimer;
class QVBoxLayout;

namespace corvane::state {
class Navigation;
class Portal;
class PortalFollower;
} // namespace corvane::state

namespace corvane::ui {

class AnnouncementView;
class FactContent;
class Panel;

// One figure of the page: what it is, its value, a line below and a tone.
struct StatusFact {
    QString label;
    QString value;
    QString detail;
    CorvaneTone tone = CorvaneTone::Neutral;
    QString key;
};

class StatusPage : public SectionPage {
    Q_OBJECT
public:
    static constexpr int kFactWidth = 200;
    static constexpr int kFactGap = 12;
    static constexpr int kCertificateWarningDays = 30;
    // How often the texts that read relative to now ("Last seen 5 minutes ago", an expiry, an
    // announcement's day) are read again while the page shows.
    static constexpr std::chrono::milliseconds kTimesEvery{60'000};

    StatusPage(state::Portal *portal, state::Navigation *navigation, QWidget *parent = nullptr);

    // The health the page shows: a stale record never gives a clean bill ("Not known").
    static care::Health verdict(const care::Connection &connection);
    // Relay, receivers, players and certificate, in that order.
    static QList<StatusFact> linkFacts(const care::Connection &connection,
                                       const QDateTime &now = QDateTime::currentDateTime());
    // Working, having problems and off air.
    static QList<StatusFact> channelFacts(const care::Connection &connection);
    // Empty without a start; the start alone without an end; else "start to end".
    static QString announcementSpan(const care::Announcement &announcement,
                                    const QDateTime &now = QDateTime::currentDateTime());

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    std::optional<Placeholder> placeholderNow() const override;
    void updateContent() override;

private:
    void buildVerdict(QVBoxLayout *column);
    void buildLinkFacts(QVBoxLayout *column);
    void buildChannelFacts(QVBoxLayout *column);
    void buildAnnouncements(QVBoxLayout *column);
    void rebuildAnnouncements(const care::Connection &connection);
    // Only what depends on the time of day: the relay's and certificate's facts, the spans.
    void showTimes();
    void openReport();

    QPointer<state::Portal> _portal;
    QPointer<state::Navigation> _navigation;
    state::PortalFollower *_follower;
    QTimer *_clock;

    CorvaneButton *_report;
    CorvaneBanner *_staleBanner;
    Panel *_verdict;
    CorvaneDot *_verdictDot;
    CorvaneLabel *_summary;
    QList<FactContent *> _linkFacts;    // in their panels
    QList<FactContent *> _channelFacts; // in their buttons
    CorvaneLabel *_noAnnouncements;
    QVBoxLayout *_announcementsLayout;
    KeyedRows<AnnouncementView> _announcements; // by announcement id
};

// The sheet "Report a problem with my connection" holding the report form for the connection.
QFuture<std::optional<QVariant>> showConnectionReport(QWidget *context, state::Portal *portal,
                                                      state::Navigation *navigation);

} // namespace corvane::ui
