// The table. Columns with sort keys, a header whose labels sort, rows of a fixed kTableRowHeight
// painted only when visible (no widget per row), single selection owned by the caller, hover and
// zebra shading, and keyboard movement. setRows()/setSelected() never emit; selectRequested(keys)
// reports a click or a keyboard move with a set holding exactly one key. Rows with equal sort keys
// keep the caller's order (their rank), so rows never jump between rebuilds. addRow()/setRow()/
// removeRow() change one row (a live update of a long list) without touching the others: the row
// is found and placed by binary search in the display order, in time independent of the row count
// but for moving the order's indices up or down by one.
#pragma once

#include "controls/corvane_clickable.h"
#include "theme/corvane_palette.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QSet>
#include <QVariant>
#include <any>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>

class QPainter;

// What a cell shows: a text (body style, one line, cut with an ellipsis) in a role or tone colour,
// or a badge, or the caller's own painting.
struct CorvaneCell {
    QString text;
    CorvaneRole role = CorvaneRole::Label;
    std::optional<CorvaneTone> tone;
    bool badge = false; // a CorvaneBadge in `tone` (neutral when none)
    QFont::Weight weight = QFont::Normal;
    std::function<void(QPainter &, const QRectF &, const CorvanePalette &)> paint;

    CorvaneCell() = default;
    CorvaneCell(const QString &t)
        : text(t)
    {} // NOLINT: a plain text is the common cell
    CorvaneCell(const char *t)
        : text(QString::fromUtf8(t))
    {}
};

enum class CorvaneAlign { Start, Center, End, Left, Right };

// A sort key as the table compares it: a number (NaN after every other number), or a text
// compared by its lower-cased UTF-16 code units (a prefix first). Numbers sort before texts:
// mixing kinds as texts would make 9 < 10 == "10" < "9". No key sorts as an empty text.
class CorvaneSortKey {
public:
    CorvaneSortKey() = default;
    template<typename N>
    requires std::is_arithmetic_v<N> CorvaneSortKey(N number) // NOLINT: a number is a key
        : _number(true)
        , _value(double(number))
    {}
    CorvaneSortKey(const QString &text) // NOLINT: so is a text
        : _text(text.toLower())
    {}
    // A number variant as that number, anything else by its text form.
    CorvaneSortKey(const QVariant &value); // NOLINT

    // -1, 0 or 1: a strict weak order, as sorting needs.
    static int compare(const CorvaneSortKey &a, const CorvaneSortKey &b);

private:
    bool _number = false;
    double _value = 0;
    QString _text;
};

template<class R>
struct CorvaneColumn {
    QString id; // header cell key "col-" + id
    QString title;
    std::function<CorvaneCell(const R &)> cell;
    std::function<CorvaneSortKey(const R &)> sortKey;
    std::optional<qreal> width; // fixed width; none shares the free width
    int flex = 1;
    CorvaneAlign align = CorvaneAlign::Start;
};

class CorvaneTable;

// One header cell (key "col-<id>"): sorts on click.
class CorvaneHeaderCell : public CorvaneClickable {
    Q_OBJECT
public:
    CorvaneHeaderCell(const QString &id, const QString &title, CorvaneAlign align,
                      CorvaneTable *table);
    QString columnId() const { return _columnId; }
    void setTitle(const QString &title, CorvaneAlign align);
    // 0 no chevron, 1 ascending, -1 descending.
    void setSortState(int state);
    int sortState() const { return _sortState; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _columnId;
    CorvaneAlign _align;
    int _sortState = 0;
};

class CorvaneTable : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CorvaneTable(const QString &initialSortColumn = {}, bool initialAscending = false,
                          QWidget *parent = nullptr);
    ~CorvaneTable() override;

    template<class R>
    void setColumns(const QList<CorvaneColumn<R>> &columns)
    {
        QList<Column> erased;
        for (const auto &c : columns) {
            Column e{c.id, c.title, {}, {}, c.width, c.flex, c.align};
            if (c.cell)
                e.cell = [f = c.cell](const std::any &row) { return f(*std::any_cast<R>(&row)); };
            if (c.sortKey)
                e.sortKey = [f = c.sortKey](const std::any &row) {
                    return f(*std::any_cast<R>(&row));
                };
            erased.append(std::move(e));
        }
        setErasedColumns(std::move(erased));
    }

    // The rows in the caller's order and their stable keys ("row-" + key names a row). Rows of
    // equal sort keys keep the order of their ranks: `ranks` (one per row, ascending in the
    // caller's order), or when none their places in `rows`.
    template<class R>
    void setRows(const QList<R> &rows, const std::function<QString(const R &)> &rowKey,
                 std::vector<qint64> ranks = {})
    {
        std::vector<std::any> erased;
        QStringList keys;
        erased.reserve(size_t(rows.size()));
        keys.reserve(rows.size());
        for (const R &r : rows) {
            keys.append(rowKey(r));
            erased.emplace_back(r);
        }
        if (ranks.size() != erased.size()) {
            ranks.resize(erased.size());
            for (size_t i = 0; i < ranks.size(); ++i)
                ranks[i] = qint64(i);
        }
        setErasedRows(std::move(erased), std::move(keys), std::move(ranks));
    }

