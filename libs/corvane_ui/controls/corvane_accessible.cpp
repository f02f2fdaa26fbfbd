/*
 * Describes the kit's controls to screen readers and other assistive tools: their role, name,
 * state and press action. installAccessibility gives the factory to Qt, which asks it for an
 * interface when a tool first needs one for a widget and then keeps that interface for the
 * widget's lifetime. The interfaces store little and read the widget on each call, so they follow
 * its changes. A table also makes interfaces for its rows, which have no widgets, and looks after
 * them itself.
 */
#include "controls/corvane_accessible.h"

#include "controls/corvane_clickable.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_select.h"
#include "controls/corvane_switch.h"
#include "layout/corvane_sidebar.h"
#include "overlays/corvane_menu.h"
#include "table/corvane_table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// Carries a role from setAccessibleRole to the factory as a dynamic property of the widget.
const char *const kRoleProperty = "_corvane_accessible_role";

QString nameOf(const QWidget *w)
{
    // A select is named by what it chooses (its label), never by the value it shows.
    if (qobject_cast<const CorvaneSelect *>(w))
        return w->accessibleName();
    // A name set on the widget wins over the button's own text; a widget with neither has an empty
    // name.
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    return {};
}

// The role of a clickable control that names none of its own: a check box when it keeps a
// checked state, a push button otherwise.
QAccessible::Role clickableRole(const QAbstractButton *button)
{
    if (!button->isCheckable())
        return QAccessible::PushButton;
    // Exclusivity matters only for a checkable button: checkable and auto-exclusive makes a radio
    // button, while auto-exclusive alone stays a push button.
    return button->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
}

