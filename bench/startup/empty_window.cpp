// An empty Qt window in a program that links only Qt Widgets: the floor of the floors.
//   empty_window              ends the process at the window's first paint (bench/startup/run.sh)
//   empty_window settle MS    shows the window, lets it settle for MS and prints its resident set
//                             as "settled_kb N" (bench/memory/run.sh)
#include "common/process_memory.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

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
            std::printf("settled_kb %ld\n", corvane::bench::processMemoryKb("VmRSS"));
            std::fflush(stdout);
            std::_Exit(0);
        });
    } else {
        application.installEventFilter(&probe);
    }
    window.show();
    return application.exec();
}
