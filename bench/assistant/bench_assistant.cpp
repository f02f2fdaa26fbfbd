// The assistant's streamed answer and the news page, through the real controllers and pages over
// an in-memory care client:
// - applying a chunk of an answer of 20,000 words in 4,000 chunks, at its start and at its end
//   (the ratio must stay near 1: a chunk costs O(chunk), not O(answer)), and the frame that shows
//   the chunks of one frame;
// - the news page with 500 items: the first show and a topic switch, against the floor of
//   rendering the same window empty.
// After the benchmarks it streams one whole answer with a frame every 40 chunks and prints the
// first and last chunk costs, the total time and the process's peak memory.
//   bench_assistant -platform offscreen
#include "fakes/fake_care_api.h"
#include "fakes/fake_portal.h"

#include "common/process_memory.h"

#include "controls/corvane_button.h"
#include "state/ai_controller.h"
#include "state/news_controller.h"
#include "state/portal.h"
#include "ui/assistant/ai_page.h"
#include "ui/news/news_page.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace state = corvane::state;
namespace ui = corvane::ui;
using corvane::testing::FakeCareApi;

namespace {

constexpr int kChunks = 4000;
constexpr int kWordsPerChunk = 5;
constexpr int kSample = 100;        // chunks timed at the start and at the end
constexpr int kChunksPerFrame = 40; // 4,000 chunks with no delay, read at about 60 frames/s
constexpr int kNewsItems = 500;
const QSize kWindow(1000, 760);

bool spinUntil(const std::function<bool()> &done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

std::shared_ptr<const care::AskChunk> wordsChunk(int index)
{
    auto chunk = std::make_shared<care::AskChunk>();
    std::string text;
    for (int w = 0; w < kWordsPerChunk; ++w)
        text += "word" + std::to_string((index * kWordsPerChunk + w) % 97) + ' ';
    chunk->set_text(text);
    if (index == 0)
        chunk->set_conversation_id("conv-bench");
    return chunk;
}

struct Window {
    QWidget window;
    explicit Window(QWidget *content)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window.resize(kWindow);
        window.show();
    }
};

// A portal (never started) over the in-memory client, and the assistant page on it.
struct AskFixture : corvane::testing::FakePortal {
    ui::AiPage *page = nullptr;
    std::unique_ptr<Window> window;
    std::vector<std::shared_ptr<const care::AskChunk>> chunks;

    AskFixture()
    {
        api->assistant.set_questions_left_today(1000000); // before the page reads it
        page = new ui::AiPage(&portal);
        window = std::make_unique<Window>(page);
        spinUntil([this] { return bool(page->controller()->assistant()); });
        for (int i = 0; i < kChunks; ++i)
            chunks.push_back(wordsChunk(i));
    }
    // A new question whose stream the caller feeds.
    api::StreamPtr<care::AskChunk> start()
    {
        page->controller()->newConversation();
        page->flush();
        page->controller()->ask(QStringLiteral("Tell me a long story"));
        page->flush();
        if (api->askStreams.isEmpty())
            qFatal("the assistant did not ask");
        return api->askStreams.last();
    }
};

AskFixture *askFixture()
{
    static AskFixture *fixture = new AskFixture; // lives until the process ends
    return fixture;
}

// Applies `count` chunks from `first` on; every 40th is followed by the frame that shows them.
void feed(AskFixture &f, const api::StreamPtr<care::AskChunk> &stream, int first, int count,
          bool frames)
{
    for (int i = first; i < first + count; ++i) {
        stream->push(f.chunks[size_t(i)]);
        if (frames && (i + 1) % kChunksPerFrame == 0)
            f.page->flush();
    }
}

void BM_ChunkAtStart(benchmark::State &state)
{
    AskFixture &f = *askFixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto stream = f.start();
        state.ResumeTiming();
        feed(f, stream, 0, kSample, false);
    }
    state.SetItemsProcessed(state.iterations() * kSample);
}

void BM_ChunkAtEnd(benchmark::State &state)
{
    AskFixture &f = *askFixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto stream = f.start();
        feed(f, stream, 0, kChunks - kSample, true);
        f.page->flush();
        state.ResumeTiming();
        feed(f, stream, kChunks - kSample, kSample, false);
    }
    state.SetItemsProcessed(state.iterations() * kSample);
}

// The frame that shows 40 new chunks at the end of the answer (one layout, one scroll).
void BM_FrameAtEnd(benchmark::State &state)
{
    AskFixture &f = *askFixture();
    auto stream = f.start();
    feed(f, stream, 0, kChunks - kChunksPerFrame, true);
    f.page->flush();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kChunksPerFrame; ++i)
            stream->push(f.chunks.back());
        state.ResumeTiming();
        f.page->flush();
        QCoreApplication::sendPostedEvents(); // the layout the change asked for
    }
}

