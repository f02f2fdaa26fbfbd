/*
 * Builds the bare top-level window: a vertical layout without margins, so content added to it
 * reaches the edges, and a start position on the primary screen.
 */
#include "main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace corvane::host {

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("main-window"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setMinimumSize(kMinimumSize);
    resize(kContentSize);
    // With a free area of 1920 x 1080 at 0, 0 the corner lands at 300, 130.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), kContentSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    setWindowTitle(QStringLiteral("Corvane Network"));
}

} // namespace corvane::host
