/*
 * Draws a sortable, selectable table of type-erased rows without a widget per row. Rows, row keys
 * and ranks sit in parallel arrays indexed by slot, and _order lists the slots in display order.
 * Column or row replacement and sort changes go through rebuild(), while single-row edits use
 * binary search to patch _order in place, which works only while _order is sorted by before().
 * Sort keys are cached per column and must stay as long as the rows. Mouse and keyboard input turn
 * a display position into a row key and emit selectRequested; painting reads the selection from
 * setSelected().
 */
#include "table/corvane_table.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_icon.h"
#include "theme/corvane_style.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace corvane;

namespace {

// Decides whether a value sorts as a number or as text. Booleans are not listed, so they sort by
// their text, "false" before "true".
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// End and Right give the same result, and values not listed fall back to left. Callers test the
// result for AlignRight and then AlignHCenter.
Qt::Alignment alignmentOf(CorvaneAlign align)
{
    switch (align) {
    case CorvaneAlign::End:
    case CorvaneAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case CorvaneAlign::Center:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

constexpr int kHeaderBlock = kTableHeaderHeight + 1; // the header and its 1 px line

// The header strip: windowBackground, then the 1 px separator line under it.
class HeaderBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CorvanePalette &p = CorvaneTheme::of(this);
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), kTableHeaderHeight), p.windowBackground);
        // The content colour goes down first, so a separator with transparency blends with it and
        // not with whatever lies behind the header.
        painter.fillRect(QRect(0, kTableHeaderHeight, width(), 1), p.contentBackground);
        painter.fillRect(QRect(0, kTableHeaderHeight, width(), 1), p.separator);
    }
};

} // namespace

// ---- sort key -------------------------------------------------------------------------------

CorvaneSortKey::CorvaneSortKey(const QVariant &value)
{
    // The value is converted once here, so comparisons during a sort cost no QVariant conversion.
    // Lower-casing makes text order ignore case; an invalid value becomes empty text and sorts
    // ahead of other text.
    _number = isNumber(value);
    if (_number)
        _value = value.toDouble();
    else
        _text = value.toString().toLower();
}

// Gives the ascending order: numbers before text, and NaN after every other number. For example 2
// < 10 < NaN < "a". before() flips the sign for a descending sort, which puts text and NaN first.
int CorvaneSortKey::compare(const CorvaneSortKey &a, const CorvaneSortKey &b)
{
    if (a._number != b._number)
        return a._number ? -1 : 1;
    if (a._number) {
        const bool aNan = std::isnan(a._value), bNan = std::isnan(b._value);
        // NaN is neither less than nor greater than anything, so without this case it would equal
        // every number and break the ordering std::sort requires.
        if (aNan || bNan)
            return aNan == bNan ? 0 : (aNan ? 1 : -1);
        return a._value < b._value ? -1 : (a._value > b._value ? 1 : 0);
    }
    // QString::compare with Qt::CaseSensitive compares UTF-16 code units; a prefix sorts first.
    const int c = QString::compare(a._text, b._text, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- header cell ----------------------------------------------------------------------------

CorvaneHeaderCell::CorvaneHeaderCell(const QString &id, const QString &title, CorvaneAlign align,
                                     CorvaneTable *table)
    : CorvaneClickable(table)
    , _columnId(id)
    , _align(align)
{
    setObjectName(QStringLiteral("col-") + id);
    setText(title);
    setAccessibleName(title);
    setFont(CorvaneText::caption(QFont::DemiBold));
    setActiveFocusPolicy(Qt::NoFocus); // the table takes focus as a whole
}

void CorvaneHeaderCell::setTitle(const QString &title, CorvaneAlign align)
{
    if (text() == title && _align == align)
        return;
    setText(title);
    setAccessibleName(title);
    _align = align;
    update();
}

// The sign carries the direction and 0 means not sorted. The description tells assistive
// technology what the chevron shows on screen.
void CorvaneHeaderCell::setSortState(int state)
{
    if (_sortState == state)
        return;
    _sortState = state;
    setAccessibleDescription(state == 0  ? QString()
                             : state > 0 ? tr("Sorted ascending")
                                         : tr("Sorted descending"));
    update();
}

QSize CorvaneHeaderCell::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2 * kTableCellPadX, kTableHeaderHeight};
}

