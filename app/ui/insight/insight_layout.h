// The small building blocks that the figures pages and their panels share: labels with a key,
// fonts at a pixel size, columns without margins, and the choices, banners and Export action
// every figures page shows above its figures.
#pragma once

#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"

#include <QFont>
#include <QString>

class CorvaneBanner;
class CorvaneButton;
class CorvaneEmpty;
class CorvaneSpinner;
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

// What a figures page shows above its figures, each part keyed "<prefix>-…": the period
// choice ("-period") and the spinner of a load ("-loading") for the page's choice row, the
// Export action ("-export") for its header, and the banners of a failed load ("-error") and a
// failed export ("-export-error") and the text of nothing to show ("-empty").
struct InsightHeader {
    CorvaneSegmented *period = nullptr;
    CorvaneSpinner *spinner = nullptr;
    CorvaneButton *exportButton = nullptr;
    CorvaneBanner *error = nullptr;
    CorvaneBanner *exportError = nullptr;
    CorvaneEmpty *empty = nullptr;
};
InsightHeader insightHeader(const QString &prefix, const CorvaneSegmented::Segments &periods);
// The page's column in `content`, sections kInsightSectionGap apart.
QVBoxLayout *insightBody(QWidget *content);
// The header's banners and empty text, in their order under the choices.
void addInsightBanners(QVBoxLayout *body, const InsightHeader &header);

} // namespace corvane::ui
