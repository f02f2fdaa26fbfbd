// Corvane-gallery: shows every kit control; with --screenshots DIR it writes one PNG per page and
// overlay in light and dark appearance (works under -platform offscreen) and quits.
#include "gallery.h"

#include "overlays/corvane_route.h"
#include "theme/corvane_app.h"
#include "theme/corvane_theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// Keeps turning the event loop until `ms` have passed on the clock, even when no events are
// pending. The 20 only bounds one pass, so the return can come slightly late.
void settle(int ms = 200)
{
    // Let layouts, animations (120 ms) and deferred deletions finish.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Empties the window of its overlays between two pictures. The wait outlasts the 120 ms
// animations, so a half-closed overlay does not end up in the next one.
void closeOverlays(QWidget *window)
{
    for (CorvaneRoute *route : CorvaneRoute::routesOf(window))
        route->pop();
    settle(250);
}

// Renders the widget itself rather than reading the screen, which is why it works offscreen. The
// folder must already exist, and the path's ".png" selects the format.
bool save(QWidget *window, const QString &path)
{
    const bool ok = window->grab().save(path);
    qInfo().noquote() << (ok ? "wrote" : "FAILED") << path;
    return ok;
}

int screenshots(const QString &dir)
{
    QDir().mkpath(dir);
    bool ok = true;
    for (const auto brightness : {CorvaneBrightness::Light, CorvaneBrightness::Dark}) {
        // Set before the gallery is built, so its widgets are constructed under this appearance.
        CorvaneTheme::setBrightnessOverride(brightness);
        const QString suffix = brightness == CorvaneBrightness::Dark ? QStringLiteral("dark")
                                                                     : QStringLiteral("light");
        auto *gallery = new Gallery;
        auto *app = new CorvaneApp(gallery, QStringLiteral("Corvane kit gallery"));
        app->resize(1100, 760);
        app->show();
        app->activateWindow();
        // `activateWindow()` is only a request to the window system; this sets Qt's own active
        // window, which focus display depends on.
        QApplication::setActiveWindow(app);
        settle();
        for (const QString &id : gallery->pageIds()) {
            gallery->showPage(id);
            settle(50);
            gallery->stageStates();
            settle(150);
            // `&=` still calls `save` after an earlier failure, so one bad file costs only the
            // exit code. With DIR "out", the controls page gives "out/controls-light.png".
            ok &= save(app, QStringLiteral("%1/%2-%3.png").arg(dir, id, suffix));
        }
        // The loop ends on the last page; the overlays are all pictured over this one.
        gallery->showPage(QStringLiteral("controls"));
        settle(50);
        gallery->openMenuDemo();
        settle();
        ok &= save(app, QStringLiteral("%1/menu-%2.png").arg(dir, suffix));
        closeOverlays(app);
        gallery->openDialogDemo();
        settle(300);
        ok &= save(app, QStringLiteral("%1/dialog-%2.png").arg(dir, suffix));
        closeOverlays(app);
        gallery->openSheetDemo(false);
        settle(300);
        ok &= save(app, QStringLiteral("%1/sheet-%2.png").arg(dir, suffix));
        closeOverlays(app);
        gallery->openSheetDemo(true);
        settle(300);
        ok &= save(app, QStringLiteral("%1/sheet-tall-%2.png").arg(dir, suffix));
        closeOverlays(app);
        delete app;
        settle(50);
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Takes Qt's own arguments such as `-platform` out of `argv` before the parser sees them.
    QApplication application(argc, argv);
    CorvaneApp::configureApplication(QStringLiteral("Corvane kit gallery"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Every control of the Corvane kit."));
    parser.addHelpOption();
    QCommandLineOption shots(QStringLiteral("screenshots"),
                             QStringLiteral("Write PNGs in light and dark to DIR."),
                             QStringLiteral("DIR"));
    QCommandLineOption dark(QStringLiteral("dark"),
                            QStringLiteral("Start in the dark appearance."));
    parser.addOption(shots);
    parser.addOption(dark);
    parser.process(application);
    // Returns without `exec()`, as `settle` turns the event loop itself. `--dark` has no effect
    // here, since both appearances are written.
    if (parser.isSet(shots))
        return screenshots(parser.value(shots));
    if (parser.isSet(dark))
        CorvaneTheme::setBrightnessOverride(CorvaneBrightness::Dark);
    Gallery *gallery = new Gallery;
    CorvaneApp window(gallery, QStringLiteral("Corvane kit gallery"));
    window.resize(1100, 760);
    window.show();
    return application.exec();
}
