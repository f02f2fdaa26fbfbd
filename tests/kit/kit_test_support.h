// Helpers shared by the kit's tests.
#pragma once

#include "theme/corvane_theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QWidget>

// A shown, active top-level window of a given size, filled by the test.
inline void showWindow(QWidget *window, QSize size = {800, 600})
{
    window->resize(size);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// The pointer enters a widget (what a real pointer's move reports).
inline void hover(QWidget *w)
{
    QEnterEvent e(QPointF(2, 2), w->mapTo(w->window(), QPointF(2, 2)),
                  w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

inline void unhover(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// Source-over of `top` on an opaque `bottom`.
inline QColor blend(const QColor &bottom, const QColor &top)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

// Colours equal within `tolerance` per channel (antialiasing and rounding).
inline bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

#define COLOR_NEAR(actual, expected) \
    QVERIFY2(near((actual), (expected)), \
             qPrintable(QStringLiteral("%1 != %2").arg((actual).name(), (expected).name())))

// Restores the appearance a test forced.
struct BrightnessGuard {
    explicit BrightnessGuard(CorvaneBrightness b) { CorvaneTheme::setBrightnessOverride(b); }
    ~BrightnessGuard() { CorvaneTheme::setBrightnessOverride(std::nullopt); }
};
