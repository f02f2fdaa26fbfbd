// The tickets section of a tenant with 20,000 tickets (the development server's many-tickets
// switch): the first show of the table, live ticket events with the table open, and a re-sort by
// each column (a click on a header, and the first click after the rows were set anew), against
// the floor of sorting the same keys (taken from the same tickets beforehand) in a plain
// std::vector in the same run.
// Live events, with the "Open" and the "All" filter, at 20,000 and at 2,000 tickets: a ticket
// that changes in place, one that leaves the filter (resolved), one that enters it (opened again)
// and one nobody listed yet. Goals: each under 1 ms at 20,000 and within 2x of the same event at
// 2,000 (x_small); a re-sort at most 3 times its floor, the first sort after new rows at most
// 1.5 times a re-sort of the same column (x_resort).
//   bench_tickets -platform offscreen
#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "controls/corvane_segmented.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/timing.h"
#include "table/corvane_table.h"
#include "ui/tickets/ticket_text.h"
#include "ui/tickets/tickets_page.h"

#include "common/bench_session.h"
#include "dev_server.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace state = corvane::state;
namespace ui = corvane::ui;

using corvane::bench::spinUntil;

namespace {

constexpr int kTickets = 20000;
const QSize kWindow(1200, 800);
const QStringList kColumns{QStringLiteral("id"), QStringLiteral("subject"),
                           QStringLiteral("source"), QStringLiteral("opened")};

// One sort key as the floor holds it: a number, or the lower-cased text.
struct Key {
    bool number = false;
    double value = 0;
    QString text;
};

bool less(const Key &a, const Key &b)
{
    if (a.number && b.number)
        return a.value < b.value;
    return QString::compare(a.text, b.text, Qt::CaseSensitive) < 0;
}

Key keyFor(const QString &column, const care::Ticket &t)
{
    Key k;
    if (column == QLatin1String("opened")) {
        k.number = true;
        k.value = double(t.opened_at().seconds());
    } else if (column == QLatin1String("id")) {
        k.text = QString::fromStdString(t.id()).toLower();
    } else if (column == QLatin1String("subject")) {
        k.text = ui::ticketTitle(t).toLower();
    } else {
        k.text = ui::ticketSourceText(t).toLower();
    }
    return k;
}

enum class EventKind { InPlace, Leaves, Enters, New };
const char *const kKindNames[] = {"in place", "leaves", "enters", "new"};

struct Fixture : corvane::bench::BenchSession {
    state::Navigation navigation;
    ui::TicketsPage *page = nullptr;
    int eventCounter = 0;
    int newTickets = 0;

    static corvane::devserver::DevServerOptions options(int tickets)
    {
        corvane::devserver::DevServerOptions o;
        o.port = 0;
        o.tickets = tickets;
        return o;
    }

    explicit Fixture(int tickets)
        : BenchSession(options(tickets))
    {
        page = show();
    }
    ~Fixture() { delete page; }

    // A new page showing all tickets, laid out and painted once.
    ui::TicketsPage *show()
    {
        auto *shown = new ui::TicketsPage(portal.get(), &navigation);
        shown->setOpenOnly(false);
        shown->resize(kWindow);
        shown->show();
        QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
        shown->render(&frame);
        return shown;
    }

    // The next ticket in the middle of the list that is open (or not), walking on each time.
    const care::Ticket &ticketThat(bool open)
    {
        const auto &tickets = portal->tickets();
        for (qsizetype tries = 0;; ++tries) {
            const auto &ticket = tickets[(tickets.size() / 2 + eventCounter++ * 7) % tickets.size()];
            if (!ui::ticketClosed(*ticket) == open || tries > tickets.size())
                return *ticket;
        }
    }

    static care::PortalEvent changed(const care::Ticket &ticket, care::TicketState state)
    {
        care::PortalEvent event;
        *event.mutable_ticket() = ticket;
        event.mutable_ticket()->set_state(state);
        event.mutable_ticket()->set_version(ticket.version() + 1);
        return event;
    }

