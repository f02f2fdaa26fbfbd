// An empty Qt window in a program that links only Qt Widgets: the floor of the floors.
//   empty_window              ends the process at the window's first paint (bench/startup/run.sh)
//   empty_window settle MS    shows the window, lets it settle for MS and prints its resident set
//                             as "settled_kb N" (bench/memory/run.sh)
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A file of /proc has no size: read it whole rather than asking atEnd().
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            std::_Exit(0); // teardown is not part of start-up
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1320, 820);
    FirstPaint probe;
    if (argc > 2 && QLatin1String(argv[1]) == QLatin1String("settle")) {
        QTimer::singleShot(std::atoi(argv[2]), [] {
            std::printf("settled_kb %ld\n", residentKb());
            std::fflush(stdout);
            std::_Exit(0);
        });
    } else {
        application.installEventFilter(&probe);
    }
    window.show();
    return application.exec();
}
