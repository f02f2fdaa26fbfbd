/*
 * Draws a pressable text box in two kinds, a checkable one-of-many choice and a prompt that may
 * wrap, both described by a table of colours and metrics. Sizing and painting share one line
 * breaker, lines(), so the height a layout reserves matches the lines that are painted at that
 * width. Its last result is cached by text and inner width but not by font, so a font change has
 * to invalidate it.
 */
#include "controls/corvane_chip.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace corvane;

namespace {

using P = CorvanePalette;

// One row per CorvaneChipKind, in its order.
constexpr CorvaneChipLook kLooks[] = {
    // Topic: caption text on the panel fill; the checked chip in the accent.
    {kTopicChipRadius, kTopicChipPadX, kTopicChipPadY, true, &P::panelBackground,
     &P::secondaryLabel, &P::accent, &P::separator, &P::accent, kTopicChipMaxWidth, 1},
    // Starter: a prompt in the accent, wrapping.
    {kStarterChipRadius, kStarterChipPadX, kStarterChipPadY, false, &P::panelBackground, &P::accent,
     &P::accent, &P::separator, &P::separator, kStarterChipMaxWidth, kStarterChipMaxLines},
};
// Checks the number of rows only: Starter has index 1, so two are needed. Their order must follow
// the enum, because lookOf() indexes by it.
static_assert(std::size(kLooks) == std::size_t(CorvaneChipKind::Starter) + 1);

// The text as one paragraph, no longer than anything a chip can show.
QString shownText(const QString &text)
{
    // Caps the layout work for very long texts. The cut may fall between the two halves of a
    // surrogate pair, and the lone first half is then dropped as well.
    QString shown = text.left(kChipLaidOutChars);
    if (!shown.isEmpty() && shown.back().isHighSurrogate())
        shown.chop(1);
    // Line breaks and tabs become spaces one for one, so the length stays the same and lines() can
    // tell from the sizes alone whether the text was cut.
    for (QChar &c : shown) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return shown;
}

} // namespace

const CorvaneChipLook &CorvaneChip::lookOf(CorvaneChipKind kind)
{
    return kLooks[std::size_t(kind)];
}

CorvaneChip::CorvaneChip(const QString &text, CorvaneChipKind kind, QWidget *parent)
    : CorvaneClickable(parent)
    , _kind(kind)
{
    setText(text);
    setFont(look().caption ? CorvaneText::caption(QFont::Medium) : CorvaneText::body());
    if (kind == CorvaneChipKind::Topic) {
        // One choice among the sibling chips, as radio buttons are.
        setCheckable(true);
        // Qt applies this among auto-exclusive buttons with the same parent, so chips that form
        // one choice must share a parent widget.
        setAutoExclusive(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        // Maximum lets a layout squeeze the chip below its hint but not stretch it beyond; the
        // height then follows from the width.
        QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

QStringList CorvaneChip::lines(int width) const
{
    const CorvaneChipLook &l = look();
    // At least 1, even for a box narrower than its padding. This also means that the -1 in
    // _linesWidth can never match, which is how the cache is marked stale.
    const int textWidth = std::max(1, width - 2 * l.padX);
    const QString full = text();
    if (textWidth == _linesWidth && full == _linesText)
        return _lines;
    _linesWidth = textWidth;
    _linesText = full;
    _lines.clear();

    const QString shown = shownText(full);
    const QFontMetricsF metrics(font());
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textWidth);
        // With a limit of 3, two lines are stored as wrapped and the third takes all the remaining
        // text. With a limit of 1 the first line is already the last, so the text is cut rather
        // than wrapped.
        if (_lines.size() + 1 == l.maxLines) {
            // The last line shown takes the rest, cut where it runs out of room.
            QString rest = shown.mid(line.textStart()).trimmed();
            // The layout saw only a capped text, so the rest might fit and look complete; the
            // added mark shows that more follows.
            if (shown.size() < full.size())
                rest += QChar(0x2026);
            _lines << metrics.elidedText(rest, Qt::ElideRight, textWidth);
            break;
        }
        _lines << shown.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Keeps the result at one line or more, so an empty chip still has the height of a line.
    if (_lines.isEmpty())
        _lines << QString();
    return _lines;
}

QColor CorvaneChip::currentFill() const
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    const QColor fill = p.*look().fill;
    if (!isActive() || !(isHovered() || isDown()))
        return fill;
    // Being checked doesn't change the fill; it shows in the text and border colours.
    return sourceOver(isDown() ? p.pressedFill : p.hoverFill, fill);
}

QColor CorvaneChip::currentBorder() const
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    return isChecked() ? p.*look().checkedBorder : p.*look().border;
}

