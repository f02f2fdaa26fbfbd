// Quick open over 10,000 channels and 20,000 tickets: what one keystroke costs (the ranking of
// the typed text, the 20 best results), against the floor of one pass over the same folded names
// doing nothing but comparing each with the typed text, measured in the same run. Each row
// reports its mean time per keystroke and `x_floor`, that time over the floor's. Also the cost of
// taking the lists when quick open opens.
//   bench_quick_open --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "state/quick_open_index.h"
#include "state/search_fold.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace state = corvane::state;

namespace {

// Measures searches in an index of generated channels, tickets and section names. Statics built on
// first use feed the rows: lists() makes the records, index() loads them and foldedNames()
// prepares the floor's strings. The floor and the keystroke rows sum their own steady_clock spans
// into a mean per keystroke. The floor leaves its mean in floorNs, which report divides by, so it
// has to be registered ahead of them. The row for opening reports the library's time alone.
constexpr int kChannels = 10000;
constexpr int kTickets = 20000;

const char *const kWords[] = {"Sport", "News",    "Kids",   "Cinema", "Music", "Nature",
                              "Télé",  "Monde",   "Nord",   "Plus",   "Info",  "Classic",
                              "Drama", "Comedy",  "Travel", "Food",   "Auto",  "Science",
                              "Live",  "Weather", "Crime",  "Art",    "Retro", "Family"};
const char *const kSubjects[] = {"Picture freezes or breaks up",
                                 "No sound",
                                 "No picture",
                                 "Some receivers are not working",
                                 "Invoice question",
                                 "New logo",
                                 "Subtitles missing in the evening",
                                 "Programme guide shows the wrong times"};

struct Lists {
    api::SharedList<care::Channel> channels;
    api::SharedList<care::Ticket> tickets;
    QList<std::pair<state::Section, QString>> sections;
};

const Lists &lists()
{
    static const Lists made = [] {
        Lists out;
        // The fixed seed repeats the same draws on each run, so successive runs search the same
        // names.
        std::mt19937 random(7);
        const auto word = [&] { return std::string(kWords[random() % std::size(kWords)]); };
        for (int i = 0; i < kChannels; ++i) {
            auto channel = std::make_shared<care::Channel>();
            channel->set_id("ch-" + std::to_string(i + 1));
            // Numbers go from 100 to 10099, so the query 5012 below is the number of the channel
            // made at i = 4912. Ticket ids go from T-10000 to T-29999, and T-20123 is made at i =
            // 10123.
            channel->set_number(100 + i);
            channel->set_name(word() + " " + word() + " " + std::to_string(i % 97));
            out.channels.append(channel);
        }
        for (int i = 0; i < kTickets; ++i) {
            auto ticket = std::make_shared<care::Ticket>();
            ticket->set_id("T-" + std::to_string(10000 + i));
            ticket->set_subject(std::string(kSubjects[random() % std::size(kSubjects)]) + " on "
                                + word() + " " + word());
            out.tickets.append(ticket);
        }
        out.sections = {{state::Section::Mosaic, QStringLiteral("Mosaic")},
                        {state::Section::Bundles, QStringLiteral("Bundles")},
                        {state::Section::Analytics, QStringLiteral("Analytics")},
                        {state::Section::Activations, QStringLiteral("Activations")},
                        {state::Section::News, QStringLiteral("News")},
                        {state::Section::Ai, QStringLiteral("Ask")},
                        {state::Section::Status, QStringLiteral("Connection")},
                        {state::Section::Tickets, QStringLiteral("Tickets")},
                        {state::Section::Configuration, QStringLiteral("Configuration")}};
        return out;
    }();
    return made;
}

// Filled once and then only read. The keystroke rows take their reference before the timed loop,
// which keeps the filling out of their figures.
const state::QuickOpenIndex &index()
{
    static const state::QuickOpenIndex made = [] {
        state::QuickOpenIndex out;
        out.setSections(lists().sections);
        out.setChannels(lists().channels);
        out.setTickets(lists().tickets);
        return out;
    }();
    return made;
}

// The folded names and ids the index compares, for the floor.
const std::vector<QString> &foldedNames()
{
    // Two strings per record make 60,000 in all, 20,000 from channels and 40,000 from tickets.
    // Channel numbers are bare digits and skip the folding.
    static const std::vector<QString> made = [] {
        std::vector<QString> out;
        for (const auto &channel : lists().channels) {
            out.push_back(state::foldForSearch(QString::fromStdString(channel->name())));
            out.push_back(QString::number(channel->number()));
        }
        for (const auto &ticket : lists().tickets) {
            out.push_back(state::foldForSearch(QString::fromStdString(ticket->subject())));
            out.push_back(state::foldForSearch(QString::fromStdString(ticket->id())));
        }
        return out;
    }();
    return made;
}

// Stays 0 when a benchmark filter leaves the floor out, and report then omits x_floor instead of
// dividing by zero. The library may call the floor several times; the last call's mean remains.
double floorNs = 0; // the floor's mean, set by its row (run first)

using Clock = std::chrono::steady_clock;

void report(benchmark::State &state, Clock::duration spent)
{
    // Call this after the loop, when iterations() gives the completed count. 3,000,000 ns over
    // 1,500 iterations is a mean of 2,000 ns, shown as 2 us_per_key; with a floor of 500 ns,
    // x_floor is 4.
    const double mean = double(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count())
                        / double(state.iterations());
    state.counters["us_per_key"] = mean / 1000.0;
    if (floorNs > 0)
        state.counters["x_floor"] = mean / floorNs;
}

// One pass over every name and id, each compared with the typed text once.
void Floor_OneComparisonPerName(benchmark::State &state)
{
    const std::vector<QString> &names = foldedNames();
    const QString typed = QStringLiteral("sport");
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        int equal = 0;
        // QString equality checks the lengths first, so a name of another length costs little more
        // than that check. The sum gives DoNotOptimize a result that depends on every comparison.
        for (const QString &name : names)
            equal += name == typed;
        benchmark::DoNotOptimize(equal);
        spent += Clock::now() - start;
    }
    floorNs = double(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count())
              / double(state.iterations());
    state.counters["us_per_key"] = floorNs / 1000.0;
}