// ---- news

struct NewsFixture : corvane::testing::FakePortal {
    NewsFixture()
    {
        const char *topics[] = {"carriage", "regulation", "pricing", "technology", "ott"};
        for (int i = 0; i < kNewsItems; ++i) {
            auto *item = api->news.add_items();
            item->set_id("news-" + std::to_string(i));
            item->set_title("Headline number " + std::to_string(i) + " about the market");
            item->set_summary("A summary of two lines that tells what happened and why it matters "
                              "to a network like yours.");
            item->set_source("Broadband Weekly");
            item->set_url("https://news.example.com/" + std::to_string(i));
            item->mutable_published_at()->set_seconds(QDateTime::currentSecsSinceEpoch() - i * 60);
            item->add_topics(topics[i % 5]);
            item->add_topics("market");
            item->set_reviewed(i % 3 != 0);
            item->set_why("You carry channels this concerns.");
        }
        api->news.set_sources_ok(12);
        api->news.mutable_as_of()->set_seconds(QDateTime::currentSecsSinceEpoch());
    }
};

void BM_Floor(benchmark::State &state)
{
    QWidget *empty = new QWidget;
    Window w(empty);
    for (auto _ : state)
        benchmark::DoNotOptimize(w.window.grab());
}

void BM_NewsFirstShow(benchmark::State &state)
{
    NewsFixture f;
    for (auto _ : state) {
        auto *page = new ui::NewsPage(&f.portal);
        Window w(page);
        spinUntil([page] { return !page->controller()->loading(); });
        QCoreApplication::sendPostedEvents(); // layout
        benchmark::DoNotOptimize(w.window.grab());
        state.PauseTiming();
        delete page;
        state.ResumeTiming();
    }
}

void BM_NewsTopicSwitch(benchmark::State &state)
{
    NewsFixture f;
    auto *page = new ui::NewsPage(&f.portal);
    Window w(page);
    spinUntil([page] { return !page->controller()->loading(); });
    bool regulation = false;
    for (auto _ : state) {
        regulation = !regulation;
        // The fake answers every topic with the same 500 items: the page still rebuilds them.
        state.PauseTiming();
        f.api->news.mutable_items(0)->set_title(regulation ? "Switched" : "Switched back");
        state.ResumeTiming();
        page->controller()->setTopic(
            regulation ? std::optional<QString>(QStringLiteral("regulation")) : std::nullopt);
        spinUntil([page] { return !page->controller()->loading(); });
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(w.window.grab());
    }
}

BENCHMARK(BM_ChunkAtStart)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_ChunkAtEnd)->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(BM_FrameAtEnd)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewsFirstShow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_NewsTopicSwitch)->Unit(benchmark::kMillisecond)->Iterations(20);

// One whole answer, timed chunk by chunk, with a frame every 40 chunks.
void streamWholeAnswer()
{
    AskFixture &f = *askFixture();
    auto stream = f.start();
    std::vector<qint64> costs;
    costs.reserve(kChunks);
    QElapsedTimer total;
    QElapsedTimer one;
    qint64 frames = 0;
    total.start();
    for (int i = 0; i < kChunks; ++i) {
        one.start();
        stream->push(f.chunks[size_t(i)]);
        costs.push_back(one.nsecsElapsed());
        if ((i + 1) % kChunksPerFrame == 0) {
            one.start();
            f.page->flush();
            QCoreApplication::sendPostedEvents();
            frames += one.nsecsElapsed();
        }
    }
    stream->finish();
    spinUntil([&f] { return !f.page->controller()->busy(); });
    f.page->flush();
    const qint64 elapsed = total.nsecsElapsed();
    const auto mean = [&](int from) {
        qint64 sum = 0;
        for (int i = from; i < from + kSample; ++i)
            sum += costs[size_t(i)];
        return double(sum) / kSample / 1000.0;
    };
    const double first = mean(0);
    const double last = mean(kChunks - kSample);
    std::printf("answer: %d words in %d chunks; chunk cost first %d: %.2f us, last %d: %.2f us "
                "(ratio %.2f); frames: %d, %.2f ms total; whole stream %.1f ms; answer %lld "
                "characters\n",
                kChunks * kWordsPerChunk, kChunks, kSample, first, kSample, last, last / first,
                kChunks / kChunksPerFrame, double(frames) / 1e6, double(elapsed) / 1e6,
                static_cast<long long>(f.page->controller()->messages().back().text.size()));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    streamWholeAnswer();
    std::printf("peak memory (VmHWM): %s\n",
                qPrintable(corvane::bench::processMemoryText("VmHWM")));
    benchmark::Shutdown();
    return 0;
}
