// CorvaneIcon and the kit's own macOS-like symbol set, drawn with QPainter paths on a
// 24-unit grid (outlined strokes with round caps, as the system symbols look at regular weight).
#pragma once

#include "theme/corvane_palette.h"

#include <QPixmap>
#include <QWidget>
#include <optional>

enum class CorvaneSymbol {
    ChevronDown,
    ChevronUp,
    ChevronLeft,
    ChevronRight,
    Checkmark,
    Xmark,
    Plus,
    Minus,
    Ellipsis,
    Television,
    SquareStack,
    DocMagnifier,
    Person,
    Person2,
    InfoCircle,
    Magnifier,
    CloudUp,
    Box,
    LockShield,
    Lock,
    ExclamationTriangle,
    CheckCircle,
    XCircle,
    ArrowClockwise,
    ArrowUpRight,
    Paperplane,
    Trash,
    Bubble,
    Clock,
    ChartBar,
};

// Every symbol, in declaration order (the gallery shows them all).
QList<CorvaneSymbol> corvaneSymbols();
// The symbol's stable name ("chevron-down"), for keys and the gallery.
QString corvaneSymbolName(CorvaneSymbol symbol);

// Paints `symbol` to fill `box` (a square) in `color`.
void paintCorvaneSymbol(QPainter &painter, CorvaneSymbol symbol, const QRectF &box,
                        const QColor &color);
// The symbol as a pixmap of `size` logical pixels at `devicePixelRatio`.
QPixmap corvaneSymbolPixmap(CorvaneSymbol symbol, int size, const QColor &color,
                            qreal devicePixelRatio = 1.0);

class CorvaneIcon : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneIcon(CorvaneSymbol symbol, int size = 15, QWidget *parent = nullptr);

    void setSymbol(CorvaneSymbol symbol);
    void setIconSize(int size);
    // A colour role follows the appearance; a fixed colour does not. The default is `label`.
    void setRole(CorvaneRole role);
    void setColor(const QColor &color);

    CorvaneSymbol symbol() const { return _symbol; }
    int iconSize() const { return _size; }
    QColor color() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CorvaneSymbol _symbol;
    int _size;
    CorvaneRole _role = CorvaneRole::Label;
    std::optional<QColor> _color;
};
