/*
 * Each take() moves a row from last pass's map to this pass's or makes a new one, and finish()
 * disposes of the leftovers and swaps the new containers in. The lookups read finished passes
 * only, so a row taken since the last finish() is not found yet. A pass that takes rows must
 * therefore end with finish().
 */
#include "ui/common/keyed_rows.h"

#include <QBoxLayout>

namespace corvane::ui {

KeyedRowList::KeyedRowList(QBoxLayout *layout, int first)
    : _layout(layout)
    , _first(first)
{}

KeyedRowList::KeyedRowList(QWidget *) {}

KeyedRowList::~KeyedRowList() = default; // the rows belong to the layout's widget

QWidget *KeyedRowList::take(const QString &key, const std::function<QWidget *()> &make)
{
    // The first item of key "a" gets {a, 0}, the second {a, 1}; finish() clears the counts, so
    // numbering restarts each pass.
    const Slot slot{key, _occurrences[key]++};
    QWidget *row = _rows.take(slot);
    if (!row) {
        QWidget *parent = _layout ? _layout->parentWidget() : nullptr;
        if (!_hidden && parent && parent->isVisible()) {
            _hidden = parent;
            parent->hide();
        }
        row = make();
    }
    if (_layout) {
        const int index = _first + int(_takenOrder.size());
        // A row already at its index is left in the layout, so an unchanged list moves nothing.
        if (_layout->indexOf(row) != index) {
            _layout->removeWidget(row);
            _layout->insertWidget(index, row);
        }
        row->show();
    }
    _taken.insert(slot, row);
    _takenOrder.append(row);
    return row;
}

void KeyedRowList::finish()
{
    for (QWidget *row : std::as_const(_rows))
        dispose(row);
    _rows = std::exchange(_taken, {});
    _order = std::exchange(_takenOrder, {});
    _occurrences.clear();
    if (_hidden)
        std::exchange(_hidden, nullptr)->show();
}

void KeyedRowList::clear()
{
    // Rows of an unfinished pass go first; finish() then finds nothing taken, disposes of the rest
    // and leaves the list empty.
    for (QWidget *row : std::as_const(_taken))
        dispose(row);
    _taken.clear();
    _takenOrder.clear();
    finish();
}

QWidget *KeyedRowList::row(const QString &key) const
{
    return _rows.value(Slot{key, 0});
}

QList<QWidget *> KeyedRowList::rowsOf(const QString &key) const
{
    QList<QWidget *> rows;
    for (int occurrence = 0;; ++occurrence) {
        QWidget *row = _rows.value(Slot{key, occurrence});
        if (!row)
            return rows;
        rows.append(row);
    }
}

void KeyedRowList::dispose(QWidget *row)
{
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
}

} // namespace corvane::ui
