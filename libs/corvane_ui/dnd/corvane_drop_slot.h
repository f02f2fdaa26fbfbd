// Drop slots and the insertion line. A slot wraps one row, takes drops of one MIME
// type whose payload `accepts` allows, tracks whether the drag point is on the upper or the lower
// half, and shows an insertion line kInsertionOutset outside the row while an accepted drag hovers.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QMimeData;

// A strip kInsertionLineHeight high: a kInsertionDot dot and a kInsertionBar bar filling the rest,
// in `accent`; ignores the pointer.
class CorvaneInsertionLine : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneInsertionLine(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class CorvaneDropSlot : public QWidget {
    Q_OBJECT
public:
    // Wraps `child` (reparented into the slot, drawn unchanged). Drops carry `mimeType`.
    CorvaneDropSlot(QWidget *child, const QString &mimeType, QWidget *parent = nullptr);
    ~CorvaneDropSlot() override;

    void setAccepts(const std::function<bool(const QByteArray &payload)> &accepts);
    QWidget *child() const { return _child; }
    QString mimeType() const { return _mimeType; }

    // View state: none (no drag tracked), false (upper half) or true (lower half).
    std::optional<bool> after() const { return _after; }
    // How often the slot rebuilt (its line appeared, moved or went), for tests.
    int rebuildCount() const { return _rebuilds; }
    CorvaneInsertionLine *line() const { return _line; }

    // Whether a point in the slot's coordinates lies on the lower half (the middle is upper).
    static bool isLowerHalf(qreal y, qreal height);

    // Starts a drag of `payload` from `source` with the source's picture anchored at the pointer;
    // what the caller's draggable does. Returns the drop action.
    static Qt::DropAction startDrag(QWidget *source, const QString &mimeType,
                                    const QByteArray &payload, const QPoint &hotSpot);

signals:
    // Once for an accepted drop; after is true for a drop on the lower half.
    void dropped(const QByteArray &payload, bool after);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool acceptable(const QMimeData *mime) const;
    void setAfter(std::optional<bool> after);
    void placeLine();

    QWidget *_child;
    QString _mimeType;
    std::function<bool(const QByteArray &)> _accepts;
    std::optional<bool> _after;
    bool _candidate = false;
    int _rebuilds = 0;
    QPointer<CorvaneInsertionLine> _line;
};

// The reorder contract: item `from` is taken out and put back just before `to` (after false) or
// just after it (after true). Both are indices in the list before the move.
template<class List>
void corvaneReorder(List &list, int from, int to, bool after)
{
    if (from == to || from < 0 || to < 0 || from >= list.size() || to >= list.size())
        return;
    auto item = list.takeAt(from);
    int target = to > from ? to - 1 : to;
    if (after)
        ++target;
    list.insert(target, std::move(item));
}
