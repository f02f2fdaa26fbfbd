/*
 * Lays items out from left to right and starts a new run when the next one does not fit. One
 * routine, arrange, does the work both for placing the items and for merely measuring the height
 * they need at a given width, so the two cannot disagree. Items that report themselves empty, such
 * as hidden widgets, take neither room nor spacing.
 */
#include "ui/common/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace corvane::ui {

FlowLayout::FlowLayout(int spacing, int runSpacing, QWidget *parent)
    : QLayout(parent)
    , _spacing(spacing)
    , _runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and takeAt passes that ownership to its caller. Deleting a
    // widget's item leaves the widget itself alone.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    // Each item may end up in a run of its own, so the widest single item sets the width, not
    // their sum.
    QSize size;
    for (const QLayoutItem *item : _items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One run: the widest the layout wants to be.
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

// Returns the full height including both margins; with apply false no item is moved.
int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // The size of an item at its preferred width, its height following that width when it wraps.
    auto sizeOf = [&area](QLayoutItem *item) {
        QSize hint = item->sizeHint();
        // A wrapping text wider than the run gets the whole run.
        if (item->hasHeightForWidth() && hint.width() > area.width())
            hint.setWidth(std::max(1, area.width()));
        if (item->hasHeightForWidth())
            hint.setHeight(item->heightForWidth(hint.width()));
        return hint;
    };
    struct Placed {
        QLayoutItem *item;
        QRect box;
    };
    // Boxes wait here until their run is complete, because a uniform layout stretches them to the
    // tallest, which is not known earlier.
    QList<Placed> run;
    auto finishRun = [&](int runHeight) {
        if (apply) {
            for (Placed &placed : run) {
                if (_uniform)
                    placed.box.setHeight(runHeight);
                placed.item->setGeometry(placed.box);
            }
        }
        run.clear();
    };
    int x = area.x();
    int y = area.y();
    int runHeight = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize size = sizeOf(item);
        // The first item of a run is placed even when it is too wide, since a new run would give
        // it no more room. QRect::right() is one less than the edge, hence the + 1: in 100 px with
        // spacing 10, two items of 45 end exactly at 100 and share a run, while 45 and 46 do not.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            finishRun(runHeight);
            x = area.x();
            y += runHeight + _runSpacing;
            runHeight = 0;
        }
        run.append({item, QRect(QPoint(x, y), size)});
        x += size.width() + _spacing;
        runHeight = std::max(runHeight, size.height());
    }
    finishRun(runHeight);
    // y began below the top margin, so taking off rect.y() leaves that margin counted in.
    return y + runHeight - rect.y() + contentsMargins().bottom();
}

} // namespace corvane::ui
