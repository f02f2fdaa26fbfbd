// Start-up probes, each ending the process at a first painted frame:
//   startup_probe floor    an empty Qt window: the floor
//   startup_probe signin   the app's real start-up up to the sign-in screen's first frame
//   startup_probe shell    an in-process development server with 2,000 channels; prints the time
//                          from submitting a development sign-in to the first frame of the shell
//                          with the channels loaded
// run.sh times the first two as whole processes; the third reports its own interval.
#include "app_main.h"
#include "ui/root/network_app.h"

#include "dev_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process at the first paint of a widget named `key` (or of any widget when empty).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QString key, std::function<void()> onPaint)
        : _key(std::move(key))
        , _onPaint(std::move(onPaint))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && (_key.isEmpty() || watched->objectName() == _key)) {
            _onPaint();
            std::fflush(stdout);
            std::_Exit(0); // teardown is not part of start-up
        }
        return false;
    }

private:
    QString _key;
    std::function<void()> _onPaint;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("floor");
    QWidget window;
    window.resize(1320, 820);

    if (mode == QLatin1String("floor")) {
        FirstPaint probe(QString(), [] {});
        application.installEventFilter(&probe);
        window.show();
        return application.exec();
    }
    if (mode == QLatin1String("signin")) {
        FirstPaint probe(QStringLiteral("login-screen"), [] {});
        application.installEventFilter(&probe);
        return corvane::runApp(application, &window);
    }

    // shell: the development server in this process, on the app's own port.
    corvane::devserver::DevServerOptions options;
    options.channels = 2000;
    options.bundles = 50;
    corvane::devserver::DevServer server(options);
    server.start();
    QElapsedTimer clock;
    FirstPaint probe(QStringLiteral("mosaic-grid"),
                     [&] { std::printf("shell %.1f ms\n", clock.nsecsElapsed() / 1e6); });
    QTimer::singleShot(0, [&] {
        auto *submit = window.findChild<QAbstractButton *>(QStringLiteral("login-submit"));
        if (!submit) {
            std::fprintf(stderr, "no sign-in button\n");
            std::_Exit(1);
        }
        application.installEventFilter(&probe);
        clock.start();
        submit->click();
    });
    return corvane::runApp(application, &window);
}
