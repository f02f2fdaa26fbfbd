// A chart (or any widget) as a PNG file, for the export menus of the figures' pages.
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace corvane::ui {

// A widget's picture at its current size, as PNG bytes; empty when it cannot be encoded (a
// widget of no size has no picture).
QByteArray pngOf(QWidget *widget);
// Saves `widget`'s picture as a PNG at `path`: the failure as a sentence (and nothing written),
// or an empty text.
QString savePng(const QString &path, QWidget *widget);

} // namespace corvane::ui
