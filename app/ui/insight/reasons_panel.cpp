/*
 * Shows the reasons as rows of name, bar and count, each measured against the sum of all reasons
 * in the same answer. setActivations() settles which note shows, adds up the counts, and only then
 * hands each row its record with the finished total. The row passes the fraction on to ShareBar,
 * which paints itself.
 */
#include "ui/insight/reasons_panel.h"

#include "controls/corvane_label.h"
#include "theme/corvane_theme.h"
#include "ui/common/text_format.h"
#include "ui/insight/activations_page.h"
#include "ui/insight/insight_layout.h"
#include "ui/insight/insight_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane::ui {

// A bar whose filled part is a fraction of its width.
class ShareBar : public QWidget {
public:
    ShareBar() { setFixedHeight(8); }
    void setFraction(double fraction)
    {
        if (fraction == _fraction)
            return;
        _fraction = fraction;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // There is no track behind the filled part, so a reason with no share leaves its place
        // blank.
        if (_fraction <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(CorvaneTheme::of(this).danger, 0.75));
        // The fraction is applied to the width at paint time, so a resize needs no new value: 0.25
        // of 200 px fills 50 px.
        p.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 2, 2);
    }

private:
    double _fraction = 0;
};

ReasonRowView::ReasonRowView(const QString &key, QWidget *parent)
    : QWidget(parent)
    , _name(insightLabel({}, CorvaneTextStyle::Body))
    , _bar(new ShareBar)
    , _count(insightLabel({}, CorvaneTextStyle::Body))
{
    setObjectName(QStringLiteral("reason-") + key);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    _name->setElide(true);
    // Name and bar divide what the fixed count column leaves at 5 to 6: of 220 px the name gets
    // about 100 and the bar 120.
    line->addWidget(_name, 5);
    line->addWidget(_bar, 6, Qt::AlignVCenter);
    _count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _count->setFixedWidth(ActivationsPage::kNumberColumn);
    line->addWidget(_count);
}

void ReasonRowView::setRow(const care::RemovalReasonRow &row, qint64 total)
{
    _name->setText(text(row.label()));
    _bar->setFraction(reasonFraction(row.count(), total));
    _count->setText(reasonShare(row.count(), total));
}

ReasonsPanel::ReasonsPanel(QWidget *parent)
    : Panel(new QWidget, kPadding, parent)
    , _unknown(insightLabel(QStringLiteral("The reasons are not recorded, so none are shown."),
                            CorvaneTextStyle::Secondary, QStringLiteral("act-reasons-unknown")))
    , _none(insightLabel(QStringLiteral("No homes left in this period."),
                         CorvaneTextStyle::Secondary))
    , _rowsBox(new QWidget)
    , _rows(new QVBoxLayout(_rowsBox))
{
    setObjectName(QStringLiteral("act-reasons"));
    setFixedWidth(ActivationsPage::kHalfPanelWidth);
    auto *content = new QVBoxLayout(child());
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    content->addWidget(
        insightLabel(QStringLiteral("Why homes left"), CorvaneTextStyle::BodySemibold));
    content->addWidget(_unknown);
    content->addWidget(_none);
    auto *rows = static_cast<QVBoxLayout *>(_rowsBox->layout());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    content->addWidget(_rowsBox);
    content->addStretch(1);
}

void ReasonsPanel::setActivations(const care::Activations &a)
{
    const bool known = a.reasons_known();
    // The notes exclude each other: unknown reasons show the first, a known but empty list the
    // second, known rows neither.
    _unknown->setVisible(!known);
    _none->setVisible(known && a.removal_reasons().empty());
    qint64 total = 0;
    // The total has to be complete before the first row is set: counts of 12 and 24 make 36, so
    // the first bar fills a third.
    for (const auto &row : a.removal_reasons())
        total += row.count();
    if (known) {
        for (const auto &row : a.removal_reasons()) {
            const QString key = text(row.key());
            _rows.take(key, [&key] { return new ReasonRowView(key); })->setRow(row, total);
        }
    }
    // With unknown reasons no row was taken, so this clears the ones shown before.
    _rows.finish();
}

} // namespace corvane::ui
