/*
 * Builds the widgets and columns that figures pages share. insightHeader() creates its parts
 * without a parent; addInsightBanners() then puts the three messages into the column from
 * insightBody(), which gives them their parent. The period choice, spinner and Export button stay
 * with the caller, who must place them too.
 */
#include "ui/insight/insight_layout.h"

#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_spinner.h"

#include <QVBoxLayout>

namespace corvane::ui {

CorvaneLabel *insightLabel(const QString &text, CorvaneTextStyle style, const QString &key)
{
    auto *label = new CorvaneLabel(text, style);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

QFont sizedFont(CorvaneTextStyle style, int pixelSize, QFont::Weight weight)
{
    // Changes a copy, so the style's own font stays as it is; the pixel size replaces any point
    // size.
    QFont font = corvaneFont(style);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QWidget *insightColumn(QVBoxLayout *&layout, int spacing)
{
    // No parent yet: the caller must place or delete the box, which owns the layout handed back.
    auto *box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

InsightHeader insightHeader(const QString &prefix, const CorvaneSegmented::Segments &periods)
{
    // A prefix of "homes" makes "homes-period". The prefix is held by reference, so the lambda
    // must not outlive this call.
    const auto key = [&prefix](const char *part) { return prefix + QLatin1String(part); };
    InsightHeader header;
    header.period = new CorvaneSegmented(periods);
    header.period->setObjectName(key("-period"));
    header.period->setAccessibleName(QStringLiteral("Period"));
    header.spinner = new CorvaneSpinner(kInsightSpinnerRadius);
    header.spinner->setObjectName(key("-loading"));
    header.spinner->setAccessibleName(QStringLiteral("Loading"));
    header.exportButton = new CorvaneButton(QStringLiteral("Export…"));
    header.exportButton->setObjectName(key("-export"));
    header.exportButton->setCompact(true);
    header.error = new CorvaneBanner({}, CorvaneTone::Danger);
    header.error->setObjectName(key("-error"));
    header.exportError = new CorvaneBanner({}, CorvaneTone::Danger);
    header.exportError->setObjectName(key("-export-error"));
    header.exportError->hide();
    header.empty = new CorvaneEmpty(QStringLiteral("Nothing to show yet."));
    header.empty->setObjectName(key("-empty"));
    return header;
}

QVBoxLayout *insightBody(QWidget *content)
{
    // Installs the column on `content`, which can hold only one layout, so call this once per
    // widget.
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(kInsightSectionGap);
    return body;
}

void addInsightBanners(QVBoxLayout *body, const InsightHeader &header)
{
    body->addWidget(header.error);
    body->addWidget(header.exportError);
    body->addWidget(header.empty);
}

} // namespace corvane::ui
