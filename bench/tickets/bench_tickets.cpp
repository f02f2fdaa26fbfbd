// The tickets section of a tenant with 20,000 tickets (the development server's many-tickets
// switch), all of them shown: the first show of the table, a live ticket event with the table
// open, and a re-sort by each column (a click on a header, and the first click after the rows
// were set anew), against the floor of sorting the same keys (taken from the
// same tickets beforehand) in a plain std::vector in the same run. Goals: the live event under
// 1 ms, a re-sort at most 3 times its floor.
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

struct Fixture : corvane::bench::BenchSession {
    state::Navigation navigation;
    ui::TicketsPage *page = nullptr;
    int eventCounter = 0;

    static corvane::devserver::DevServerOptions options()
    {
        corvane::devserver::DevServerOptions o;
        o.port = 0;
        o.tickets = kTickets;
        return o;
    }

    Fixture()
        : BenchSession(options())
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

    // A live event for a ticket in the middle of the list: its state moves on.
    void applyEvent()
    {
        const auto &tickets = portal->tickets();
        const auto &ticket = tickets[(kTickets / 2 + eventCounter * 7) % tickets.size()];
        care::PortalEvent event;
        *event.mutable_ticket() = *ticket;
        event.mutable_ticket()->set_state(ticket->state() == care::TICKET_STATE_IN_PROGRESS
                                              ? care::TICKET_STATE_WAITING_FOR_TENANT
                                              : care::TICKET_STATE_IN_PROGRESS);
        event.mutable_ticket()->set_version(ticket->version() + 1);
        ++eventCounter;
        applyAndTell(event);
    }
};

Fixture *fixture()
{
    static Fixture *f = new Fixture;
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

void BM_LiveEvent(benchmark::State &state)
{
    Fixture *f = fixture();
    QElapsedTimer timer;
    qint64 total = 0, runs = 0;
    for (auto _ : state) {
        timer.start();
        f->applyEvent();
        total += timer.nsecsElapsed();
        ++runs;
        Fixture::settle();
    }
    report(state, total, runs, 0);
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
    qint64 total = 0, runs = 0;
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
    }
    report(state, total, runs, floorNs(column));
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
BENCHMARK(BM_LiveEvent)->Unit(benchmark::kMicrosecond);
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
