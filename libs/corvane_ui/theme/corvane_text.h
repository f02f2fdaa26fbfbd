// The kit's text styles. Each returns a font derived from the toolkit's default UI font
// on every call; the colour of a style is named beside it and taken from the palette by the caller.
#pragma once

#include <QFont>

namespace CorvaneText {

// The toolkit's default UI font (QApplication::font(); CorvaneApp makes it Inter when installed).
QFont base();
// kBodySize, line height kLineHeight, letter spacing kBodyLetterSpacing; colour `label` (or the
// caller's).
QFont body(QFont::Weight weight = QFont::Normal);
// body in `secondaryLabel`.
QFont secondary();
// kCaptionSize; colour `secondaryLabel` unless the caller gives one.
QFont caption(QFont::Weight weight = QFont::Normal);
// kHeadlineSize, semibold, colour `label`.
QFont headline();
// kTitleSize, bold, letter spacing kTitleLetterSpacing, colour `label`.
QFont title();

// The line height of a style: its pixel size times kLineHeight, rounded.
int lineHeight(const QFont &font);

} // namespace CorvaneText
