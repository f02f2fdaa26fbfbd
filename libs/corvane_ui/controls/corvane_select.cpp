/*
 * Draws a box with the current option's label and a chevron, and offers the options in a menu.
 * Clicks, Space and the up and down arrows lead to openMenu(), which builds the menu items afresh
 * from _options. Picking one only emits changed(); the box shows the new label after the owner
 * calls setSelected(). _menuOpen is set from the opening until the menu's future finishes, which
 * keeps a second menu out and the box tinted.
 */
#include "controls/corvane_select.h"

#include "controls/corvane_icon.h"
#include "controls/corvane_paint.h"
#include "overlays/corvane_menu.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

using namespace corvane;

CorvaneSelect::CorvaneSelect(const Options &options, const std::optional<QString> &selected,
                             QWidget *parent)
    : CorvaneClickable(parent)
    , _options(options)
    , _selected(selected)
    , _placeholder(tr("Choose"))
{
    setFont(CorvaneText::body());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The button's own text follows the label, so text() agrees with the box although paintEvent()
    // draws currentLabel() itself. The setters for options, value and placeholder repeat this.
    setText(currentLabel());
    connect(this, &QAbstractButton::clicked, this, &CorvaneSelect::openMenu);
}

void CorvaneSelect::setOptions(const Options &options)
{
    if (_options == options)
        return;
    _options = options;
    setText(currentLabel());
    updateGeometry();
    update();
}

void CorvaneSelect::setSelected(const std::optional<QString> &value)
{
    if (_selected == value)
        return;
    _selected = value;
    setText(currentLabel());
    update();
}

void CorvaneSelect::setPlaceholder(const QString &placeholder)
{
    if (_placeholder == placeholder)
        return;
    _placeholder = placeholder;
    setText(currentLabel());
    update();
}

// Uses the same match as currentLabel(), so a value missing from the options counts as no choice.
bool CorvaneSelect::showsPlaceholder() const
{
    if (!_selected)
        return true;
    for (const auto &o : _options)
        if (o.first == *_selected)
            return false;
    return true;
}

QString CorvaneSelect::currentLabel() const
{
    if (_selected) {
        for (const auto &o : _options)
            if (o.first == *_selected)
                return o.second;
    }
    return _placeholder;
}

QSize CorvaneSelect::sizeHint() const
{
    // As wide as the longest option, so that choosing does not move the layout.
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(_placeholder);
    for (const auto &o : _options)
        w = qMax(w, fm.horizontalAdvance(o.second));
    // One pixel more: a text's advance is fractional, and the longest option must not be cut.
    return {w + 2 * kFieldPadX + kSelectChevronGap + kSelectChevronSize + 1,
            CorvaneText::lineHeight(font()) + 2 * kFieldPadY};
}

QSize CorvaneSelect::minimumSizeHint() const
{
    return {2 * kFieldPadX + kSelectChevronGap + kSelectChevronSize
                + fontMetrics().horizontalAdvance(QStringLiteral("Wi…")),
            sizeHint().height()};
}

void CorvaneSelect::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF box = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.controlBackground);
    painter.drawRoundedRect(box, kFieldRadius, kFieldRadius);
    if (isDown() || _menuOpen) {
        painter.setBrush(p.hoverFill);
        painter.drawRoundedRect(box, kFieldRadius, kFieldRadius);
    }
    if (showsFocusRing())
        paintFocusRing(painter, box, kFieldRadius);
    else
        strokeRoundedRect(painter, box, kFieldRadius, p.separator);

    const QRectF chevron(box.right() - kFieldPadX - kSelectChevronSize,
                         (box.height() - kSelectChevronSize) / 2.0, kSelectChevronSize,
                         kSelectChevronSize);
    paintCorvaneSymbol(painter, CorvaneSymbol::ChevronDown, chevron, p.secondaryLabel);
    // The room left of the chevron, so a long label elides before it reaches it. At the size
    // hint's width this comes to the widest text plus the one spare pixel.
    const QRect textBox(kFieldPadX, 0, int(chevron.left()) - kSelectChevronGap - kFieldPadX,
                        height());
    painter.setFont(font());
    painter.setPen(showsPlaceholder() ? p.tertiaryLabel : p.label);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(currentLabel(), Qt::ElideRight, textBox.width()));
}

void CorvaneSelect::openMenu()
{
    if (_menuOpen || !isActive())
        return;
    QList<CorvaneMenuItem> items;
    const bool none = showsPlaceholder();
    for (const auto &o : _options) {
        CorvaneMenuItem item;
        item.label = o.second;
        // The placeholder test comes first because *_selected may be read only when it holds a
        // value.
        if (!none && o.first == *_selected)
            item.icon = CorvaneSymbol::Checkmark;
        // The callback keeps its own copy of the value and a guarded pointer, since the options
        // may change or the select be deleted while the menu is open.
        const QString value = o.first;
        QPointer<CorvaneSelect> self(this);
        item.onSelected = [self, value] {
            if (self)
                emit self->changed(value);
        };
        items.append(item);
    }
    const QPoint at = mapTo(window(), QPoint(0, height() + kSelectMenuOffset));
    // Set before the menu is requested, so that it cannot overwrite the reset made by the
    // continuation below.
    _menuOpen = true;
    update();
    QPointer<CorvaneSelect> self(this);
    showCorvaneMenu(this, items, at, width()).then(this, [self] {
        if (!self)
            return;
        self->_menuOpen = false;
        self->update();
    });
}

void CorvaneSelect::keyPressEvent(QKeyEvent *event)
{
    // Space and the arrows open the menu as soon as they go down, as a pop-up button's do;
    // Return and Enter click, which opens it too.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (isActive()) {
            // Qt's button goes down on Space and clicks on release; returning before the base
            // class sees the press leaves out that second route to openMenu(). An inactive select
            // passes the key on instead.
            event->accept();
            openMenu();
            return;
        }
        break;
    default:
        break;
    }
    CorvaneClickable::keyPressEvent(event);
}
