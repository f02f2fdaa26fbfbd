// The small building blocks that the figures pages and their panels share: labels with a key,
// fonts at a pixel size, columns without margins.
#pragma once

#include "controls/corvane_label.h"

#include <QFont>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace corvane::ui {

// The small spinners beside a choice or inside a panel.
constexpr int kInsightSpinnerRadius = 9;
// Between the sections of a page, and between the cards and half-width panels of a run.
constexpr int kInsightSectionGap = 16;
constexpr int kInsightCardGap = 12;

// A label in `style`, keyed `key` when one is given.
CorvaneLabel *insightLabel(const QString &text, CorvaneTextStyle style, const QString &key = {});
// The font of `style` at `pixelSize` and `weight`.
QFont sizedFont(CorvaneTextStyle style, int pixelSize, QFont::Weight weight);
// A widget holding a column without margins; `layout` is set to the column.
QWidget *insightColumn(QVBoxLayout *&layout, int spacing);

} // namespace corvane::ui