    // A live event of `kind`, and (to be applied untimed, after it) the event that undoes what it
    // did to the filter, so that every run finds the same list.
    std::pair<care::PortalEvent, std::optional<care::PortalEvent>> eventOf(EventKind kind)
    {
        switch (kind) {
        case EventKind::InPlace: {
            const care::Ticket &t = ticketThat(true);
            return {changed(t, t.state() == care::TICKET_STATE_IN_PROGRESS
                                   ? care::TICKET_STATE_WAITING_FOR_TENANT
                                   : care::TICKET_STATE_IN_PROGRESS),
                    std::nullopt};
        }
        case EventKind::Leaves: {
            const care::Ticket &t = ticketThat(true);
            care::PortalEvent leaves = changed(t, care::TICKET_STATE_RESOLVED);
            return {leaves, changed(leaves.ticket(), t.state())};
        }
        case EventKind::Enters: {
            const care::Ticket &t = ticketThat(false);
            care::PortalEvent enters = changed(t, care::TICKET_STATE_IN_PROGRESS);
            return {enters, changed(enters.ticket(), t.state())};
        }
        case EventKind::New: {
            care::PortalEvent event = changed(ticketThat(true), care::TICKET_STATE_NEW);
            event.mutable_ticket()->set_id("T-NEW-" + std::to_string(++newTickets));
            return {event, std::nullopt};
        }
        }
        return {};
    }
};

Fixture *fixture(int tickets = kTickets)
{
    static QHash<int, Fixture *> fixtures;
    Fixture *&f = fixtures[tickets];
    if (!f)
        f = new Fixture(tickets);
    return f;
}

// The floor of a column: its keys, taken beforehand, sorted in a plain vector of indices with
// the same tie-break by position.
double floorNs(const QString &column)
{
    static QHash<QString, double> cache;
    if (const auto found = cache.constFind(column); found != cache.cend())
        return found.value();
    const auto &tickets = fixture()->portal->tickets();
    std::vector<Key> keys;
    keys.reserve(size_t(tickets.size()));
    for (const auto &ticket : tickets)
        keys.push_back(keyFor(column, *ticket));
    std::vector<int> order(keys.size());
    constexpr int rounds = 20;
    QElapsedTimer timer;
    qint64 total = 0;
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        const bool asc = round % 2 == 0;
        timer.start();
        std::sort(order.begin(), order.end(), [&keys, asc](int a, int b) {
            if (less(keys[size_t(a)], keys[size_t(b)]))
                return asc;
            if (less(keys[size_t(b)], keys[size_t(a)]))
                return !asc;
            return a < b;
        });
        total += timer.nsecsElapsed();
        benchmark::DoNotOptimize(order.data());
    }
    return cache[column] = double(total) / rounds;
}

void report(benchmark::State &state, qint64 totalNs, qint64 runs, double floor)
{
    const double each = runs ? double(totalNs) / double(runs) : 0;
    state.counters["ms"] = each / 1e6;
    if (floor > 0) {
        state.counters["floor_ms"] = floor / 1e6;
        state.counters["x_floor"] = each / floor;
    }
    state.counters["rows"] = fixture()->page->table()->rowCount();
}

void BM_FirstShow(benchmark::State &state)
{
    Fixture *f = fixture();
    QElapsedTimer timer;
    qint64 total = 0, runs = 0;
    for (auto _ : state) {
        timer.start();
        ui::TicketsPage *page = f->show();
        total += timer.nsecsElapsed();
        ++runs;
        state.PauseTiming();
        delete page;
        state.ResumeTiming();
    }
    report(state, total, runs, floorNs(QStringLiteral("opened")));
}

