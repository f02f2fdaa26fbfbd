// Frame cost of the kit: each benchmark renders a 1000 x 700 window into an image per iteration
// and reports its time and its ratio to an empty frame of the same size measured in the same run.
//   bench_kit -platform offscreen   (QT_QPA_PLATFORM=offscreen works too)
#include "controls/corvane_badge.h"
#include "controls/corvane_button.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_select.h"
#include "controls/corvane_switch.h"
#include "controls/corvane_text_field.h"
#include "table/corvane_table.h"
#include "theme/corvane_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

// Builds a plain window, a table of 10,000 rows and a grid of 200 controls, all of one size, and
// times repeated renders of each into an image. A benchmark creates its widget, hands it to
// runFrames and deletes it, so no widget outlives the application. runFrames keeps its own timer
// and passes the mean to report, which sets it against the empty-frame cost. That cost is measured
// once, at the first report, and kept for the whole process.
const QSize kFrame(1000, 700);

struct Row {
    int number;
    QString name;
    QString health;
    double share;
};

// Renders `widget` once into `image` (the paint events of every visible child run).
void renderFrame(QWidget *widget, QImage &image)
{
    image.fill(Qt::transparent);
    widget->render(&image);
}

// Gives the mean over one timed loop; frames must be above zero because it is the divisor. The
// widget stays the caller's.
double averageRenderNs(QWidget *widget, int frames)
{
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    renderFrame(widget, image); // warm up caches (glyphs, layouts)
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        renderFrame(widget, image);
    return double(timer.nsecsElapsed()) / frames;
}

QWidget *emptyFrame()
{
    auto *w = new QWidget;
    w->setAutoFillBackground(true);
    w->resize(kFrame);
    w->show();
    return w;
}

double emptyFrameNs()
{
    // The function-local static runs the 300-frame measurement on the first call alone. The
    // library may call a benchmark several times while it settles on an iteration count, and later
    // calls just read the stored value.
    static const double ns = [] {
        QWidget *w = emptyFrame();
        const double v = averageRenderNs(w, 300);
        delete w;
        return v;
    }();
    return ns;
}

// Each column pairs a lambda for the displayed cell with one for the raw value, so a share shows
// as "3.7 %" while its QVariant keeps the number 3.7. The caller deletes the table.
CorvaneTable *bigTable()
{
    auto *table = new CorvaneTable(QStringLiteral("share"), false);
    table->setColumns<Row>({
        {QStringLiteral("number"), QStringLiteral("No."),
         [](const Row &r) { return CorvaneCell(QString::number(r.number)); },
         [](const Row &r) { return QVariant(r.number); }, 60, 1, CorvaneAlign::End},
        {QStringLiteral("name"), QStringLiteral("Channel"),
         [](const Row &r) { return CorvaneCell(r.name); },
         [](const Row &r) { return QVariant(r.name); }, std::nullopt, 3, CorvaneAlign::Start},
        {QStringLiteral("health"), QStringLiteral("Health"),
         [](const Row &r) {
             CorvaneCell c(r.health);
             c.badge = true;
             c.tone = CorvaneTone::Success;
             return c;
         },
         [](const Row &r) { return QVariant(r.health); }, 140, 1, CorvaneAlign::Start},
        {QStringLiteral("share"), QStringLiteral("Share"),
         [](const Row &r) {
             return CorvaneCell(QString::number(r.share, 'f', 1) + QStringLiteral(" %"));
         },
         [](const Row &r) { return QVariant(r.share); }, std::nullopt, 1, CorvaneAlign::Right},
    });
    QList<Row> rows;
    rows.reserve(10000);
    // 37 and 1000 share no factor, so within 1,000 rows every share from 0.0 to 99.9 occurs once:
    // i = 1 gives 3.7, i = 27 gives 99.9 and i = 28 wraps to 3.6.
    for (int i = 0; i < 10000; ++i)
        rows.append({i + 1, QStringLiteral("Channel number %1").arg(i + 1),
                     QStringLiteral("Working"), (i * 37 % 1000) / 10.0});
    table->setRows<Row>(rows, [](const Row &r) { return QString::number(r.number); });
    // This text equals what the lambda given to setRows returns for number 5000, the row built at
    // i = 4999.
    table->setSelected({QStringLiteral("5000")});
    table->resize(kFrame);
    table->show();
    // The scroll range depends on the rows and on the viewport's height, so the maximum is read
    // after the rows are set and the table is sized and shown.
    QScrollBar *bar = table->verticalScrollBar();
    bar->setValue(bar->maximum() / 2); // scrolled to the middle
    return table;
}

