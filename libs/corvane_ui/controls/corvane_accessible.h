// Tells the platform's accessibility layer the role, label and state of every kit control:
// the switch is a check box, segments radio buttons, menu and sidebar rows selectable items,
// the select a combo box, the table a table whose children are its header cells and rows.
#pragma once

namespace corvane {
// Installs the kit's accessibility factory once (CorvaneTheme does this on first use).
void installAccessibility();
} // namespace corvane
