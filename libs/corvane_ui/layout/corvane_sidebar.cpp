/*
 * Shows custom-painted rows in a scrolling list between an optional header and footer. setItems()
 * matches items to existing rows by id, and each row paints from its own copy of its item. A click
 * only emits activated(); the highlight changes through setSelectedId(). The selected id is kept
 * even when no row has it, so items and selection can be set in either order.
 */
#include "layout/corvane_sidebar.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_style.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace corvane;

CorvaneSidebarRow::CorvaneSidebarRow(const CorvaneSidebarItem &item, QWidget *parent)
    : CorvaneClickable(parent)
    , _item(item)
{
    // The name is set only here, which holds because setItems() gives a row only items with the id
    // it was built with.
    setObjectName(QStringLiteral("sidebar-") + item.id);
    setText(item.label);
    setFont(CorvaneText::body());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(item.label);
    setAccessibleDescription(item.badge); // told from the start, not only once it changes
}

void CorvaneSidebarRow::setItem(const CorvaneSidebarItem &item)
{
    if (_item == item)
        return;
    _item = item;
    setText(item.label);
    setAccessibleName(item.label);
    setAccessibleDescription(item.badge);
    // Icon and badge are drawn straight from _item, so a change to them needs an explicit repaint.
    update();
}

void CorvaneSidebarRow::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    update();
}

QSize CorvaneSidebarRow::sizeHint() const
{
    // The taller of text line and icon sets the content height. The padding lies inside the
    // highlighted box and the margin outside it, where paintEvent() trims the same amount.
    const int content = qMax(CorvaneText::lineHeight(font()), kSidebarIconSize);
    return {kSidebarMinWidth, content + 2 * kSidebarRowPadY + 2 * kSidebarRowMarginY};
}

void CorvaneSidebarRow::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0, kSidebarRowMarginY, 0, -kSidebarRowMarginY);
    QColor iconColour = p.accent, labelColour = p.label, badgeColour = p.secondaryLabel;
    // Selection wins over hover. Icon, label and badge all switch to onAccent, since the icon's
    // usual accent colour would vanish on the accent fill.
    if (_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.accent);
        painter.drawRoundedRect(box, kSidebarRowRadius, kSidebarRowRadius);
        iconColour = labelColour = badgeColour = p.onAccent;
    } else if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.hoverFill);
        painter.drawRoundedRect(box, kSidebarRowRadius, kSidebarRowRadius);
    }
    if (showsFocusRing())
        strokeRoundedRect(painter, box, kSidebarRowRadius, _selected ? p.onAccent : p.accent,
                          kFocusRingWidth);

    qreal x = box.left() + kSidebarRowPadX;
    paintCorvaneSymbol(painter, _item.icon,
                       QRectF(x, box.center().y() - kSidebarIconSize / 2.0, kSidebarIconSize,
                              kSidebarIconSize),
                       iconColour);
    x += kSidebarIconSize + kSidebarIconGap;
    qreal right = box.right() - kSidebarRowPadX;
    if (!_item.badge.isEmpty()) {
        const QFont caption = CorvaneText::caption();
        const int w = QFontMetrics(caption).horizontalAdvance(_item.badge);
        painter.setFont(caption);
        painter.setPen(badgeColour);
        painter.drawText(QRectF(right - w, box.top(), w + 1, box.height()),
                         Qt::AlignRight | Qt::AlignVCenter, _item.badge);
        // The label has to end before the badge: with right at 200 and a badge 18 wide, it stops
        // at 182 less the gap.
        right -= w + kSidebarIconGap;
    }
    painter.setFont(font());
    painter.setPen(labelColour);
    // In a very narrow row right can fall left of x, so the width is held at 0 or more.
    const QRectF labelBox(x, box.top(), qMax<qreal>(0, right - x), box.height());
    painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(_item.label, Qt::ElideRight, int(labelBox.width())));
}

