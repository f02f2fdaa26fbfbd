/*
 * Shows a row of equal segments on a rounded track, with a thumb that slides to the selected one.
 * The parent paints track, hairlines, thumb and focus ring; the child segments above it paint only
 * their labels. Clicks and arrow keys both end in choose(), which emits changed() but leaves
 * _selected alone, so the thumb moves once the owner calls setSelected(). The thumb's target is
 * read from the segments' geometry, so layoutSegments() has to run before moveThumb() when the
 * segments or the size change.
 */
#include "controls/corvane_segmented.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QKeyEvent>
#include <QPainter>

using namespace corvane;

CorvaneSegment::CorvaneSegment(const QString &value, const QString &label, QWidget *parent)
    : CorvaneClickable(parent)
    , _value(value)
{
    setText(label);
    setCheckable(true);
    setAutoExclusive(false);
    setActiveFocusPolicy(Qt::NoFocus); // the control takes focus as a whole
    setFont(CorvaneText::body());
    setObjectName(QStringLiteral("segment-") + value);
}

QSize CorvaneSegment::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2 * kSegmentPadX,
            CorvaneText::lineHeight(font()) + 2 * kSegmentPadY};
}

void CorvaneSegment::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(isEnabled() ? p.label : p.tertiaryLabel);
    painter.drawText(rect().adjusted(kSegmentPadX / 2, 0, -kSegmentPadX / 2, 0), Qt::AlignCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - kSegmentPadX));
}

CorvaneSegmented::CorvaneSegmented(const Segments &segments, const QString &selected,
                                   QWidget *parent)
    : QWidget(parent)
    , _selected(selected)
{
    CorvaneTheme::instance(); // installs the kit's accessibility roles
    setFocusPolicy(Qt::StrongFocus);
    // Never wider than its labels need; narrower when room is short (the labels elide).
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    _thumb.setDuration(kSegmentedAnimationMs);
    _thumb.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_thumb, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setSegments(segments);
}

