/*
 * Extends QLabel with a text style, a layered colour and an ellipsis mode. The setters store a
 * role, tone or fixed colour, and color() resolves them at paint time, so a change of theme needs
 * no update of stored values. paintEvent() then either draws the elided line itself or passes the
 * colour to QLabel through the widget's palette.
 */
#include "controls/corvane_label.h"

#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"

#include <QPainter>

QFont corvaneFont(CorvaneTextStyle style)
{
    switch (style) {
    case CorvaneTextStyle::Body:
        return CorvaneText::body();
    case CorvaneTextStyle::BodySemibold:
        return CorvaneText::body(QFont::DemiBold);
    case CorvaneTextStyle::Secondary:
        return CorvaneText::secondary();
    case CorvaneTextStyle::Caption:
        return CorvaneText::caption();
    case CorvaneTextStyle::CaptionSemibold:
        return CorvaneText::caption(QFont::DemiBold);
    case CorvaneTextStyle::Headline:
        return CorvaneText::headline();
    case CorvaneTextStyle::Title:
        return CorvaneText::title();
    }
    return CorvaneText::body();
}

namespace {
CorvaneRole defaultRole(CorvaneTextStyle style)
{
    return style == CorvaneTextStyle::Secondary || style == CorvaneTextStyle::Caption
               ? CorvaneRole::SecondaryLabel
               : CorvaneRole::Label;
}
} // namespace

CorvaneLabel::CorvaneLabel(const QString &text, CorvaneTextStyle style, QWidget *parent)
    : QLabel(parent)
    , _style(style)
    , _role(defaultRole(style))
{
    // Set before the text, so that QLabel never tries to detect markup in it.
    setTextFormat(Qt::PlainText);
    setFont(corvaneFont(style));
    QLabel::setText(text);
}

void CorvaneLabel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    if (hasSelectedText())
        setSelection(0, 0); // a new text drops the selection
}

void CorvaneLabel::setTextStyle(CorvaneTextStyle style)
{
    if (_style == style)
        return;
    // Must be worked out before _style changes. An untouched Body label turned into Caption moves
    // from Label to SecondaryLabel, while a tone, a fixed colour or another role is kept.
    const bool defaultColour = !_tone && !_color && _role == defaultRole(_style);
    _style = style;
    if (defaultColour)
        _role = defaultRole(style);
    setFont(corvaneFont(style));
    update();
}

void CorvaneLabel::setRole(CorvaneRole role)
{
    _role = role;
    _tone.reset();
    _color.reset();
    update();
}

void CorvaneLabel::setTone(CorvaneTone tone)
{
    _tone = tone;
    _color.reset();
    update();
}

void CorvaneLabel::setColor(const QColor &color)
{
    _color = color;
    update();
}

void CorvaneLabel::setElide(bool elide)
{
    if (_elide == elide)
        return;
    _elide = elide;
    // Eliding switches wrapping off; turning it off again does not bring wrapping back.
    setWordWrap(!elide && wordWrap());
    updateGeometry();
    update();
}

QColor CorvaneLabel::color() const
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    // The fixed colour comes first, then the tone, then the role, which is why setRole() and
    // setTone() clear what would outrank them.
    if (_color)
        return *_color;
    if (_tone)
        return p.tone(*_tone);
    return p.role(_role);
}

QSize CorvaneLabel::sizeHint() const
{
    QSize s = QLabel::sizeHint();
    // An unwrapped label is at least one text line plus margins high, even when empty.
    if (!wordWrap())
        s.setHeight(qMax(s.height(), CorvaneText::lineHeight(font()) + contentsMargins().top()
                                         + contentsMargins().bottom()));
    return s;
}

QSize CorvaneLabel::minimumSizeHint() const
{
    QSize s = QLabel::minimumSizeHint();
    // Lets a layout shrink the label to about three ellipses wide; otherwise the full text would
    // set the minimum.
    if (_elide)
        s.setWidth(qMin(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3));
    return s;
}

void CorvaneLabel::paintEvent(QPaintEvent *event)
{
    const QColor c = isEnabled() ? color() : CorvaneTheme::of(this).tertiaryLabel;
    if (_elide) {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(c);
        const QRect r = contentsRect();
        painter.drawText(r, int(alignment()) | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
        return;
    }
    // setPalette() requests another paint, so it is called only when the colour differs; on the
    // next pass they match and the repainting stops.
    if (palette().color(QPalette::WindowText) != c) {
        // QLabel paints with its palette; keep it in step with the appearance before painting.
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::Text, c);
        pal.setColor(QPalette::Highlight, withOpacity(CorvaneTheme::of(this).accent, 0.35));
        pal.setColor(QPalette::HighlightedText, CorvaneTheme::of(this).label);
        setPalette(pal);
    }
    QLabel::paintEvent(event);
}
