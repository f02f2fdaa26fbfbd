// The care service's replies and live events as hostile bytes. The input is one Replies message
// (replies.proto): the portal loads it, takes its events, loads again and saves a bundle; then
// everything the pages derive from it is made: the line-up's editors and numbering, the figures'
// chart data, scales, pictures and texts, the ticket, health, time, news and assistant texts.
// Beyond crashes, hangs and sanitizer reports it stops on a broken rule of the portal's (an id
// that does not find its record, a count beyond its list).
#include "replay_care_api.h"

#include "fakes/wait.h"

#include "state/activations_controller.h"
#include "state/ai_controller.h"
#include "state/analytics_controller.h"
#include "state/bundles_controller.h"
#include "state/news_controller.h"
#include "state/portal.h"
#include "state/ticket_detail_controller.h"
#include "theme/corvane_theme.h"
#include "ui/common/health_text.h"
#include "ui/common/text_format.h"
#include "ui/insight/chart_painters.h"
#include "ui/insight/insight_text.h"
#include "ui/tickets/ticket_text.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace corvane::fuzz {
namespace {

#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) { \
            fprintf(stderr, "broken rule: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            abort(); \
        } \
    } while (false)

// Runs `task` to its end with the event loop (the replies come a turn later). A failure the
// controller reports is a result like any other.
template<typename T>
void finish(QCoro::Task<T> task)
{
    try {
        testing::wait(std::move(task));
    } catch (const std::exception &) {
    }
}

// The turns that deliver queued notifications and replies already due.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// Every text the pages make of one time.
void timeTexts(const google::protobuf::Timestamp &timestamp)
{
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    if (const auto when = ui::tsTime(timestamp)) {
        ui::whenText(*when, now);
        ui::agoText(*when, now);
        ui::dateText(*when);
    }
}

void paintInto(const std::function<void(QPainter &, const QRectF &)> &paint)
{
    static QImage image(360, 220, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, image.width(), image.height()));
}

void checkPortal(const state::Portal &portal)
{
    for (const auto &channel : portal.channels()) {
        const auto found = portal.channelById(QString::fromStdString(channel->id()));
        FUZZ_CHECK(found && found->id() == channel->id());
        ui::healthWord(channel->health());
        ui::healthTone(channel->health());
        timeTexts(channel->since());
    }
    for (const auto &ticket : portal.tickets()) {
        const auto found = portal.ticketById(QString::fromStdString(ticket->id()));
        FUZZ_CHECK(found && found->id() == ticket->id());
        ui::ticketTitle(*ticket);
        ui::ticketFullTitle(*ticket);
        ui::ticketSourceText(*ticket);
        ui::ticketStateLabel(ticket->state());
        ui::ticketStateTone(ticket->state());
        ui::ticketClosed(*ticket);
        timeTexts(ticket->opened_at());
        timeTexts(ticket->updated_at());
        timeTexts(ticket->resolved_at());
        for (const auto &event : ticket->events())
            timeTexts(event.at());
    }
    FUZZ_CHECK(portal.openTicketCount() >= 0);
    FUZZ_CHECK(portal.openTicketCount() <= portal.tickets().size());
    qsizetype grouped = 0;
    for (const auto &bundle : portal.bundles())
        grouped += portal.channelsOf(QString::fromStdString(bundle->id())).size();
    portal.channelsOf(QString());
    Q_UNUSED(grouped);
    portal.serviceName();
    portal.canChange();
    portal.waitingForPublish();
    if (const auto &connection = portal.connection()) {
        ui::healthWord(connection->health());
        timeTexts(connection->relay_last_seen());
        timeTexts(connection->certificate_expires_at());
        for (const auto &announcement : connection->announcements()) {
            timeTexts(announcement.starts_at());
            timeTexts(announcement.ends_at());
        }
    }
    if (const auto &configuration = portal.configuration())
        timeTexts(configuration->published_at());
}

// The line-up page: an editor per bundle, its numbers, a reorder chosen by the input, a save.
void lineUp(state::Portal &portal, std::uint32_t choices)
{
    state::BundlesController bundles(&portal);
    finish(bundles.loadValues());
    const api::SharedList<care::Bundle> shown = portal.bundles(); // a save replaces the list
    for (const auto &bundle : shown) {
        const QString id = QString::fromStdString(bundle->id());
        const state::BundleEditor *editor = bundles.editor(id);
        if (!editor)
            continue;
        const QStringList order = editor->order();
        FUZZ_CHECK(order.size() == editor->numberSlots().size());
        for (const QString &channelId : order) {
            editor->numberOf(channelId);
            editor->channel(channelId);
            bundles.valueOf(channelId);
        }
        if (order.size() >= 2) {
            const auto from = order[qsizetype(choices % std::uint32_t(order.size()))];
            const auto to = order[qsizetype((choices >> 8) % std::uint32_t(order.size()))];
            bundles.move(id, from, to, choices & 0x10000);
            if (const state::BundleEditor *moved = bundles.editor(id)) {
                const api::ChannelNumbers numbers = moved->numbers();
                FUZZ_CHECK(qsizetype(numbers.size()) == moved->order().size());
                moved->problem();
            }
            if (choices & 0x20000)
                finish(bundles.save(id));
            else if (choices & 0x40000)
                finish(bundles.reset(id));
        }
    }
    bundles.dispose();
}

void activations(ReplayCareApi &api, std::uint32_t choices)
{
    state::ActivationsController controller(&api);
    finish(controller.setPeriod(care::ActivationsPeriod(choices % 5)));
    finish(controller.loadBenchmarks());
    const CorvanePalette &palette = CorvaneTheme::palette();
    const ui::ActivationsChartPainter chart{controller.chart(), ui::ActivationsColors::of(palette)};
    paintInto([&](QPainter &p, const QRectF &box) { chart.paint(p, box); });
    if (const auto &data = controller.data()) {
        ui::wholeNumber(data->active_now());
        ui::wholeNumber(data->devices_now());
        ui::wholeNumber(data->paused_now());
        ui::wholeNumber(data->active_at_start());
        ui::signedNumber(data->new_in_period());
        ui::signedNumber(-qint64(data->removed_in_period()));
        ui::signedNumber(data->net_growth());
        ui::percentText(data->growth_pct());
        ui::percentText(data->growth_pct_per_month());
        ui::percentText(data->churn_pct_per_month());
        ui::periodPhrase(controller.dataPeriod());
        ui::trendSentence(data->trend());
        ui::wholeNumber(data->trend().projected_active());
        qint64 total = 0;
        for (const auto &row : data->removal_reasons())
            total += row.count();
        for (const auto &row : data->removal_reasons()) {
            ui::reasonShare(row.count(), total);
            ui::reasonFraction(row.count(), total);
        }
        for (const auto &row : data->by_package()) {
            ui::wholeNumber(row.active());
            ui::signedNumber(row.added());
        }
        timeTexts(data->from());
        timeTexts(data->to());
        timeTexts(data->as_of());
    }
    for (const auto &bucket : controller.chart()->buckets) {
        const ui::HomesScale scale = ui::homesScale(0, bucket.active);
        ui::chartNumber(bucket.active, scale.step());
        ui::chartNumber(bucket.added);
    }
    if (const auto &benchmarks = controller.benchmarks()) {
        for (const auto &row : benchmarks->rows()) {
            const QString unit = QString::fromStdString(row.unit());
            ui::benchmarkValue(unit, row.own());
            ui::benchmarkValue(unit, row.cohort_median());
            ui::shareText(row.own());
            const ui::BandPainter band = ui::BandPainter::of(row, palette);
            paintInto([&](QPainter &p, const QRectF &box) { band.paint(p, box); });
            timeTexts(row.as_of());
        }
    }
}

void analytics(ReplayCareApi &api, std::uint32_t choices)
{
    state::AnalyticsController controller(&api);
    finish(controller.setGroup(care::AnalyticsGroup(1 + (choices >> 4) % 3)));
    finish(controller.setPeriod(care::AnalyticsPeriod(1 + (choices >> 6) % 3)));
    const CorvanePalette &palette = CorvaneTheme::palette();
    const ui::SimpleChartPainter chart{controller.chartPoints(), bool(choices & 0x100),
                                       palette.accent, palette.separator, palette.secondaryLabel};
    paintInto([&](QPainter &p, const QRectF &box) { chart.paint(p, box); });
    if (const auto &data = controller.data()) {
        for (const auto &row : data->rows()) {
            ui::hoursText(row.hours_watched());
            ui::wholeNumber(row.homes());
            ui::wholeNumber(row.peak_concurrent());
        }
        ui::wholeNumber(data->homes_now());
        timeTexts(data->from());
        timeTexts(data->to());
    }
    for (const auto &point : controller.chartPoints())
        ui::plainAxisNumber(point.value, ui::niceMax(point.value) / 4);
}

void tickets(state::Portal &portal, const Replies &replies)
{
    const QString id = QString::fromStdString(replies.ticket().id());
    state::TicketDetailController detail(&portal, id);
    finish(detail.load());
    detail.setNote(QStringLiteral("Still no picture."));
    finish(detail.sendNote());
    finish(detail.confirm(replies.choices() & 1));
    if (const auto &ticket = detail.ticket()) {
        ui::ticketTitle(*ticket);
        ui::ticketFullTitle(*ticket);
        for (const auto &event : ticket->events())
            timeTexts(event.at());
    }
    detail.dispose();
}

void news(ReplayCareApi &api)
{
    state::NewsController controller(&api);
    finish(controller.load());
    controller.setTab(state::NewsTab::Week);
    controller.setTopic(QStringLiteral("carriage"));
    for (int turns = 0; controller.loading() && turns < 100; ++turns)
        settle();
    if (const auto &list = controller.news()) {
        for (const auto &item : list->items()) {
            state::NewsController::canOpen(item);
            for (const auto &topic : item.topics())
                state::newsTopicLabel(QString::fromStdString(topic));
            timeTexts(item.published_at());
        }
        timeTexts(list->as_of());
    }
    if (const auto &summary = controller.summary()) {
        timeTexts(summary->week_start());
        timeTexts(summary->week_end());
        for (const auto &item : summary->top())
            state::NewsController::canOpen(item);
    }
    controller.dispose();
}

void assistant(ReplayCareApi &api)
{
    state::AiController controller(&api);
    finish(controller.load());
    finish(controller.ask(QStringLiteral("Which channels are off air?")));
    FUZZ_CHECK(!controller.busy());
    FUZZ_CHECK(!controller.questionsLeft() || *controller.questionsLeft() >= 0);
    controller.dispose();
}

} // namespace
} // namespace corvane::fuzz

using namespace corvane;
using namespace corvane::fuzz;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    google::protobuf::SetLogHandler(nullptr); // texts that are not UTF-8 are the input's, not news
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_care";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto replies = std::make_shared<Replies>();
    if (!replies->ParseFromArray(data, int(size)))
        return -1; // not a message: nothing of ours reads it
    auto owned = std::make_unique<ReplayCareApi>(replies);
    ReplayCareApi *api = owned.get();
    {
        state::Portal portal(std::move(owned), [] {});
        finish(portal.reload());
        checkPortal(portal);
        for (const auto &event : replies->events()) {
            if (event.event_case() == corvane::care::v1::PortalEvent::kResync)
                finish(portal.reload());
            else
                portal.applyEvent(api::Shared<corvane::care::v1::PortalEvent>(replies, &event));
        }
        settle();
        checkPortal(portal);
        finish(portal.reload()); // the same replies again: nothing may go back
        checkPortal(portal);

        lineUp(portal, replies->choices());
        checkPortal(portal);
        tickets(portal, *replies);
        activations(*api, replies->choices());
        analytics(*api, replies->choices());
        news(*api);
        assistant(*api);
        portal.dispose();
    }
    settle();
    return 0;
}