void CorvaneSegmented::setSegments(const Segments &segments)
{
    if (segments == _items && !_segments.isEmpty())
        return;
    _items = segments;
    // All buttons are rebuilt together, so the index each click handler captures below stays right
    // for its button.
    qDeleteAll(_segments);
    _segments.clear();
    for (int i = 0; i < segments.size(); ++i) {
        auto *segment = new CorvaneSegment(segments[i].first, segments[i].second, this);
        connect(segment, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        // Children added to a parent that is already visible stay hidden until they are shown.
        segment->show();
        _segments.append(segment);
    }
    for (auto *s : std::as_const(_segments))
        s->setChecked(s->value() == _selected);
    updateGeometry();
    // No resize event comes when the size stays the same, so the new segments are placed here.
    layoutSegments();
    moveThumb(false);
}

void CorvaneSegmented::setSelected(const QString &value)
{
    if (_selected == value)
        return;
    _selected = value;
    for (auto *s : std::as_const(_segments))
        s->setChecked(s->value() == value);
    // A hidden control jumps to the new place, so no slide is left to play when it appears.
    moveThumb(isVisible());
}

int CorvaneSegmented::selectedIndex() const
{
    for (int i = 0; i < _items.size(); ++i)
        if (_items[i].first == _selected)
            return i;
    return -1;
}

QSize CorvaneSegmented::sizeHint() const
{
    // Segments share the width equally, each as wide as the widest label needs.
    int w = 0, h = CorvaneText::lineHeight(CorvaneText::body()) + 2 * kSegmentPadY;
    for (auto *s : _segments) {
        w = qMax(w, s->sizeHint().width());
        h = qMax(h, s->sizeHint().height());
    }
    return {int(w * _segments.size()) + 2 * kSegmentedInset, h + 2 * kSegmentedInset};
}

QSize CorvaneSegmented::minimumSizeHint() const
{
    // Each segment keeps room for a letter or two and the ellipsis.
    const QFontMetrics fm(CorvaneText::body());
    const int segment = fm.horizontalAdvance(QStringLiteral("Ab…")) + 2 * kSegmentPadX;
    const QSize full = sizeHint();
    // Short labels can need less than the sample text, and the cap keeps the minimum from
    // exceeding the size hint.
    return {qMin(full.width(), int(segment * _segments.size()) + 2 * kSegmentedInset),
            full.height()};
}

void CorvaneSegmented::layoutSegments()
{
    const int n = _segments.size();
    if (n == 0)
        return;
    // Both edges of a segment are rounded from the same fractional width, so neighbours meet
    // without gaps: 100 px for three segments gives edges at 0, 33, 67 and 100, hence widths of
    // 33, 34 and 33.
    const qreal w = qreal(width() - 2 * kSegmentedInset) / n;
    for (int i = 0; i < n; ++i) {
        const int x0 = kSegmentedInset + qRound(i * w);
        const int x1 = kSegmentedInset + qRound((i + 1) * w);
        _segments[i]->setGeometry(x0, kSegmentedInset, x1 - x0, height() - 2 * kSegmentedInset);
    }
}

QRectF CorvaneSegmented::thumbRect(int index) const
{
    if (index < 0 || index >= _segments.size())
        return {};
    return QRectF(_segments[index]->geometry());
}

// Slides the thumb from where it is now, even midway through an earlier slide, or puts it in place
// at once. A slide needs a real rectangle at both ends: with nothing selected before or after,
// that rectangle is null and the thumb appears or vanishes without moving.
void CorvaneSegmented::moveThumb(bool animate)
{
    const QRectF target = thumbRect(selectedIndex());
    const QVariant current = _thumb.currentValue();
    _thumb.stop();
    if (animate && current.isValid() && !current.toRectF().isNull() && !target.isNull()) {
        _thumb.setStartValue(current.toRectF());
        _thumb.setEndValue(target);
        _thumb.start();
    } else {
        _thumb.setStartValue(target);
        _thumb.setEndValue(target);
        _thumb.setCurrentTime(0);
        update();
    }
}

void CorvaneSegmented::resizeEvent(QResizeEvent *)
{
    layoutSegments();
    moveThumb(false);
}

// A click has already toggled the checkable segment by the time this runs, so the loop sets the
// checks back to match _selected. With "day" selected, a click on "week" leaves "day" checked and
// emits changed("week"). Choosing the current segment emits as well.
void CorvaneSegmented::choose(int index)
{
    if (index < 0 || index >= _segments.size())
        return;
    // Keep the check state in the screen's hands: the screen passes the new value back.
    for (int i = 0; i < _segments.size(); ++i)
        _segments[i]->setChecked(_segments[i]->value() == _selected);
    emit changed(_items[index].first);
}

// Stops at the ends rather than wrapping, and goes to the first segment when none is selected; at
// an end choose() reports the same value again. Other keys go to QWidget, which leaves them for
// the parent.
void CorvaneSegmented::keyPressEvent(QKeyEvent *event)
{
    const int at = selectedIndex();
    const int n = _segments.size();
    if (n == 0)
        return QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up) {
        choose(at < 0 ? 0 : qMax(0, at - 1));
    } else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down) {
        choose(at < 0 ? 0 : qMin(n - 1, at + 1));
    } else {
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void CorvaneSegmented::focusInEvent(QFocusEvent *event)
{
    rememberFocusReason(this, event->reason());
    update();
    QWidget::focusInEvent(event);
}

void CorvaneSegmented::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void CorvaneSegmented::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.pressedFill);
    painter.drawRoundedRect(box, kSegmentedRadius, kSegmentedRadius);

    const int selected = selectedIndex();
    const QRectF thumb = _thumb.currentValue().isValid() ? _thumb.currentValue().toRectF()
                                                         : QRectF();
    // Hairlines between segments, except next to the thumb.
    painter.setPen(QPen(p.separator, 1));
    // Both lines that touch the selected segment are left out: with index 1 of four selected, only
    // the line before segment 3 is drawn. With index -1 they are all drawn.
    for (int i = 1; i < _segments.size(); ++i) {
        if (i == selected || i - 1 == selected)
            continue;
        const qreal x = _segments[i]->geometry().left() + 0.5;
        painter.drawLine(QPointF(x, box.top() + 6), QPointF(x, box.bottom() - 6));
    }
    if (selected >= 0 && !thumb.isNull()) {
        const qreal r = kSegmentedRadius - kSegmentedInset + 1;
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.separator);
        // Reaches half a pixel lower than the thumb painted over it, which leaves a thin edge
        // below the thumb.
        painter.drawRoundedRect(thumb.adjusted(0, 0, 0, 0.5), r, r);
        painter.setBrush(p.segmentThumb);
        painter.drawRoundedRect(thumb, r, r);
    }
    if (focusVisible(this))
        paintFocusRing(painter, box, kSegmentedRadius);
}
