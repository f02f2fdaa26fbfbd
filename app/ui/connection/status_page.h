// The connection section: the health of the tenant's link to Corvane in one verdict, the relay,
// receivers, players and certificate, the channel counts that lead to the mosaic filtered by
// health, and Corvane's announcements. From here the user reports a problem with the connection.
#pragma once

#include "api/records.h"
#include "theme/corvane_palette.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class CorvaneBanner;
class CorvaneButton;
class CorvaneEmpty;
class CorvaneLabel;
class QStackedWidget;
class QVBoxLayout;

namespace corvane::state {
class Navigation;
class Portal;
} // namespace corvane::state

namespace corvane::ui {

class AnnouncementView;
class AppPage;
class FactContent;
class Panel;
class ToneDot;

// One figure of the page: what it is, its value, a line below and a tone.
struct StatusFact {
    QString label;
    QString value;
    QString detail;
    CorvaneTone tone = CorvaneTone::Neutral;
    QString key;
};

class StatusPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFactWidth = 200;
    static constexpr int kFactGap = 12;
    static constexpr int kCertificateWarningDays = 30;

    StatusPage(state::Portal *portal, state::Navigation *navigation, QWidget *parent = nullptr);

    AppPage *page() const { return _page; }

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

private:
    void rebuild();
    void rebuildAnnouncements(const care::Connection &connection);
    void openReport();

    QPointer<state::Portal> _portal;
    QPointer<state::Navigation> _navigation;
    api::Shared<care::Connection> _shown; // the record on screen; the same one again is skipped

    AppPage *_page;
    CorvaneButton *_report;
    QStackedWidget *_stack;
    CorvaneEmpty *_status;
    QWidget *_content;
    CorvaneBanner *_stale;
    Panel *_verdict;
    ToneDot *_verdictDot;
    CorvaneLabel *_summary;
    QList<FactContent *> _linkFacts;    // in their panels
    QList<FactContent *> _channelFacts; // in their buttons
    CorvaneLabel *_noAnnouncements;
    QVBoxLayout *_announcementsLayout;
    QHash<QString, AnnouncementView *> _announcements; // by announcement id
};

// The sheet "Report a problem with my connection" holding the report form for the connection.
QFuture<std::optional<QVariant>> showConnectionReport(QWidget *context, state::Portal *portal,
                                                      state::Navigation *navigation);

} // namespace corvane::ui
