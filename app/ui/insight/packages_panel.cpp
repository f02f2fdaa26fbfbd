/*
 * Fills the package table of the activations page, one row widget per breakdown record.
 * setActivations() is the entry: it decides whether the panel shows at all, takes a keyed row for
 * each record in the order sent, and closes the pass with finish(). Header and rows are separate
 * layouts; they line up because both let the name stretch, use no spacing and fix the number cells
 * to the same width.
 */
#include "ui/insight/packages_panel.h"

#include "controls/corvane_label.h"
#include "ui/common/text_format.h"
#include "ui/insight/activations_page.h"
#include "ui/insight/insight_layout.h"
#include "ui/insight/insight_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane::ui {

// No parent is passed to the labels; adding them to the layout makes this row their owner.
PackageRowView::PackageRowView(const QString &key, QWidget *parent)
    : QWidget(parent)
    , _name(insightLabel({}, CorvaneTextStyle::Body))
    , _active(insightLabel({}, CorvaneTextStyle::Body))
    , _added(insightLabel({}, CorvaneTextStyle::Body))
    , _removed(insightLabel({}, CorvaneTextStyle::Body))
{
    setObjectName(QStringLiteral("package-") + key);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    _name->setElide(true);
    line->addWidget(_name, 1);
    for (CorvaneLabel *cell : {_active, _added, _removed}) {
        cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cell->setFixedWidth(ActivationsPage::kNumberColumn);
        line->addWidget(cell);
    }
}

void PackageRowView::setRow(const care::ActivationBreakdownRow &row)
{
    _name->setText(text(row.label().empty() ? row.key() : row.label()));
    _active->setText(wholeNumber(row.active()));
    // An unknown count reads "n/a" in the secondary colour, which keeps it apart from a known 0.
    // Text and role are both set on each call, as the row may hold the other case from before.
    _added->setText(row.added_known() ? wholeNumber(row.added()) : QStringLiteral("n/a"));
    _added->setRole(row.added_known() ? CorvaneRole::Success : CorvaneRole::SecondaryLabel);
    _removed->setText(row.removed_known() ? wholeNumber(row.removed()) : QStringLiteral("n/a"));
    _removed->setRole(row.removed_known() ? CorvaneRole::Danger : CorvaneRole::SecondaryLabel);
}

PackagesPanel::PackagesPanel(QWidget *parent)
    : Panel(new QWidget, kPadding, parent)
    , _rowsBox(new QWidget)
    , _rows(new QVBoxLayout(_rowsBox))
{
    setObjectName(QStringLiteral("act-packages"));
    setFixedWidth(ActivationsPage::kHalfPanelWidth);
    auto *content = new QVBoxLayout(child());
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    content->addWidget(insightLabel(QStringLiteral("By package"), CorvaneTextStyle::BodySemibold));
    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(insightLabel(QStringLiteral("Package"), CorvaneTextStyle::Caption), 1);
    for (const char *title : {"Homes", "New", "Left"}) {
        auto *h = insightLabel(QString::fromUtf8(title), CorvaneTextStyle::Body);
        h->setFont(sizedFont(CorvaneTextStyle::Body, 11, QFont::Normal));
        h->setRole(CorvaneRole::SecondaryLabel);
        h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->setFixedWidth(ActivationsPage::kNumberColumn);
        header->addWidget(h);
    }
    content->addLayout(header);
    // The layout went to _rows in the initialiser list, so it is fetched back through the box; the
    // cast holds because it was created there as a QVBoxLayout.
    auto *rows = static_cast<QVBoxLayout *>(_rowsBox->layout());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    content->addWidget(_rowsBox);
}

void PackagesPanel::setActivations(const care::Activations &a)
{
    const bool shown = a.by_package_known() && !a.by_package().empty();
    setVisible(shown);
    if (shown) {
        for (const auto &row : a.by_package()) {
            const QString key = text(row.key());
            _rows.take(key, [&key] { return new PackageRowView(key); })->setRow(row);
        }
    }
    // Runs also when nothing was taken, so the rows of an earlier answer go instead of staying
    // behind in the hidden panel.
    _rows.finish();
}

} // namespace corvane::ui
