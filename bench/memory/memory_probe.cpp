// The program's own start-up, driven by its keys, for bench/memory/run.sh:
//   memory_probe signin          the sign-in screen, left to settle
//   memory_probe mosaic PORT     a development sign-in against a development server on PORT,
//                                the mosaic shown, scrolled through page by page, left to settle
// The window, its plug-ins and runApp are the program's (host/main.cpp); the only difference is
// the care endpoint's port, so that several runs can each have their own server. Prints the
// resident set at milestones ("loaded_kb", "shown_kb", "scrolled_kb", each with the peak so far,
// and "settled_kb"); the script takes the peak from /usr/bin/time. Ends with _Exit: tear-down is
// not part of what is measured. For a closer look, when it has settled:
// MEMORY_PROBE_SMAPS=FILE copies /proc/self/smaps to FILE; MEMORY_PROBE_MALLINFO=1 prints what the
// C library holds (mapped, in use, free), and with MEMORY_PROBE_TRIM=1 also the resident set
// after giving the free pages back (malloc_trim).
#include "file_dialog_plugin.h"
#include "keychain_plugin.h"
#include "main_window.h"

#include "app_main.h"
#include "state/portal.h" // before the controller, whose inline portal() needs it whole
#include "state/session_controller.h"
#include "ui/root/network_app.h"
#include "ui/shell/shell.h"

#include "common/process_memory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <malloc.h> // glibc: mallinfo2, malloc_trim (the probe reads /proc: Linux only)