// A clickable kit item with a fixed role and a state read from the widget. The press action
// goes through CorvaneClickable::activate(), so an inactive (disabled or busy) control ignores it.
class ItemAccessible : public QAccessibleWidget {
public:
    ItemAccessible(QWidget *w, QAccessible::Role role)
        : QAccessibleWidget(w, role)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return nameOf(widget());
        // While a select shows its placeholder nothing is chosen, so its value is empty and the
        // hint is not read out as a choice.
        if (t == QAccessible::Value) {
            if (const auto *s = qobject_cast<const CorvaneSelect *>(widget()))
                return s->showsPlaceholder() ? QString() : s->currentLabel();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        // Qt's own state comes first (focus, disabled and so on); the lines below add to it or
        // replace single flags.
        QAccessible::State s = QAccessibleWidget::state();
        QWidget *w = widget();
        if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            s.pressed = button->isDown();
            s.checkable = button->isCheckable();
            s.checked = button->isChecked();
        }
        if (const auto *clickable = qobject_cast<const CorvaneClickable *>(w))
            s.busy = clickable->isBusy();
        // These kit types come after the general button block, so where a widget is both, its own
        // value replaces what isChecked() gave.
        if (auto *sw = qobject_cast<CorvaneSwitch *>(w)) {
            s.checkable = true;
            s.checked = sw->value();
        } else if (auto *seg = qobject_cast<CorvaneSegment *>(w)) {
            s.selectable = true;
            s.checkable = true;
            s.selected = s.checked = seg->isChecked();
        } else if (auto *row = qobject_cast<CorvaneSidebarRow *>(w)) {
            s.selectable = true;
            s.selected = row->isSelected();
        } else if (auto *menu = qobject_cast<CorvaneMenuRow *>(w)) {
            s.selectable = true;
            // For a menu row, selected follows the hover highlight, and the checkmark icon tells
            // which row is checked.
            s.selected = menu->isHovered();
            s.checked = menu->item().icon == CorvaneSymbol::Checkmark;
        } else if (auto *select = qobject_cast<CorvaneSelect *>(w)) {
            s.expandable = true;
            s.expanded = select->isMenuOpen();
            s.hasPopup = true;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        // An inactive clickable does not offer the press at all, only what Qt offers by itself. A
        // widget that is no CorvaneClickable, such as a menu row, is never held back here.
        const auto *clickable = qobject_cast<const CorvaneClickable *>(widget());
        if (clickable && !clickable->isActive())
            return QAccessibleWidget::actionNames();
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // A press ends here and is not passed on to Qt, even when the widget is of neither type
        // and nothing happens. Other actions, such as setting the focus, go to the base class.
        if (action == pressAction()) {
            if (auto *clickable = qobject_cast<CorvaneClickable *>(widget()))
                clickable->activate();
            else if (auto *menu = qobject_cast<CorvaneMenuRow *>(widget()))
                emit menu->chosen();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// Any other clickable: its role follows whether it is checkable and exclusive now (a control
// may be made checkable after its interface was first asked for).
class ClickableAccessible : public ItemAccessible {
public:
    // The role given to the base is only a start value, since role() works it out again on each
    // call.
    explicit ClickableAccessible(QWidget *w)
        : ItemAccessible(w, QAccessible::PushButton)
    {}
    QAccessible::Role role() const override
    {
        // The cast is unchecked: it relies on the factory making this interface for
        // CorvaneClickable widgets only.
        return clickableRole(static_cast<const QAbstractButton *>(widget()));
    }
};

class TableAccessible;

// One row of a CorvaneTable: there is no widget per row.
class TableRowAccessible : public QAccessibleInterface {
public:
    // A row is remembered by its key, not its position, so the interface still stands for the same
    // row after rows change places. The position is looked up anew whenever it is needed.
    TableRowAccessible(CorvaneTable *table, QString key)
        : _table(table)
        , _key(std::move(key))
    {}
    // A row is no longer valid once the table is destroyed, which clears the QPointer, or once the
    // table has no display index for the key.
    bool isValid() const override { return _table && index() >= 0; }
    // With no object behind it, Qt cannot find or free this interface through a widget;
    // TableAccessible registers and deletes it by id instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _table ? _table->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(_table);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Row; }
    void setText(QAccessible::Text, const QString &) override {}
    QString text(QAccessible::Text t) const override
    {
        if (!_table)
            return {};
        if (t == QAccessible::UserText) // the row's stable key, for tests and tools
            return CorvaneTable::rowName(_key);
        if (t != QAccessible::Name)
            return {};
        // The cells have no interfaces of their own, so the row's name has to carry all their
        // texts, for example "T-1002, Open, Today" for three columns.
        QStringList cells;
        const int row = index();
        for (int c = 0; c < _table->columnCount(); ++c)
            cells.append(_table->cellText(row, c));
        return cells.join(QStringLiteral(", "));
    }
    QRect rect() const override
    {
        if (!_table)
            return {};
        const QRect r = _table->rowRect(index());
        return QRect(_table->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = _table && _table->selected().contains(_key);
        s.focusable = true;
        if (_table) {
            // The viewport's geometry is in the table's coordinates, like the row rectangle that
            // rect() maps from the table. With a viewport at y 40 and 300 high, a row starting at
            // 339 still counts as visible and one starting at 340 does not.
            const QRect visible = _table->viewport()->geometry();
            s.invisible = s.offscreen = !visible.intersects(_table->rowRect(index()));
        }
        return s;
    }
    int index() const { return _table ? _table->displayIndexOf(_key) : -1; }

private:
    QPointer<CorvaneTable> _table;
    QString _key;
};

class TableAccessible : public QAccessibleWidget {
public:
    explicit TableAccessible(QWidget *w)
        : QAccessibleWidget(w, QAccessible::Table)
    {}
    ~TableAccessible() override
    {
        // Qt owns the registered row interfaces but has no object whose end would release them, so
        // they go together with the table's interface.
        for (QAccessible::Id id : std::as_const(_rows))
            QAccessible::deleteAccessibleInterface(id);
    }
    CorvaneTable *table() const { return static_cast<CorvaneTable *>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        // The screen names its table; one it did not name is at least called a table.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return QStringLiteral("Table");
        return QAccessibleWidget::text(t);
    }
    QList<CorvaneHeaderCell *> headers() const
    {
        // childCount, child and indexOfChild all count from this list, so its order decides the
        // index of each header. Ids for which the table returns no cell are left out.
        QList<CorvaneHeaderCell *> cells;
        for (const auto &key : columnIds())
            if (auto *c = table()->headerCell(key))
                cells.append(c);
        return cells;
    }
    QStringList columnIds() const
    {
        QStringList ids;
        for (auto *c : table()->findChildren<CorvaneHeaderCell *>())
            ids.append(c->columnId());
        return ids;
    }
    // Children are numbered with the headers first and the rows after them: 4 headers and 10 rows
    // make 14 children, where index 3 is the last header and index 6 is row 2.
    int childCount() const override { return int(headers().size()) + table()->rowCount(); }
    QAccessibleInterface *child(int index) const override
    {
        const auto cells = headers();
        if (index < 0)
            return nullptr;
        if (index < cells.size())
            return QAccessible::queryAccessibleInterface(cells[index]);
        const int row = index - int(cells.size());
        if (row >= table()->rowCount())
            return nullptr;
        const QString key = table()->keyAt(row);
        // One interface is kept per key, so asking again for a row gives the same one and
        // registers nothing new.
        auto it = _rows.constFind(key);
        if (it != _rows.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto *iface = new TableRowAccessible(table(), key);
        _rows.insert(key, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto cells = headers();
        // Headers are recognised by their widget. A row has a null object and matches none of
        // them, so it is told by its type and gets the header count plus its current position, the
        // reverse of child().
        for (int i = 0; i < cells.size(); ++i)
            if (child->object() == cells[i])
                return i;
        if (const auto *row = dynamic_cast<const TableRowAccessible *>(child))
            return int(cells.size()) + row->index();
        return -1;
    }

private:
    // Row key to the id Qt gave at registration; mutable because child() is const and fills it on
    // demand.
    mutable QHash<QString, QAccessible::Id> _rows;
};

// Qt calls this with the widget's own class name first and then with each base class until it gets
// an interface. A null answer passes the question on, so a kit class named below is matched before
// its base CorvaneClickable, and an unnamed subclass is treated like its nearest named base.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *w = static_cast<QWidget *>(object);
    // A role set on the widget is looked at before any class name, so it wins for kit controls
    // too. Such a widget gets Qt's plain interface, without the states and press action of
    // ItemAccessible.
    if (const QVariant role = w->property(kRoleProperty); role.isValid())
        return new QAccessibleWidget(w, QAccessible::Role(role.toInt()));
    if (className == QLatin1String("CorvaneSheet"))
        return new QAccessibleWidget(w, QAccessible::Dialog);
    if (className == QLatin1String("CorvaneSwitch"))
        return new ItemAccessible(w, QAccessible::CheckBox);
    // A chip is a button; a topic chip says it is checkable and whether it is checked.
    if (className == QLatin1String("CorvaneChip"))
        return new ItemAccessible(w, QAccessible::PushButton);
    if (className == QLatin1String("CorvaneSegment"))
        return new ItemAccessible(w, QAccessible::RadioButton);
    if (className == QLatin1String("CorvaneSegmented"))
        return new QAccessibleWidget(w, QAccessible::PageTabList);
    if (className == QLatin1String("CorvaneSidebarRow"))
        return new ItemAccessible(w, QAccessible::ListItem);
    if (className == QLatin1String("CorvaneMenuRow"))
        return new ItemAccessible(w, QAccessible::MenuItem);
    if (className == QLatin1String("CorvaneSelect"))
        return new ItemAccessible(w, QAccessible::ComboBox);
    if (className == QLatin1String("CorvaneHeaderCell"))
        return new ItemAccessible(w, QAccessible::ColumnHeader);
    // Every other clickable control, in the kit or the app (button, tile, ...).
    if (className == QLatin1String("CorvaneClickable"))
        return new ClickableAccessible(w);
    if (className == QLatin1String("CorvaneTable"))
        return new TableAccessible(w);
    if (className == QLatin1String("CorvaneBadge") || className == QLatin1String("CorvaneBanner"))
        return new QAccessibleWidget(w, QAccessible::StaticText);
    if (className == QLatin1String("CorvaneSpinner"))
        return new QAccessibleWidget(w, QAccessible::Animation);
    return nullptr;
}

} // namespace

namespace corvane {

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    // Set this before a tool first asks about the widget: Qt keeps the interface it already has,
    // and the factory is not asked again.
    widget->setProperty(kRoleProperty, int(role));
}

void installAccessibility()
{
    // Calls after the first return at once. The flag is a plain bool, so the calls belong on one
    // thread.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

} // namespace corvane