QWidget *twoHundredControls()
{
    auto *window = new QWidget;
    window->setAutoFillBackground(true);
    auto *grid = new QGridLayout(window);
    grid->setSpacing(6);
    const CorvaneSegmented::Segments segments = {{QStringLiteral("a"), QStringLiteral("Today")},
                                                 {QStringLiteral("b"), QStringLiteral("Week")}};
    const CorvaneSelect::Options options = {{QStringLiteral("a"), QStringLiteral("Basic")},
                                            {QStringLiteral("b"), QStringLiteral("Premium")}};
    for (int i = 0; i < 200; ++i) {
        QWidget *control = nullptr;
        switch (i % 8) {
        case 0:
            control = new CorvaneButton(QStringLiteral("Save"), CorvaneButtonKind::Primary);
            break;
        case 1:
            control = new CorvaneButton(QStringLiteral("Cancel"), CorvaneButtonKind::Secondary);
            break;
        case 2:
            control = new CorvaneSwitch(i % 3 == 0);
            break;
        case 3:
            control = new CorvaneSegmented(segments, QStringLiteral("a"));
            break;
        case 4:
            control = new CorvaneSelect(options, QStringLiteral("b"));
            break;
        case 5:
            control = new CorvaneBadge(QStringLiteral("Working"), CorvaneTone::Success);
            break;
        case 6: {
            auto *field = new CorvaneTextField;
            field->setText(QStringLiteral("Northern Lights"));
            control = field;
            break;
        }
        default:
            control = new CorvaneLabel(QStringLiteral("Label %1").arg(i));
            break;
        }
        // Dividing by 8 gives 25 rows of 8 with one kind of control per column: i = 13 is the
        // badge in row 1, column 5. The grid is installed on window, so the control becomes
        // window's child and is deleted with it.
        grid->addWidget(control, i / 8, i % 8);
    }
    window->resize(kFrame);
    window->show();
    return window;
}

void report(benchmark::State &state, double frameNs)
{
    state.counters["frame_ms"] = frameNs / 1e6;
    state.counters["empty_ms"] = emptyFrameNs() / 1e6;
    state.counters["ratio_vs_empty"] = frameNs / emptyFrameNs();
}

void runFrames(benchmark::State &state, QWidget *widget)
{
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    renderFrame(widget, image);
    QElapsedTimer timer;
    qint64 frames = 0;
    timer.start();
    for (auto _ : state) {
        renderFrame(widget, image);
        benchmark::DoNotOptimize(image.constBits());
        ++frames;
    }
    // The elapsed time is read before report is entered, so an empty-frame measurement made there
    // is not counted. qMax prevents a division by zero if the loop rendered no frame.
    report(state, double(timer.nsecsElapsed()) / qMax<qint64>(1, frames));
}

void BM_EmptyFrame(benchmark::State &state)
{
    QWidget *w = emptyFrame();
    runFrames(state, w);
    delete w;
}

void BM_Table10kMiddle(benchmark::State &state)
{
    CorvaneTable *table = bigTable();
    runFrames(state, table);
    delete table;
}

void BM_TwoHundredControls(benchmark::State &state)
{
    QWidget *w = twoHundredControls();
    runFrames(state, w);
    delete w;
}

} // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Table10kMiddle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoHundredControls)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    CorvaneApp::configureApplication(QStringLiteral("bench_kit"));
    // QApplication has by now removed the options it knows, such as -platform, from argc and argv,
    // which leaves the benchmark library its own.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