QSize CorvaneChip::sizeHint() const
{
    const CorvaneChipLook &l = look();
    // Measured as the lines are laid out, so that the text at its natural width is one line.
    QTextLayout layout(shownText(text()), font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than the text needs, so that nothing wraps and the natural width covers all of it.
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<int>::max() / 4);
    layout.endLayout();
    // Rounded up, because losing a fraction could wrap the last word: 83.2 becomes 84, and lines()
    // gets the same 84 back after taking off the padding.
    const int natural = (line.isValid() ? int(std::ceil(line.naturalTextWidth())) : 0) + 2 * l.padX;
    const int width = std::min(natural, l.maxWidth);
    return {width, heightForWidth(width)};
}

QSize CorvaneChip::minimumSizeHint() const
{
    // A one-line chip can't trade width for height, so its minimum is its full hint.
    if (!hasHeightForWidth())
        return sizeHint();
    // A wrapping chip can narrow to a few letters a line.
    const QFontMetricsF metrics(font());
    // The hint is the upper bound, so a short text doesn't get a minimum wider than its preferred
    // size.
    const int width = std::min(sizeHint().width(),
                               int(std::ceil(metrics.horizontalAdvance(QStringLiteral("MMMMMM"))))
                                   + 2 * look().padX);
    return {width, heightForWidth(width)};
}

bool CorvaneChip::hasHeightForWidth() const
{
    return look().maxLines > 1;
}

int CorvaneChip::heightForWidth(int width) const
{
    // For example, 3 lines of height 20 with a padding of 8 give 76.
    return int(lines(width).size()) * CorvaneText::lineHeight(font()) + 2 * look().padY;
}

void CorvaneChip::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    const CorvaneChipLook &l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // Limited to half the height, where the ends become full half circles.
    const qreal radius = std::min<qreal>(l.radius, box.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentFill());
    painter.drawRoundedRect(box, radius, radius);
    if (showsFocusRing())
        paintFocusRing(painter, box, radius);
    else
        strokeRoundedRect(painter, box, radius, currentBorder());

    QColor textColour = isChecked() ? p.*l.checkedText : p.*l.text;
    if (!isActive())
        textColour = withOpacity(textColour, kDisabledOpacity);
    painter.setPen(textColour);
    painter.setFont(font());
    // Drawn without mnemonics: an "&" in the text is a letter.
    const QStringList shown = lines(width());
    const int lineHeight = CorvaneText::lineHeight(font());
    const Qt::Alignment align = (l.maxLines > 1 ? Qt::AlignLeft : Qt::AlignHCenter)
                                | Qt::AlignVCenter;
    // Centres the block of lines: two lines of 20 in a box of 60 start at 10 and 30.
    qreal y = (box.height() - qreal(shown.size()) * lineHeight) / 2;
    for (const QString &line : shown) {
        painter.drawText(QRectF(l.padX, y, box.width() - 2 * l.padX, lineHeight), align, line);
        y += lineHeight;
    }
}

void CorvaneChip::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // The cache key has no font in it, so lines broken for the old font would otherwise be
        // reused.
        _linesWidth = -1;
        updateGeometry();
    }
    CorvaneClickable::changeEvent(event);
}