CorvaneSidebar::CorvaneSidebar(QWidget *parent)
    : QWidget(parent)
    , _column(new QVBoxLayout(this))
    , _scroll(new QScrollArea(this))
{
    CorvaneTheme::instance(); // installs the kit's accessibility roles
    setObjectName(QStringLiteral("corvane-sidebar"));
    setFont(CorvaneText::body());
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    auto *listWidget = new QWidget;
    _list = new QVBoxLayout(listWidget);
    _list->setContentsMargins(kSidebarListMarginX, 0, kSidebarListMarginX, 0);
    _list->setSpacing(0);
    // This stretch must stay last. setItems() inserts rows from index 0, ahead of it, so spare
    // height collects below them.
    _list->addStretch(1);
    _scroll->setWidget(listWidget);
    // The list follows the viewport's width, so long labels are elided rather than scrolled
    // sideways.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    CorvaneStyle::polishScrollBars(_scroll);
    listWidget->setAutoFillBackground(false); // after setWidget(), which turns it on
    _column->addWidget(_scroll, 1);
}

void CorvaneSidebar::setItems(const QList<CorvaneSidebarItem> &items)
{
    // Reuse rows by id so that focus and hover survive; create or delete only the difference.
    QList<CorvaneSidebarRow *> next;
    for (const auto &item : items) {
        // Looks in _rows, which holds the previous rows until the end of this method. Ids are
        // expected to be unique within items.
        CorvaneSidebarRow *row = this->row(item.id);
        if (!row) {
            row = new CorvaneSidebarRow(item);
            // The lambda needs its own copy, because item refers into the caller's list, which may
            // be gone by the time of a click.
            const QString id = item.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { emit activated(id); });
        }
        // A new row already holds this item and returns at once; a reused row takes over whatever
        // changed.
        row->setItem(item);
        row->setSelected(item.id == _selectedId);
        next.append(row);
    }
    // Deletion is deferred so that a row whose click led here through activated() outlives its own
    // signal. Until then, dropped rows sit after the current ones in the layout.
    for (CorvaneSidebarRow *old : std::as_const(_rows))
        if (!next.contains(old))
            old->deleteLater();
    // Taking the rows out and inserting them again gives the layout the order of items.
    // removeWidget() leaves parent and visibility alone, so a reused row keeps its focus.
    for (CorvaneSidebarRow *row : std::as_const(next))
        _list->removeWidget(row);
    for (int i = 0; i < next.size(); ++i)
        _list->insertWidget(i, next[i]);
    // Tab order starts out as creation order, which differs from the shown order once rows are
    // reused or moved, so it is chained again.
    for (int i = 1; i < next.size(); ++i)
        setTabOrder(next[i - 1], next[i]);
    _rows = next;
}

CorvaneSidebarRow *CorvaneSidebar::row(const QString &id) const
{
    for (CorvaneSidebarRow *r : _rows)
        if (r->item().id == id)
            return r;
    return nullptr;
}

void CorvaneSidebar::setSelectedId(const QString &id)
{
    if (_selectedId == id)
        return;
    _selectedId = id;
    // setSelected() ignores an unchanged state, so only rows that gain or lose the selection
    // repaint.
    for (CorvaneSidebarRow *r : std::as_const(_rows))
        r->setSelected(r->item().id == id);
}

void CorvaneSidebar::setHeader(QWidget *header)
{
    if (_header == header)
        return;
    // The QPointer reads as null if the header was deleted elsewhere, so there is no second
    // delete.
    delete _header;
    _header = header;
    if (header)
        _column->insertWidget(0, header);
}

void CorvaneSidebar::setFooter(QWidget *footer)
{
    if (_footer == footer)
        return;
    delete _footer;
    _footer = footer;
    // The header goes to index 0 and the footer to the end, so the scroll area stays between them
    // whichever is set first.
    if (footer)
        _column->addWidget(footer);
}

void CorvaneSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CorvaneTheme::of(this).sidebar);
}
