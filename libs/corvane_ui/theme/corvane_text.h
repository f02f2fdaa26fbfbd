// The kit's text styles. Each returns a font derived from the toolkit's default UI font
// on every call; the colour of a style is named beside it and taken from the palette by the caller.
#pragma once

#include <QFont>

namespace CorvaneText {

// The toolkit's default UI font (QApplication::font(); CorvaneApp makes it Inter when installed).
QFont base();
// 13 px, line height 1.25, letter spacing -0.1; colour `label` (or the caller's).
QFont body(QFont::Weight weight = QFont::Normal);
// body in `secondaryLabel`.
QFont secondary();
// 11 px; colour `secondaryLabel` unless the caller gives one.
QFont caption(QFont::Weight weight = QFont::Normal);
// 15 px, weight 600, colour `label`.
QFont headline();
// 22 px, weight 700, letter spacing 0.2, colour `label`.
QFont title();

// The line height of a style: its pixel size times 1.25, rounded.
int lineHeight(const QFont &font);

} // namespace CorvaneText