    // Adds a row at its sorted place, ranked among rows of an equal sort key by `rank` (the ranks
    // setRows gave, or others of the same scale). False (and nothing changes) when a row has the
    // key already.
    template<class R>
    bool addRow(const QString &key, const R &row, qint64 rank)
    {
        return addErasedRow(key, std::any(row), rank);
    }
    // Replaces the row with this key by `row` and moves it to its sorted place; the others keep
    // theirs. Returns false (and changes nothing) when no row has the key.
    template<class R>
    bool setRow(const QString &key, const R &row)
    {
        return setErasedRow(key, std::any(row));
    }
    // Removes the row with this key; false when there is none.
    bool removeRow(const QString &key);
    bool hasRow(const QString &key) const { return _indexOfKey.contains(key); }

    void setSelected(const QSet<QString> &keys);
    void setEmptyText(const QString &text);
    QSet<QString> selected() const { return _selected; }
    QString emptyText() const { return _emptyText; }

    // The comparison of two sort keys: numbers as numbers, before anything else, which compares
    // by its lower-cased text form, code unit by code unit. Negative, zero or positive.
    static int compareKeys(const QVariant &a, const QVariant &b);

    // View state, for tests and the screens' keys.
    QString sortColumn() const { return _sortColumn; }
    bool ascending() const { return _ascending; }
    std::optional<QString> currentKey() const { return _current; }
    QStringList sortedKeys() const;                                   // the keys in display order
    QString keyAt(int row) const { return _keys.at(_order.at(row)); } // row in display order
    int displayIndexOf(const QString &key) const;                     // -1 when no row has the key
    // A row's stable name: "row-" and its key.
    static QString rowName(const QString &key) { return QStringLiteral("row-") + key; }
    int rowCount() const { return int(_order.size()); }
    int hoveredRow() const { return _hover; } // index in display order, -1 none
    int scrollOffset() const;
    // A row's box in the table's own coordinates (may lie outside the visible part).
    QRect rowRect(int index) const;
    int rowAt(const QPoint &tablePos) const; // -1 when no row is there
    CorvaneHeaderCell *headerCell(const QString &columnId) const;
    QRect cellBox(int column, const QRect &row) const; // the content box of a cell

    void sortBy(const QString &columnId); // what a header click does
    // The text of a cell as drawn, for tests and accessibility.
    QString cellText(int row, int column) const;
    int columnCount() const { return int(_columns.size()); }
    QString columnTitle(int column) const;

signals:
    void selectRequested(const QSet<QString> &keys);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Column {
        QString id;
        QString title;
        std::function<CorvaneCell(const std::any &)> cell;
        std::function<CorvaneSortKey(const std::any &)> sortKey;
        std::optional<qreal> width;
        int flex;
        CorvaneAlign align;
    };
    void setErasedColumns(QList<Column> columns);
    void setErasedRows(std::vector<std::any> rows, QStringList keys, std::vector<qint64> ranks);
    bool addErasedRow(const QString &key, std::any row, qint64 rank);
    bool setErasedRow(const QString &key, std::any row);
    // Where row `index` stands in _order, by binary search (the order is sorted).
    std::vector<int>::iterator placeOf(int index);
    const Column *sortColumnDef() const;
    bool before(int a, int b) const; // display order of two row indices
    void rebuild();                  // sorts, updates header, scroll range and repaints
    void layoutColumns();
    void updateScrollRange();
    void click(int index);
    void reveal(int index);
    void paintRow(QPainter &painter, int index, const QRect &box, const CorvanePalette &p) const;
    int currentIndex() const;
    void setHover(int index);

    QList<Column> _columns;
    // The rows in no particular order (a removed row's place takes the last row); _order says
    // how they show.
    std::vector<std::any> _rows;
    QStringList _keys;
    std::vector<qint64> _ranks;                // the caller's order among equal sort keys
    std::vector<int> _order;                   // display order: indices into _rows
    mutable QHash<QString, int> _displayIndex; // key to its place in _order
    mutable bool _displayIndexStale = true;
    // The sort keys of every row, by column id, kept until the rows or columns change: a click
    // that only flips the direction, or returns to a column sorted before, sorts without them.
    std::map<QString, std::vector<CorvaneSortKey>> _keyCache;
    const std::vector<CorvaneSortKey> *_sortKeys = nullptr; // the sort column's (none: ranks)
    QHash<QString, int> _indexOfKey;                        // row key -> index into _rows
    QSet<QString> _selected;
    QString _emptyText;
    QString _sortColumn;
    bool _ascending;
    std::optional<QString> _current;
    int _hover = -1;
    QList<qreal> _columnEdges; // left edge of each column, then the right end
    QWidget *_header;
    QList<CorvaneHeaderCell *> _headerCells;
};