// One keystroke: the text as typed so far.
void Keystroke(benchmark::State &state, const QString &typed)
{
    // The parameter called state hides the namespace alias in ordinary use, but a name before ::
    // is looked up among namespaces and types only, so state::QuickOpenIndex still resolves.
    const state::QuickOpenIndex &quick = index();
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto results = quick.find(typed);
        benchmark::DoNotOptimize(results.size());
        // results is still alive here, so freeing it falls outside spent, though inside the
        // library's own time.
        spent += Clock::now() - start;
    }
    report(state, spent);
}

// Typing a word letter by letter: the mean of its keystrokes.
void TypingAWord(benchmark::State &state, const QString &word)
{
    const state::QuickOpenIndex &quick = index();
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        // For weather this makes seven searches, from "w" to the whole word, and the temporary
        // results are freed within the span.
        for (qsizetype n = 1; n <= word.size(); ++n)
            benchmark::DoNotOptimize(quick.find(word.left(n)).size());
        spent += Clock::now() - start;
    }
    // The library's own time covers the whole word, whereas this divides by its letters to get one
    // keystroke. The word must not be empty.
    report(state, spent / word.size());
}

// Opening quick open: the lists taken and folded.
void OpenWithAllLists(benchmark::State &state)
{
    for (auto _ : state) {
        // A new index per iteration carries nothing over from the one before; its destruction also
        // counts in the library's time.
        state::QuickOpenIndex quick;
        quick.setSections(lists().sections);
        quick.setChannels(lists().channels);
        quick.setTickets(lists().tickets);
        benchmark::DoNotOptimize(quick.size());
    }
}

} // namespace

BENCHMARK(Floor_OneComparisonPerName)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Keystroke, one_letter, QStringLiteral("s"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Keystroke, word, QStringLiteral("sport"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Keystroke, accented, QStringLiteral("télé n"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Keystroke, channel_number, QStringLiteral("5012"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Keystroke, ticket_id, QStringLiteral("T-20123"))->Unit(benchmark::kMicrosecond);
// This text spans the end of the last entry in kSubjects and the " on " that joins a subject to
// its two words.
BENCHMARK_CAPTURE(Keystroke, subject_words, QStringLiteral("wrong times on"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Keystroke, nothing_matches, QStringLiteral("zqxv"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TypingAWord, weather, QStringLiteral("weather"))->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenWithAllLists)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
