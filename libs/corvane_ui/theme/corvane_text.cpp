/*
 * Builds every text style on the application font as it stands at the moment of the call; the
 * styles differ in pixel size, weight and letter spacing, and sized() clears underline and
 * strike-out.
 */
#include "theme/corvane_text.h"

#include "theme/metrics.h"

#include <QGuiApplication>
#include <QtMath>

using namespace corvane;

namespace CorvaneText {

QFont base()
{
    return QGuiApplication::font();
}

namespace {
QFont sized(int pixelSize, QFont::Weight weight, double spacing)
{
    QFont f = base();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}
} // namespace

QFont body(QFont::Weight weight)
{
    return sized(kBodySize, weight, kBodyLetterSpacing);
}
QFont secondary()
{
    return body();
}
QFont caption(QFont::Weight weight)
{
    return sized(kCaptionSize, weight, kBodyLetterSpacing);
}
QFont headline()
{
    return sized(kHeadlineSize, QFont::DemiBold, kBodyLetterSpacing);
}
QFont title()
{
    return sized(kTitleSize, QFont::Bold, kTitleLetterSpacing);
}

int lineHeight(const QFont &font)
{
    // A font set in points reports a pixelSize() of -1, so its size is converted at 96 dpi: 12 pt
    // gives 16 px and a line height of 20.
    const int px = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96 / 72);
    return qRound(px * kLineHeight);
}

} // namespace CorvaneText
