// Tst_kit: runs every kit test class in one executable.
#include "tst_kit.h"

#include "theme/corvane_app.h"

#include <QApplication>
#include <QTest>
#include <memory>

// Runs the test objects one after another under a single QApplication and adds up their qExec
// results, so the process exits with 1 as soon as one test has failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CorvaneApp::configureApplication(QStringLiteral("tst_kit"));
    int failures = 0;
    for (auto make : {makeThemeControlsTest, makeOverlaysTest, makeLayoutTest, makeTableTest,
                      makeDndTipsTest}) {
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
