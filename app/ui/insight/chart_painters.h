// The figures' painters: the activations chart (homes over time, new and lost homes, averages,
// a projection), the analytics chart (one series as a line or bars) and the benchmark band.
// Each is a value built with its data and colours; paint() draws into any QPainter (a widget or
// an image) and shouldRepaint() says whether a new value changes the picture. The scales and
// number labels are pure functions so that tests can check them directly.
#pragma once

#include "state/activations_controller.h"
#include "state/analytics_controller.h"
#include "theme/corvane_palette.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <any>

class QPainter;

namespace corvane::ui {

// The round maximum of an axis: p × the first of 1, 2, 5 that is ≥ x / p (p the power of ten
// at or below x), or p × 10; 1 for x ≤ 0 and for a value that is not finite.
double niceMax(double x);

// The activations chart's number label: 1000 or more in thousands ("2k", "2.5k", "12.3k"),
// smaller whole values as integers, others with one decimal. Empty for a value that is not
// finite (the chart data hold none).
QString chartNumber(double value);
// The same for an axis whose labels are `step` apart: as many decimals as the step needs (at
// most 4 in thousands, 3 below), so that neighbouring labels never read the same.
QString chartNumber(double value, double step);
// The analytics chart's axis label: a whole number when the value is at least 100 or whole,
// else with the decimals the step needs.
QString plainAxisNumber(double value, double step);

// The value range of the homes panel: the first factor of 1.1, 1.3, 1.6, 2, 3, 5 whose round
// maximum of factor × span, based on a multiple of a quarter of it, reaches `hi`.
struct HomesScale {
    double base = 0;
    double max = 1; // the range is base .. base + max
    double step() const { return max / 4; }
};
HomesScale homesScale(double lo, double hi);

struct ActivationsColors {
    QColor line;       // the homes line and its area
    QColor added;      // new-homes bars and average
    QColor removed;    // lost-homes bars and average
    QColor grid;       // grid lines and the marker at the last bucket
    QColor text;       // axis labels and the zero line
    QColor projection; // projection line, band and caption

    static ActivationsColors of(const CorvanePalette &palette);
    bool operator==(const ActivationsColors &) const = default;
};

struct ActivationsChartPainter {
    state::ChartDataPtr data = state::ActivationsChartData::empty();
    ActivationsColors colors;

    void paint(QPainter &painter, const QRectF &box) const;
    // A different data object (the controller derives one per reply) or any colour it paints.
    bool shouldRepaint(const ActivationsChartPainter &old) const
    {
        return data != old.data || !(colors == old.colors);
    }
};

struct SimpleChartPainter {
    QList<state::ChartPoint> points;
    bool bars = false;
    QColor color;
    QColor grid;
    QColor text;

    void paint(QPainter &painter, const QRectF &box) const;
    bool shouldRepaint(const SimpleChartPainter &old) const
    {
        return !points.isSharedWith(old.points) || bars != old.bars || color != old.color
               || grid != old.grid || text != old.text;
    }
};

// Where the network stands among similar ones: a track, the middle half of the cohort as a
// band, the median as a mark and the network's own value as a dot.
struct BandPainter {
    double own = 0;
    double p25 = 0;
    double median = 0;
    double p75 = 0;
    QColor track;
    QColor band;
    QColor medianColor;
    QColor ownColor;

    static BandPainter of(const care::BenchmarkRow &row, const CorvanePalette &palette);
    // Whether every value is a number (not NaN or infinite) and they are near enough to share
    // one scale; only the track is drawn otherwise.
    bool known() const;
    // The x of `value` in a box `width` wide.
    double xOf(double value, double width) const;
    void paint(QPainter &painter, const QRectF &box) const;
    bool shouldRepaint(const BandPainter &old) const
    {
        return own != old.own || p25 != old.p25 || median != old.median || p75 != old.p75
               || track != old.track || band != old.band || medianColor != old.medianColor
               || ownColor != old.ownColor;
    }
};

// A widget that shows one painter's picture; a new painter repaints only when it says so.
class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(const QString &name, QWidget *parent = nullptr);

    // Takes the new painter; repaints when there was none of this kind or it says so.
    template<class P>
    void setPainter(P painter)
    {
        const P *old = std::any_cast<P>(&_painter);
        const bool repaint = !old || painter.shouldRepaint(*old);
        _painter = std::move(painter);
        _paint = [](const std::any &held, QPainter &p, const QRectF &box) {
            std::any_cast<const P &>(held).paint(p, box);
        };
        if (repaint)
            update();
    }
    template<class P>
    const P *painter() const
    {
        return std::any_cast<P>(&_painter);
    }
    // The picture at the current size, as an image (tests and the PNG export).
    QImage render(const QColor &background = Qt::transparent) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::any _painter;
    void (*_paint)(const std::any &, QPainter &, const QRectF &) = nullptr;
};

} // namespace corvane::ui