// The mean time of live events of one kind with one filter, in microseconds.
double liveEventUs(Fixture *f, EventKind kind, bool openOnly, int events)
{
    f->page->setOpenOnly(openOnly);
    Fixture::settle();
    QElapsedTimer timer;
    qint64 total = 0;
    for (int i = 0; i < events; ++i) {
        auto [event, undo] = f->eventOf(kind);
        timer.start();
        f->applyAndTell(event);
        total += timer.nsecsElapsed();
        Fixture::settle();
        if (undo) {
            f->applyAndTell(*undo);
            Fixture::settle();
        }
    }
    return double(total) / events / 1e3;
}

// Args: the kind of event, and whether the "Open" filter is on (else "All").
void BM_LiveEvent(benchmark::State &state)
{
    const auto kind = EventKind(state.range(0));
    const bool openOnly = state.range(1) != 0;
    state.SetLabel(std::string(kKindNames[state.range(0)]) + (openOnly ? ", Open" : ", All"));
    constexpr int kEvents = 50;
    double large = 0, small = 0;
    for (auto _ : state) {
        large += liveEventUs(fixture(), kind, openOnly, kEvents);
        small += liveEventUs(fixture(kTickets / 10), kind, openOnly, kEvents);
    }
    const double runs = double(state.iterations());
    state.counters["ms"] = large / runs / 1e3;
    state.counters["ms_2000"] = small / runs / 1e3;
    state.counters["x_small"] = small > 0 ? large / small : 0;
    state.counters["goal_ms"] = 1.0;
}

void BM_Resort(benchmark::State &state)
{
    Fixture *f = fixture();
    const QString column = kColumns.at(int(state.range(0)));
    state.SetLabel(column.toStdString());
    CorvaneTable *table = f->page->table();
    QElapsedTimer timer;
    qint64 total = 0, runs = 0;
    for (auto _ : state) {
        timer.start();
        table->sortBy(column); // what a click on the header does
        total += timer.nsecsElapsed();
        ++runs;
    }
    report(state, total, runs, floorNs(column));
}

// The same after the rows were set anew (a full load): the first click on a column works out
// its keys again.
void BM_ResortAfterLoad(benchmark::State &state)
{
    Fixture *f = fixture();
    const QString column = kColumns.at(int(state.range(0)));
    state.SetLabel(column.toStdString());
    CorvaneTable *table = f->page->table();
    const api::SharedList<care::Ticket> rows = f->portal->tickets();
    const std::function<QString(const api::Shared<care::Ticket> &)> key =
        [](const api::Shared<care::Ticket> &t) { return QString::fromStdString(t->id()); };
    QElapsedTimer timer;
    qint64 total = 0, runs = 0, resorts = 0;
    const QString other = kColumns.at((int(state.range(0)) + 1) % kColumns.size());
    for (auto _ : state) {
        state.PauseTiming();
        table->sortBy(other);      // so that the new rows are keyed by another column only
        table->setRows(rows, key); // and the timed click works out this column's keys
        state.ResumeTiming();
        timer.start();
        table->sortBy(column);
        total += timer.nsecsElapsed();
        ++runs;
        state.PauseTiming();
        table->sortBy(other);
        timer.start();
        table->sortBy(column); // the same click with the keys known: a re-sort
        resorts += timer.nsecsElapsed();
        state.ResumeTiming();
    }
    report(state, total, runs, floorNs(column));
    state.counters["x_resort"] = resorts ? double(total) / double(resorts) : 0;
}

void BM_Floor(benchmark::State &state)
{
    const QString column = kColumns.at(int(state.range(0)));
    state.SetLabel(column.toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(floorNs(column));
    state.counters["floor_ms"] = floorNs(column) / 1e6;
}

BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveEvent)
    ->ArgsProduct({{int(EventKind::InPlace), int(EventKind::Leaves), int(EventKind::Enters),
                    int(EventKind::New)},
                   {1, 0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resort)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResortAfterLoad)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete fixture();
    return 0;
}