namespace {

// The resident set now and the highest so far, for finding which stage makes the peak.
void milestone(const char *name)
{
    std::printf("%s_kb %ld peak_so_far_kb %ld\n", name, corvane::bench::processMemoryKb("VmRSS"),
                corvane::bench::processMemoryKb("VmHWM"));
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "memory_probe: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

[[noreturn]] void finish()
{
    // Where the resident pages are, mapping by mapping, for a closer look.
    const QString smaps = qEnvironmentVariable("MEMORY_PROBE_SMAPS");
    if (!smaps.isEmpty()) {
        QFile in(QStringLiteral("/proc/self/smaps"));
        QFile out(smaps);
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
            out.write(in.readAll()); // a file of /proc has no size: QFile::copy would copy nothing
    }
    if (qEnvironmentVariableIsSet("MEMORY_PROBE_MALLINFO")) {
        const struct mallinfo2 info = mallinfo2();
        std::printf("malloc arena_kb %zu mmap_kb %zu used_kb %zu free_kb %zu rss_kb %ld\n",
                    info.arena / 1024, info.hblkhd / 1024, info.uordblks / 1024,
                    info.fordblks / 1024, corvane::bench::processMemoryKb("VmRSS"));
        if (qEnvironmentVariableIsSet("MEMORY_PROBE_TRIM")) {
            QElapsedTimer took;
            took.start();
            malloc_trim(0);
            std::printf("trimmed rss_kb %ld in_us %lld\n", corvane::bench::processMemoryKb("VmRSS"),
                        took.nsecsElapsed() / 1000);
        }
    }
    std::printf("settled_kb %ld\n", corvane::bench::processMemoryKb("VmRSS"));
    std::fflush(stdout);
    std::_Exit(0);
}

// Steps through the scenario on a 20 ms tick, looking at the widget tree by key.
class Driver : public QObject {
public:
    Driver(QWidget *window, QString mode, int port)
        : _window(window)
        , _mode(std::move(mode))
        , _port(port)
    {
        connect(&_tick, &QTimer::timeout, this, [this] { step(); });
        // Counts the mosaic's scroll bar coming and going, for the report of a run that never
        // settles (only Show and Hide events are looked at).
        qApp->installEventFilter(this);
        _tick.start(20);
        _clock.start();
        _deadline.start();
    }

private:
    enum class Stage { SignIn, Loading, Shown, Scrolling, Settling };

    static constexpr int kSettleMs = 2000;
    static constexpr int kShownMs = 1500; // the first page's stills arrive
    static constexpr int kPageMs = 120;   // per page while scrolling: its stills are asked for
    static constexpr int kTimeoutMs = 120000;

    void step()
    {
        if (_deadline.elapsed() > kTimeoutMs) {
            static const char *const names[] = {"signing in", "loading", "showing the mosaic",
                                                "scrolling", "settling"};
            std::fprintf(stderr,
                         "memory_probe: timed out while %s (page %d; the grid's scroll bar was "
                         "shown or hidden %d times)\n",
                         names[int(_stage)], _pages, _scrollBarToggles);
            fail("timed out");
        }
        auto *root = _window->findChild<corvane::ui::NetworkApp *>();
        if (!root)
            return;
        switch (_stage) {
        case Stage::SignIn: {
            QWidget *login = root->screen();
            if (!login || login->objectName() != QLatin1String("login-screen")
                || !login->isVisible())
                return;
            if (_mode == QLatin1String("signin")) {
                enter(Stage::Settling);
                return;
            }
            // The compiled-in development endpoint, on this run's own port.
            corvane::api::Endpoint endpoint = root->session()->endpoint();
            endpoint.port = _port;
            root->session()->setEndpoint(endpoint);
            auto *submit = login->findChild<QAbstractButton *>(QStringLiteral("login-submit"));
            if (!submit)
                fail("no sign-in button");
            submit->click();
            enter(Stage::Loading);
            return;
        }
        case Stage::Loading: {
            auto *shell = qobject_cast<corvane::ui::Shell *>(root->screen());
            if (!shell || !shell->portal() || !shell->portal()->loaded())
                return;
            _grid = shell->findChild<QScrollArea *>(QStringLiteral("mosaic-grid"));
            if (!_grid || !_grid->isVisible())
                return;
            milestone("loaded");
            enter(Stage::Shown);
            return;
        }
        case Stage::Shown:
            if (_clock.elapsed() < kShownMs)
                return;
            milestone("shown");
            enter(Stage::Scrolling);
            return;
        case Stage::Scrolling: {
            if (_clock.elapsed() < kPageMs)
                return;
            QScrollBar *bar = _grid ? _grid->verticalScrollBar() : nullptr;
            if (!bar)
                fail("the mosaic went away");
            if (bar->value() >= bar->maximum()) {
                std::printf("pages %d\n", _pages);
                milestone("scrolled");
                enter(Stage::Settling);
                return;
            }
            bar->setValue(bar->value() + bar->pageStep());
            ++_pages;
            _clock.restart();
            return;
        }
        case Stage::Settling:
            if (_clock.elapsed() >= kSettleMs)
                finish();
            return;
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide)
            && watched->inherits("QScrollBar") && insideGrid(watched)) {
            // A relayout that never ends keeps the event loop from the timer: say so from here.
            if (++_scrollBarToggles == 10000)
                std::fprintf(stderr, "memory_probe: the grid's scroll bar was shown or hidden "
                                     "10000 times\n");
        }
        return QObject::eventFilter(watched, event);
    }

    static bool insideGrid(const QObject *object)
    {
        for (; object; object = object->parent()) {
            if (object->objectName() == QLatin1String("mosaic-grid"))
                return true;
        }
        return false;
    }

    void enter(Stage stage)
    {
        _stage = stage;
        _clock.restart();
    }

    QWidget *_window;
    QString _mode;
    int _port;
    Stage _stage = Stage::SignIn;
    QTimer _tick;
    QElapsedTimer _clock;
    QElapsedTimer _deadline;
    QPointer<QScrollArea> _grid;
    int _pages = 0;
    int _scrollBarToggles = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    const int port = argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode != QLatin1String("signin") && !(mode == QLatin1String("mosaic") && port > 0)) {
        std::fprintf(stderr, "usage: memory_probe signin | memory_probe mosaic PORT\n");
        return 2;
    }

    // As host/main.cpp does.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane Network"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvane.corvane-network"));
    corvane::host::MainWindow window;
    corvane::host::FileDialogPlugin files;
    corvane::host::FileDialogPlugin::registerWith(&files);
    corvane::host::KeychainPlugin keychain;
    corvane::host::KeychainPlugin::registerWith(&keychain);

    Driver driver(&window, mode, port);
    return corvane::runApp(application, &window);
}
