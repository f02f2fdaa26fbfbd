// Rows of a list kept by key across rebuilds, so that focus, hover and keys survive and only the
// difference is made or deleted.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QBoxLayout;

namespace corvane::ui {

// One pass per rebuild: take() the row of every item in order, then finish(). A row made for a
// key last time is reused; items that share a key (or have none) each get a row of their own,
// matched to last time's rows by their order among the items of that key, so every item shows
// once and no row is left behind. finish() disposes of the rows no item took (hidden, taken out
// of the tree, deleted later: a row may be the sender of the signal that caused the rebuild).
// While rows are made, the layout's widget is hidden, so it is laid out once, not once per row.
class KeyedRowList {
public:
    // The rows stand in `layout` from index `first` on; what stands before it is left alone.
    explicit KeyedRowList(QBoxLayout *layout, int first = 0);
    // The rows are children of `holder` that their owner places and shows itself, in the order
    // rows() gives: take() neither lays them out nor shows them.
    explicit KeyedRowList(QWidget *holder);
    ~KeyedRowList();
    KeyedRowList(const KeyedRowList &) = delete;
    KeyedRowList &operator=(const KeyedRowList &) = delete;

    QWidget *take(const QString &key, const std::function<QWidget *()> &make);
    void finish();
    // Disposes of every row.
    void clear();

    qsizetype size() const { return _order.size(); }
    QWidget *row(const QString &key) const;            // the first row of `key`, or null
    QList<QWidget *> rowsOf(const QString &key) const; // every row of `key`, in order
    const QList<QWidget *> &rows() const { return _order; }

private:
    using Slot = std::pair<QString, int>; // key and its occurrence among the items
    static void dispose(QWidget *row);

    QBoxLayout *_layout = nullptr;
    int _first = 0;
    QHash<Slot, QWidget *> _rows;  // as of the last finish()
    QHash<Slot, QWidget *> _taken; // this pass
    QHash<QString, int> _occurrences;
    QList<QWidget *> _order; // as of the last finish()
    QList<QWidget *> _takenOrder;
    QPointer<QWidget> _hidden; // the layout's widget, while hidden by this pass
};

// The same list typed by its row class.
template<typename Row>
class KeyedRows {
public:
    explicit KeyedRows(QBoxLayout *layout, int first = 0)
        : _list(layout, first)
    {}
    explicit KeyedRows(QWidget *holder)
        : _list(holder)
    {}

    template<typename Make>
    Row *take(const QString &key, Make &&make)
    {
        return static_cast<Row *>(_list.take(key, [&]() -> QWidget * { return make(); }));
    }
    void finish() { _list.finish(); }
    void clear() { _list.clear(); }
    qsizetype size() const { return _list.size(); }
    Row *row(const QString &key) const { return static_cast<Row *>(_list.row(key)); }
    QList<Row *> rowsOf(const QString &key) const
    {
        QList<Row *> out;
        for (QWidget *row : _list.rowsOf(key))
            out.append(static_cast<Row *>(row));
        return out;
    }
    QList<Row *> rows() const
    {
        QList<Row *> out;
        out.reserve(_list.size());
        for (QWidget *row : _list.rows())
            out.append(static_cast<Row *>(row));
        return out;
    }

private:
    KeyedRowList _list;
};

} // namespace corvane::ui