// Text and chevron are placed as one block, so the alignment counts both. With 100 px of content,
// text 60 px wide and 16 px for the chevron, textWidth is 61 and total 77, so a right-aligned
// block starts 23 px in.
void CorvaneHeaderCell::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect content = rect().adjusted(kTableCellPadX, 0, -kTableCellPadX, 0);
    const int chevron = _sortState != 0 ? kTableChevronSize + kTableChevronGap : 0;
    const int room = qMax(0, content.width() - chevron);
    const int textWidth = qMin(fontMetrics().horizontalAdvance(text()) + 1, room);
    const int total = textWidth + chevron;
    int x = content.left();
    const Qt::Alignment a = alignmentOf(_align);
    // QRect::right() is the last pixel inside the rectangle, so the edge lies one further.
    if (a & Qt::AlignRight)
        x = content.right() + 1 - total;
    else if (a & Qt::AlignHCenter)
        x = content.left() + (content.width() - total) / 2;
    painter.setFont(font());
    painter.setPen(p.secondaryLabel);
    painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, room));
    if (_sortState != 0) {
        const QRectF box(x + textWidth + kTableChevronGap, (height() - kTableChevronSize) / 2.0,
                         kTableChevronSize, kTableChevronSize);
        paintCorvaneSymbol(painter,
                           _sortState > 0 ? CorvaneSymbol::ChevronUp : CorvaneSymbol::ChevronDown,
                           box, p.secondaryLabel);
    }
}

// ---- table -----------------------------------------------------------------------------------

