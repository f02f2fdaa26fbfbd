#include "ui/insight/insight_layout.h"

#include "controls/corvane_label.h"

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
    QFont font = corvaneFont(style);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QWidget *insightColumn(QVBoxLayout *&layout, int spacing)
{
    auto *box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

} // namespace corvane::ui
