// The pop-up menu. showCorvaneMenu() places a panel at a point in window coordinates,
// kept kMenuEdgeMargin inside every edge; a click outside closes it without choosing; clicking a
// row first closes the menu, then calls the item's onSelected. Arrow keys, Return and Escape work too.
#pragma once

#include "controls/corvane_icon.h"

#include <QFuture>
#include <QWidget>
#include <functional>
#include <optional>

struct CorvaneMenuItem {
    QString label;
    std::optional<CorvaneSymbol> icon; // shown before the label (the select uses a check mark)
    std::function<void()> onSelected;
};

// One row of an open menu (key "menu-item-<index>").
class CorvaneMenuRow : public QWidget {
    Q_OBJECT
public:
    CorvaneMenuRow(const CorvaneMenuItem &item, bool reserveIcon, QWidget *parent = nullptr);
    void setHovered(bool hovered);
    bool isHovered() const { return _hovered; }
    const CorvaneMenuItem &item() const { return _item; }
    QSize sizeHint() const override;

signals:
    void chosen();
    void hoverRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    CorvaneMenuItem _item;
    bool _reserveIcon;
    bool _hovered = false;
};

namespace corvane {
// The panel's top-left for a wanted position, clamped kMenuEdgeMargin inside the window.
QPoint menuPosition(const QPoint &position, const QSize &panel, const QSize &window);
// The panel's width: its widest row, not below minWidth, not above kMenuMaxWidth.
int menuWidth(int widestRow, int minWidth);
} // namespace corvane

// Completes when the menu closes; with no items it completes at once and shows nothing.
QFuture<void> showCorvaneMenu(QWidget *context, const QList<CorvaneMenuItem> &items,
                              const QPoint &position, int minWidth = 0);
