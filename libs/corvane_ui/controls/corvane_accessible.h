// Tells the platform's accessibility layer the role, label and state of every kit control:
// the switch is a check box, segments radio buttons, menu and sidebar rows selectable items,
// the select a combo box, the table a table whose children are its header cells and rows.
#pragma once

#include <QAccessible>

class QWidget;

namespace corvane {
// Installs the kit's accessibility factory once (CorvaneTheme does this on first use).
void installAccessibility();
// Gives a plain widget a role of its own (a dialog's panel is an alert, a group of choices a
// grouping). Set before the widget is first asked for.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);
} // namespace corvane
