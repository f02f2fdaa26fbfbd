/*
 * A proxy over Fusion that draws scroll bars as a bare rounded thumb, adjusts a few metrics and
 * hints, and puts off making two toolbar icons. What it does not handle goes on to the base style.
 * subControlRect() is the one source of scroll bar geometry: Qt uses it to find the part under the
 * pointer, and drawComplexControl() uses it to place the thumb. install() gives the application an
 * instance of its own, while polishScrollBars() sets a separate shared one on single scroll bars.
 */
#include "theme/corvane_style.h"

#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// An icon of the base style, made on first use.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(QStyle *style, QStyle::StandardPixmap pixmap)
        : _style(style)
        , _pixmap(pixmap)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // The copy does not take over an icon already made; it fetches its own on first use.
    QIconEngine *clone() const override { return new DeferredIconEngine(_style, _pixmap); }
    // Answered without making the icon, since a mere null check would otherwise trigger the work
    // being put off.
    bool isNull() override { return false; }

private:
    const QIcon &icon()
    {
        // If the style is gone before the first use, the empty icon is returned, and _made stays
        // false.
        if (!_made && _style) {
            _icon = _style->standardIcon(_pixmap);
            _made = true;
        }
        return _icon;
    }

    // An icon can outlive the style it came from; the guarded pointer then reads null instead of
    // dangling.
    QPointer<QStyle> _style;
    QStyle::StandardPixmap _pixmap;
    QIcon _icon;
    bool _made = false;
};

constexpr int kScrollBarExtent = 11;
constexpr int kScrollThumbMin = 24;
// Taken off all four sides when painting: an 11 px bar shows a 7 px thumb.
constexpr int kScrollThumbInset = 2;
constexpr double kScrollThumbOpacity = 0.35;
constexpr double kScrollThumbActiveOpacity = 0.55;
} // namespace

CorvaneStyle::CorvaneStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

CorvaneStyle *CorvaneStyle::shared()
{
    static QPointer<CorvaneStyle> style;
    if (!style) {
        style = new CorvaneStyle;
        // The application object deletes the style at its end. The guarded pointer then reads
        // null, and a later call makes a new one.
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void CorvaneStyle::install()
{
    // QApplication takes ownership of the style it is given: hand it a fresh one.
    QApplication::setStyle(new CorvaneStyle);
}

void CorvaneStyle::polishScrollBars(QAbstractScrollArea *area)
{
    // QWidget::setStyle does not take ownership, so the bars can share one instance that the
    // application object owns.
    area->verticalScrollBar()->setStyle(shared());
    area->horizontalScrollBar()->setStyle(shared());
}

int CorvaneStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                              const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return kScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return kScrollThumbMin;
    case PM_ScrollView_ScrollBarOverlap:
        // No overlap: the bar takes its own strip beside the viewport instead of covering content.
        return 0;
    case PM_TextCursorWidth:
        return corvane::kCursorWidth;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int CorvaneStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const
{
    if (hint == SH_ScrollBar_ContextMenu)
        return 0;
    if (hint == SH_LineEdit_PasswordCharacter)
        return 0x2022; // "•"
    // No delay: a typed password character is masked at once.
    if (hint == SH_LineEdit_PasswordMaskDelay)
        return 0;
    if (hint == SH_ScrollView_FrameOnlyAroundContents)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect CorvaneStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                   SubControl sub, const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto *sb = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            const QRect r = sb->rect;
            const bool horizontal = sb->orientation == Qt::Horizontal;
            const int length = horizontal ? r.width() : r.height();
            // Widened to 64 bits before subtracting, as the distance between two int limits may
            // not fit an int.
            const qint64 range = qint64(sb->maximum) - sb->minimum;
            int thumb = length;
            // The thumb's share of the bar is the page's share of the whole content. With length
            // 300, range 900 and page step 300 it is 300 * 300 / 1200 = 75 px. With no range it
            // fills the bar.
            if (range > 0)
                thumb = int(qMax<qint64>(kScrollThumbMin,
                                         qint64(length) * sb->pageStep / (range + sb->pageStep)));
            // A bar shorter than the minimum thumb, say 20 px, gets a 20 px thumb, so the travel
            // length - thumb never goes negative.
            thumb = qMin(thumb, length);
            const int pos = sliderPositionFromValue(sb->minimum, sb->maximum, sb->sliderPosition,
                                                    length - thumb, sb->upsideDown);
            auto span = [&](int from, int size) {
                return horizontal ? QRect(r.x() + from, r.y(), size, r.height())
                                  : QRect(r.x(), r.y() + from, r.width(), size);
            };
            switch (sub) {
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine:
            case SC_ScrollBarFirst:
            case SC_ScrollBarLast:
                // Empty rectangles leave no arrow or end buttons, so the groove can take the full
                // length.
                return {};
            case SC_ScrollBarGroove:
                return r;
            case SC_ScrollBarSlider:
                return span(pos, thumb);
            // The two page areas and the thumb cover the bar without gap or overlap. In the
            // example above, slider position 300 puts the thumb at 75 to 150, with pages at 0 to
            // 75 and 150 to 300.
            case SC_ScrollBarSubPage:
                return span(0, pos);
            case SC_ScrollBarAddPage:
                return span(pos + thumb, length - pos - thumb);
            default:
                break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

void CorvaneStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                      QPainter *painter, const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto *sb = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            // With nothing to scroll the bar stays blank; returning here also keeps Fusion from
            // drawing its own.
            if (sb->maximum <= sb->minimum)
                return;
            const CorvanePalette &p = CorvaneTheme::palette();
            const bool active = (sb->state & State_MouseOver) || (sb->state & State_Sunken);
            // The inset below affects only the painting: a press on the margin around the visible
            // thumb still counts as on the thumb.
            QRectF thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
            thumb.adjust(kScrollThumbInset, kScrollThumbInset, -kScrollThumbInset,
                         -kScrollThumbInset);
            const qreal radius = qMin(thumb.width(), thumb.height()) / 2;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(
                withOpacity(p.label, active ? kScrollThumbActiveOpacity : kScrollThumbOpacity));
            painter->drawRoundedRect(thumb, radius, radius);
            painter->restore();
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QIcon CorvaneStyle::standardIcon(StandardPixmap pixmap, const QStyleOption *option,
                                 const QWidget *widget) const
{
    // Put off only when no option is given, because the option belongs to the caller and may be
    // gone when the icon is made. The engine asks baseStyle() and not this style, which would
    // answer with yet another deferred icon and never a real one.
    if (!option
        && (pixmap == SP_ToolBarHorizontalExtensionButton
            || pixmap == SP_ToolBarVerticalExtensionButton))
        return QIcon(new DeferredIconEngine(baseStyle(), pixmap));
    return QProxyStyle::standardIcon(pixmap, option, widget);
}