CorvaneTable::CorvaneTable(const QString &initialSortColumn, bool initialAscending, QWidget *parent)
    : QAbstractScrollArea(parent)
    , _sortColumn(initialSortColumn)
    , _ascending(initialAscending)
    , _header(new HeaderBar(this))
{
    CorvaneTheme::instance(); // installs the kit's accessibility roles
    setObjectName(QStringLiteral("corvane-table"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Reserves the strip above the viewport for the header, which is a child of the table itself
    // and so does not scroll with the rows.
    setViewportMargins(0, kHeaderBlock, 0, 0);
    // Without tracking, move events would arrive only while a button is held and hover would not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFont(CorvaneText::body());
    _header->setObjectName(QStringLiteral("table-header"));
    CorvaneStyle::polishScrollBars(this);
    verticalScrollBar()->setSingleStep(kTableRowHeight);
}

CorvaneTable::~CorvaneTable() = default;

void CorvaneTable::setErasedColumns(QList<Column> columns)
{
    _columns = std::move(columns);
    // _sortKeys may still point into this cache until rebuild() sets it again, so nothing may
    // compare rows before then.
    _keyCache.clear();
    // Header cells are reused by column id.
    QList<CorvaneHeaderCell *> next;
    for (const Column &c : std::as_const(_columns)) {
        CorvaneHeaderCell *cell = headerCell(c.id);
        if (!cell) {
            cell = new CorvaneHeaderCell(c.id, c.title, c.align, this);
            // setParent() hides a widget, hence the show() below. The click handler captures its
            // own copy of the id, and a reused cell keeps the connection made here.
            cell->setParent(_header);
            const QString id = c.id;
            connect(cell, &QAbstractButton::clicked, this, [this, id] { sortBy(id); });
            cell->show();
        }
        cell->setTitle(c.title, c.align);
        next.append(cell);
    }
    // Cells whose column is gone are deleted later rather than now, because this may run while one
    // of them is still handling its click.
    for (CorvaneHeaderCell *old : std::as_const(_headerCells))
        if (!next.contains(old))
            old->deleteLater();
    _headerCells = next;
    layoutColumns();
    rebuild();
}

// The three lists must have equal length, since one slot number indexes them all. If a key is
// repeated, _indexOfKey points to its last slot.
void CorvaneTable::setErasedRows(std::vector<std::any> rows, QStringList keys,
                                 std::vector<qint64> ranks)
{
    _rows = std::move(rows);
    _keys = std::move(keys);
    _ranks = std::move(ranks);
    _keyCache.clear();
    _indexOfKey.clear();
    _indexOfKey.reserve(_keys.size());
    for (int i = 0; i < int(_keys.size()); ++i)
        _indexOfKey.insert(_keys.at(i), i);
    rebuild();
}

// Finds where a slot stands in _order. It compares the row's current sort key, rank and row key,
// so call it before changing any of them. The linear search covers an order that the binary search
// cannot rely on.
std::vector<int>::iterator CorvaneTable::placeOf(int index)
{
    const auto less = [this](int a, int b) { return before(a, b); };
    const auto at = std::lower_bound(_order.begin(), _order.end(), index, less);
    if (at != _order.end() && *at == index)
        return at;
    return std::find(_order.begin(), _order.end(), index); // a row key the caller repeated
}

// A key already present is refused and nothing changes. Otherwise the row goes into a new last
// slot and only its place in _order has to be found.
bool CorvaneTable::addErasedRow(const QString &key, std::any row, qint64 rank)
{
    if (_indexOfKey.contains(key))
        return false;
    const int index = int(_rows.size());
    _rows.push_back(std::move(row));
    _keys.append(key);
    _ranks.push_back(rank);
    _indexOfKey.insert(key, index);
    // Each cached column gets the new row's key, not just the sorted one; this must precede the
    // search below, which reads the new slot's key.
    for (auto &[id, keys] : _keyCache) {
        for (const Column &c : std::as_const(_columns))
            if (c.id == id && c.sortKey)
                keys.push_back(c.sortKey(_rows.back()));
    }
    const auto place = std::lower_bound(_order.begin(), _order.end(), index,
                                        [this](int a, int b) { return before(a, b); });
    // Inserting at position 1 shifts positions 1 and up, so a hover on 2 is dropped and one on 0
    // stays.
    if (_hover >= int(place - _order.begin()))
        _hover = -1; // the rows under the pointer moved down
    _order.insert(place, index);
    _displayIndexStale = true;
    updateScrollRange();
    viewport()->update();
    return true;
}

// Replaces the data but keeps the slot, row key and rank. The slot is out of _order while its sort
// key changes, so the second search runs over a list that is still sorted.
bool CorvaneTable::setErasedRow(const QString &key, std::any row)
{
    const auto found = _indexOfKey.constFind(key);
    if (found == _indexOfKey.cend())
        return false;
    const int index = found.value();
    // Found by its old key, placed by its new one.
    const int from = int(placeOf(index) - _order.begin());
    _order.erase(_order.begin() + from);
    _rows[size_t(index)] = std::move(row);
    for (auto &[id, keys] : _keyCache) {
        for (const Column &c : std::as_const(_columns))
            if (c.id == id && c.sortKey)
                keys[size_t(index)] = c.sortKey(_rows[size_t(index)]);
    }
    const auto place = std::lower_bound(_order.begin(), _order.end(), index,
                                        [this](int a, int b) { return before(a, b); });
    const int to = int(place - _order.begin());
    _order.insert(place, index);
    // Both positions count the list without this row, so they can be compared. Moving from 0 to 2
    // turns A B C D into B C A D: positions 0 to 2 now hold other rows and 3 is untouched.
    if (from != to) {
        _displayIndexStale = true;
        if (_hover >= std::min(from, to) && _hover <= std::max(from, to))
            _hover = -1; // the rows under the pointer moved
    }
    viewport()->update();
    return true;
}

// Keeps the slots dense by moving the last row into the gap. Removing b from slots a b c d moves d
// from slot 3 to slot 1, and the entry 3 in _order becomes 1.
bool CorvaneTable::removeRow(const QString &key)
{
    const auto found = _indexOfKey.constFind(key);
    if (found == _indexOfKey.cend())
        return false;
    const int index = found.value();
    const int position = int(placeOf(index) - _order.begin());
    _order.erase(_order.begin() + position);
    _indexOfKey.erase(found);
    // The last row takes the removed row's slot, so no other row's index changes.
    const int last = int(_rows.size()) - 1;
    if (index != last) {
        *placeOf(last) = index;
        _rows[size_t(index)] = std::move(_rows[size_t(last)]);
        _keys[index] = _keys.at(last);
        _ranks[size_t(index)] = _ranks[size_t(last)];
        for (auto &[id, keys] : _keyCache)
            keys[size_t(index)] = std::move(keys[size_t(last)]);
        // Runs after _keys is updated, so it is the moved row's key that gets the new slot.
        _indexOfKey[_keys.at(index)] = index;
    }
    _rows.pop_back();
    _keys.removeLast();
    _ranks.pop_back();
    for (auto &[id, keys] : _keyCache)
        keys.pop_back();
    _displayIndexStale = true;
    if (_hover >= position)
        _hover = -1;
    updateScrollRange();
    viewport()->update();
    return true;
}

// The keys need not belong to present rows; painting just looks each row's key up in the set.
void CorvaneTable::setSelected(const QSet<QString> &keys)
{
    if (_selected == keys)
        return;
    _selected = keys;
    viewport()->update();
}

void CorvaneTable::setEmptyText(const QString &text)
{
    if (_emptyText == text)
        return;
    _emptyText = text;
    viewport()->update();
}

int CorvaneTable::compareKeys(const QVariant &a, const QVariant &b)
{
    return CorvaneSortKey::compare(a, b);
}

// The pointer leads into _columns and is valid until the columns are replaced. Null means no
// column has the sort id, and rebuild() then orders by rank.
const CorvaneTable::Column *CorvaneTable::sortColumnDef() const
{
    for (const Column &c : std::as_const(_columns))
        if (c.id == _sortColumn)
            return &c;
    return nullptr;
}

// Whether slot a is displayed ahead of slot b. The sort and the binary searches share this one
// rule, so they agree on each row's place. With equal sort keys, rank 3 comes before rank 7
// whether the sort is ascending or descending.
bool CorvaneTable::before(int a, int b) const
{
    if (_sortKeys) {
        const int c = CorvaneSortKey::compare((*_sortKeys)[size_t(a)], (*_sortKeys)[size_t(b)]);
        if (c != 0)
            return _ascending ? c < 0 : c > 0;
    }
    // Equal keys keep the caller's order, in either direction.
    const qint64 ra = _ranks[size_t(a)], rb = _ranks[size_t(b)];
    if (ra != rb)
        return ra < rb;
    // Not by slot: a removal moves the last row into another slot.
    const int c = QString::compare(_keys.at(a), _keys.at(b));
    // The slot number decides only between rows with the same key, so that two different slots
    // never count as equal.
    return c != 0 ? c < 0 : a < b;
}

// Sorts everything afresh after the rows, the columns or the sort choice change. _sortKeys has to
// be set before std::sort, as before() reads it.
void CorvaneTable::rebuild()
{
    const int n = int(_rows.size());
    _order.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        _order[size_t(i)] = i;
    const Column *column = sortColumnDef();
    _sortKeys = nullptr;
    if (column && column->sortKey) {
        std::vector<CorvaneSortKey> &keys = _keyCache[column->id];
        // Row edits keep cached keys in step, so a matching size means they can be reused;
        // returning to a column sorted earlier calls its sortKey for no row.
        if (keys.size() != size_t(n)) {
            keys.clear();
            keys.reserve(size_t(n));
            for (int i = 0; i < n; ++i)
                keys.push_back(column->sortKey(_rows[size_t(i)]));
        }
        _sortKeys = &keys;
    }
    // std::sort is not stable, but before() leaves no ties, so the result is the same each time.
    std::sort(_order.begin(), _order.end(), [this](int a, int b) { return before(a, b); });
    _displayIndexStale = true;
    for (CorvaneHeaderCell *cell : std::as_const(_headerCells))
        cell->setSortState(column && cell->columnId() == _sortColumn ? (_ascending ? 1 : -1) : 0);
    if (_hover >= n)
        _hover = -1;
    updateScrollRange();
    viewport()->update();
}

// Returns -1 for an unknown key. If two rows share a key, the later display position wins.
int CorvaneTable::displayIndexOf(const QString &key) const
{
    // Worked out again only after the order changed, so that assistive technology asking row
    // after row pays once, not once per row.
    if (_displayIndexStale) {
        _displayIndex.clear();
        _displayIndex.reserve(int(_order.size()));
        for (int i = 0; i < int(_order.size()); ++i)
            _displayIndex.insert(_keys.at(_order[size_t(i)]), i);
        _displayIndexStale = false;
    }
    return _displayIndex.value(key, -1);
}

QStringList CorvaneTable::sortedKeys() const
{
    QStringList keys;
    keys.reserve(int(_order.size()));
    for (int i : _order)
        keys.append(_keys.at(i));
    return keys;
}

// Clicking the sorted column again flips its direction; another column starts ascending. The
// viewport's scroll position and the selection are left alone.
void CorvaneTable::sortBy(const QString &columnId)
{
    if (_sortColumn == columnId) {
        _ascending = !_ascending;
    } else {
        _sortColumn = columnId;
        _ascending = true;
    }
    rebuild();
}

// Fixed widths come off first and the rest is shared by flex. In a 500 px viewport, a fixed 100
// and flex 1 and 3 leave 400, split 100 and 300, so the edges are 0, 100, 200 and 500. If fixed
// columns fill the width, flexible ones shrink to 0 and their cells are not painted.
void CorvaneTable::layoutColumns()
{
    const qreal total = viewport()->width();
    qreal fixed = 0;
    int flex = 0;
    for (const Column &c : std::as_const(_columns)) {
        if (c.width)
            fixed += *c.width;
        else
            flex += qMax(1, c.flex);
    }
    const qreal free = qMax<qreal>(0, total - fixed);
    _columnEdges.clear();
    qreal x = 0;
    for (const Column &c : std::as_const(_columns)) {
        _columnEdges.append(x);
        x += c.width ? *c.width : (flex > 0 ? free * qMax(1, c.flex) / flex : 0);
    }
    // The closing edge gives one more edge than columns, so column i always spans edges i to i +
    // 1.
    _columnEdges.append(x);
    _header->setGeometry(0, 0, width(), kHeaderBlock);
    for (int i = 0; i < _headerCells.size() && i + 1 < _columnEdges.size(); ++i) {
        // Rounding shared edges rather than widths leaves no gaps or overlaps: three equal columns
        // in 100 px get edges 0, 33, 67 and 100. cellBox() rounds the same way, which keeps cells
        // under their headers.
        const int x0 = qRound(_columnEdges[i]), x1 = qRound(_columnEdges[i + 1]);
        _headerCells[i]->setGeometry(viewport()->geometry().left() + x0, 0, x1 - x0,
                                     kTableHeaderHeight);
    }
}

// Works in whatever coordinates the row rectangle uses, as the edges are added to its left side.
// An unknown column gives an empty rectangle, and padding wider than the column gives width 0.
QRect CorvaneTable::cellBox(int column, const QRect &row) const
{
    if (column < 0 || column + 1 >= _columnEdges.size())
        return {};
    const int x0 = qRound(_columnEdges[column]), x1 = qRound(_columnEdges[column + 1]);
    return QRect(row.left() + x0 + kTableCellPadX, row.top(), qMax(0, x1 - x0 - 2 * kTableCellPadX),
                 row.height());
}

void CorvaneTable::updateScrollRange()
{
    const int content = int(_order.size()) * kTableRowHeight;
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    // When all rows fit, the maximum is 0 and the bar hides. Shrinking the range also pulls the
    // current value back inside it.
    verticalScrollBar()->setRange(0, qMax(0, content - page));
}

int CorvaneTable::scrollOffset() const
{
    return verticalScrollBar()->value();
}

// Given in the table's coordinates, header included, and not clipped: a row scrolled out of view
// gets a rectangle outside the viewport.
QRect CorvaneTable::rowRect(int index) const
{
    const QRect vp = viewport()->geometry();
    return QRect(vp.left(), vp.top() + index * kTableRowHeight - scrollOffset(), vp.width(),
                 kTableRowHeight);
}

// Takes a point in the table's coordinates, so viewport mouse positions must be mapped first. The
// header, the scroll bar and the space below the last row give -1.
int CorvaneTable::rowAt(const QPoint &tablePos) const
{
    const QRect vp = viewport()->geometry();
    if (!vp.contains(tablePos))
        return -1;
    const int y = tablePos.y() - vp.top() + scrollOffset();
    const int index = y / kTableRowHeight;
    return index >= 0 && index < int(_order.size()) ? index : -1;
}

CorvaneHeaderCell *CorvaneTable::headerCell(const QString &columnId) const
{
    for (CorvaneHeaderCell *c : _headerCells)
        if (c->columnId() == columnId)
            return c;
    return nullptr;
}

// The row is a display position, not a slot. Positions out of range and columns without a cell
// function give an empty string.
QString CorvaneTable::cellText(int row, int column) const
{
    if (row < 0 || row >= int(_order.size()) || column < 0 || column >= _columns.size()
        || !_columns[column].cell)
        return {};
    return _columns[column].cell(_rows[_order[row]]).text;
}

QString CorvaneTable::columnTitle(int column) const
{
    return column >= 0 && column < _columns.size() ? _columns[column].title : QString();
}

// Both steps depend on the viewport's size, which also changes when the vertical scroll bar
// appears or goes.
void CorvaneTable::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutColumns();
    updateScrollRange();
}

void CorvaneTable::scrollContentsBy(int, int)
{
    // The pointer stands still while rows move beneath it and no mouse event follows, so the
    // hovered row is worked out again from the cursor.
    if (_hover >= 0) {
        const QPoint pos = mapFromGlobal(QCursor::pos());
        setHover(rowAt(pos));
    }
    viewport()->update();
}

void CorvaneTable::paintEvent(QPaintEvent *event)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, p.contentBackground);
    if (_order.empty()) {
        painter.setFont(CorvaneText::secondary());
        painter.setPen(p.secondaryLabel);
        painter.drawText(viewport()->rect().adjusted(kTableCellPadX, 0, -kTableCellPadX, 0),
                         Qt::AlignCenter | Qt::TextWordWrap, _emptyText);
        return;
    }
    // Only the rows that intersect the exposed area are drawn.
    const int offset = scrollOffset();
    // Integer division rounds down, so a row that is only partly exposed at the top is included.
    // bottom() is the last exposed pixel, so the row holding it is the last one needed.
    const int first = qMax(0, (area.top() + offset) / kTableRowHeight);
    const int last = qMin(int(_order.size()) - 1, (area.bottom() + offset) / kTableRowHeight);
    painter.setFont(font());
    for (int i = first; i <= last; ++i) {
        const QRect box(0, i * kTableRowHeight - offset, viewport()->width(), kTableRowHeight);
        paintRow(painter, i, box, p);
    }
}

