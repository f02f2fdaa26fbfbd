/*
 * Places items in lines from left to right and computes the height that a given width leads to.
 * Both jobs run through arrange, which measures without side effects or also moves the items, so
 * the height promised for a width fits the lines placed in it. The list owns its layout items and
 * its order is the order on screen. Items that report themselves as empty take no room in any of
 * the sizes.
 */
#include "ui/flow_layout.h"

#include <QWidget>

namespace corvane::ui {

FlowLayout::FlowLayout(int spacing, QWidget *parent)
    : QLayout(parent)
    , _spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

void FlowLayout::moveWidget(QWidget *widget, int index)
{
    const int from = indexOf(widget);
    if (from < 0 || from == index || index < 0 || index >= _items.size())
        return;
    _items.move(from, index);
    invalidate();
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // Returning null past the end is also what stops the loop in the destructor.
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The widest item sets the minimum width, because each item can have a line to itself.
    for (const QLayoutItem *item : _items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line as wide as everything; the height for a given width comes from heightForWidth.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? _spacing : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    // Items of one line share its height and sit centred in it.
    QList<QPair<QLayoutItem *, QRect>> line;
    const auto flush = [&] {
        for (auto &[item, box] : line) {
            box.moveTop(box.top() + (lineHeight - box.height()) / 2);
            if (apply)
                item->setGeometry(box);
        }
        line.clear();
    };
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        const int available = std::max(1, area.width());
        if (hint.width() > available) {
            // A wrapping text gets the whole line and the height it needs there.
            hint.setWidth(available);
            if (item->hasHeightForWidth())
                hint.setHeight(item->heightForWidth(available));
        }
        // QRect::right() is x + width - 1, hence the + 1. With width 100, spacing 10 and items 40
        // wide, the second ends at 90 and stays, while the third would end at 140 and wraps. The
        // first item of a line never wraps, which avoids blank lines.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            flush();
            x = area.x();
            y += lineHeight + _spacing;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + _spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    flush();
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace corvane::ui
