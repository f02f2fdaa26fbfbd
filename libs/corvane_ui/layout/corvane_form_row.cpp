/*
 * Puts a fixed-width label beside a field that takes the remaining width, with a caption under the
 * field. The constructor builds the whole arrangement and passes the label text on as the field's
 * accessible name.
 */
#include "layout/corvane_form_row.h"

#include "controls/corvane_label.h"
#include "theme/metrics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace corvane;

CorvaneFormRow::CorvaneFormRow(const QString &label, QWidget *field, const QString &help,
                               QWidget *parent)
    : QWidget(parent)
    , _label(new CorvaneLabel(label, CorvaneTextStyle::Secondary))
    , _field(field)
    , _help(new CorvaneLabel(help, CorvaneTextStyle::Caption))
{
    // The row's label names a field that has no name of its own (a switch, a select).
    if (field && field->accessibleName().isEmpty())
        field->setAccessibleName(label);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, kFormRowMarginY, 0, kFormRowMarginY);
    row->setSpacing(kFormLabelGap);
    _label->setObjectName(QStringLiteral("form-label"));
    _label->setFixedWidth(kFormLabelWidth);
    _label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    _label->setContentsMargins(0, kFormLabelTop, 0, 0);
    _label->setBuddy(field);
    // Top alignment keeps the label beside the first line of a tall field instead of at its
    // middle.
    row->addWidget(_label, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFormHelpGap);
    column->addWidget(field);
    _help->setObjectName(QStringLiteral("form-help"));
    _help->setWordWrap(true);
    _help->setVisible(!help.isEmpty());
    column->addWidget(_help);
    row->addLayout(column, 1);
    // Screen readers name the field (or the editor it forwards focus to) by its label.
    QWidget *named = field->focusProxy() ? field->focusProxy() : field;
    // A focus proxy is renamed even if it has a name, because that may be just a fallback:
    // CorvaneTextField names its editor after the placeholder. A field without a proxy keeps the
    // name it came with.
    if (named->accessibleName().isEmpty() || named != field)
        named->setAccessibleName(label);
}

void CorvaneFormRow::setLabel(const QString &label)
{
    _label->setText(label);
}

void CorvaneFormRow::setHelp(const QString &help)
{
    _help->setText(help);
    // A hidden widget takes no room in a layout, so an empty help text leaves no gap under the
    // field.
    _help->setVisible(!help.isEmpty());
}