// The index is a display position, used for hover and stripes; the slot behind it fetches the
// data. Striping by position keeps the bands alternating after a sort. The box is in viewport
// coordinates.
void CorvaneTable::paintRow(QPainter &painter, int index, const QRect &box,
                            const CorvanePalette &p) const
{
    const int row = _order[index];
    const bool selected = _selected.contains(_keys.at(row));
    QColor fill;
    // The first match wins: selection hides hover, and hover hides the stripe. Even plain rows
    // leave the fill invalid, so the background from paintEvent() shows through.
    if (selected && hasFocus())
        fill = p.selectionFill;
    else if (selected)
        fill = p.pressedFill;
    else if (index == _hover)
        fill = p.hoverFill;
    else if (index % 2 == 1)
        fill = withOpacity(p.hoverFill, kZebraOpacity);
    if (fill.isValid())
        painter.fillRect(box, fill);
    const QFontMetrics fm(font());
    for (int c = 0; c < _columns.size(); ++c) {
        const Column &column = _columns[c];
        if (!column.cell)
            continue;
        const QRect cell = cellBox(c, box);
        if (cell.width() <= 0)
            continue;
        const CorvaneCell content = column.cell(_rows[row]);
        const Qt::Alignment align = alignmentOf(column.align);
        if (content.paint) {
            // A custom painter may change any painter state or draw beyond its cell; the clip
            // confines it and restore() protects the cells that follow.
            painter.save();
            painter.setClipRect(cell);
            content.paint(painter, cell, p);
            painter.restore();
            continue;
        }
        if (content.badge) {
            const QSize s = CorvaneBadge::sizeFor(content.text).boundedTo(cell.size());
            int x = cell.left();
            if (align & Qt::AlignRight)
                x = cell.right() + 1 - s.width();
            else if (align & Qt::AlignHCenter)
                x = cell.left() + (cell.width() - s.width()) / 2;
            CorvaneBadge::paint(painter,
                                QRectF(x, cell.top() + (cell.height() - s.height()) / 2.0,
                                       s.width(), s.height()),
                                content.text, content.tone.value_or(CorvaneTone::Neutral));
            continue;
        }
        // A tone, when given, takes priority over the role's colour.
        QColor colour = content.tone ? p.tone(*content.tone) : p.role(content.role);
        if (content.weight != QFont::Normal) {
            QFont f = font();
            // Eliding has to measure with the heavier font, whose letters may be wider. The
            // table's font is put back afterwards, since paintEvent() sets it just once for all
            // rows.
            f.setWeight(content.weight);
            painter.setFont(f);
            painter.setPen(colour);
            painter.drawText(cell, int(align) | Qt::TextSingleLine,
                             QFontMetrics(f).elidedText(content.text, Qt::ElideRight, cell.width()));
            painter.setFont(font());
            continue;
        }
        painter.setPen(colour);
        painter.drawText(cell, int(align) | Qt::TextSingleLine,
                         fm.elidedText(content.text, Qt::ElideRight, cell.width()));
    }
}

