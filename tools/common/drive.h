// Driving the real widget tree from the tools (tour, sweep): running the event loop for a while
// and clicking a widget as a mouse would.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace corvane::tools {

// Runs the event loop for at least `minMs`, then until `done` holds or `maxMs` have passed;
// returns whether `done` holds.
inline bool runEventsUntil(const std::function<bool()> &done, int maxMs = 10000, int minMs = 0)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < minMs || (!done() && clock.elapsed() < maxMs))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Runs the event loop for `ms`, so that layouts, animations and deferred deletions settle.
inline void runEventsFor(int ms)
{
    runEventsUntil([] { return false; }, ms, ms);
}

// A left click at `point` (the centre by default); no release reaches a widget the press deleted.
inline void click(QWidget *widget, std::optional<QPoint> point = std::nullopt)
{
    if (!widget)
        return;
    const QPointF at = point ? QPointF(*point) : QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QPointer<QWidget> guard(widget);
    QApplication::sendEvent(widget, &press);
    if (guard)
        QApplication::sendEvent(widget, &release);
}

} // namespace corvane::tools