void CorvaneTable::setHover(int index)
{
    if (_hover == index)
        return;
    _hover = index;
    viewport()->update();
}

void CorvaneTable::mouseMoveEvent(QMouseEvent *event)
{
    // The event position is relative to the viewport, which starts below the header; rowAt()
    // expects table coordinates.
    setHover(rowAt(viewport()->mapTo(this, event->position().toPoint())));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CorvaneTable::mousePressEvent(QMouseEvent *event)
{
    const int index = rowAt(viewport()->mapTo(this, event->position().toPoint()));
    if (event->button() == Qt::LeftButton && index >= 0) {
        click(index);
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

bool CorvaneTable::viewportEvent(QEvent *event)
{
    // The pointer leaves the viewport, not the table, so the event is caught here; otherwise the
    // last hovered row would stay lit.
    if (event->type() == QEvent::Leave)
        setHover(-1);
    return QAbstractScrollArea::viewportEvent(event);
}

void CorvaneTable::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // A selected row has one fill with focus and another without, so gaining or losing focus needs
    // a repaint.
    viewport()->update();
}

void CorvaneTable::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// The index must be a valid display position. The key is copied and made current before the
// signal, so a handler sees the new current row and may change the rows without affecting the key
// it receives.
void CorvaneTable::click(int index)
{
    setFocus(Qt::MouseFocusReason);
    const QString key = _keys.at(_order[index]);
    _current = key;
    emit selectRequested({key});
}

// Prefers the row last clicked or reached by keyboard. If its key is no longer among the rows, the
// first selected row in display order is used, and -1 means neither exists.
int CorvaneTable::currentIndex() const
{
    const int n = int(_order.size());
    if (_current) {
        for (int i = 0; i < n; ++i)
            if (_keys.at(_order[i]) == *_current)
                return i;
    }
    for (int i = 0; i < n; ++i)
        if (_selected.contains(_keys.at(_order[i])))
            return i;
    return -1;
}

// Moves from the current row and requests a selection, stopping at the ends. With no current row
// the index is -1, so Down goes to 0, and Up does too. Unused keys are ignored so that a parent
// widget can handle them.
void CorvaneTable::keyPressEvent(QKeyEvent *event)
{
    const int n = int(_order.size());
    if (n == 0) {
        event->ignore();
        return;
    }
    const int current = currentIndex();
    int target;
    switch (event->key()) {
    case Qt::Key_Down:
        target = qBound(0, current + 1, n - 1);
        break;
    case Qt::Key_Up:
        target = current > 0 ? current - 1 : 0;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = n - 1;
        break;
    case Qt::Key_PageDown:
        target = qBound(0, current + kTablePageStep, n - 1);
        break;
    case Qt::Key_PageUp:
        target = qBound(0, current - kTablePageStep, n - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Handled when there is a current row; it starts nothing in this system.
        if (current >= 0)
            event->accept();
        else
            event->ignore();
        return;
    default:
        event->ignore();
        return;
    }
    const QString key = _keys.at(_order[target]);
    _current = key;
    emit selectRequested({key});
    reveal(target);
    event->accept();
}

// Scrolls by the least amount that shows the whole row, and not at all if it is already in view.
// With 30 px rows, a 300 px view and offset 0, row 12 spans 360 to 390, so the offset becomes 90.
void CorvaneTable::reveal(int index)
{
    const int view = viewport()->height();
    if (view <= 0 || _order.empty())
        return; // no scroll position yet
    const int top = index * kTableRowHeight;
    const int bottom = top + kTableRowHeight;
    const int offset = scrollOffset();
    if (top < offset)
        verticalScrollBar()->setValue(top);
    else if (bottom > offset + view)
        verticalScrollBar()->setValue(bottom - view);
}
