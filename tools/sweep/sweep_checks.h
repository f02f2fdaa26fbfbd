// What the sweep looks for in the widget tree after every step, as a screen reader would read it.
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace corvane::sweep {

struct Finding {
    QString kind;   // crash, hang, slow-turn, number-text, stale-row, duplicate-key, mnemonic
    QString page;   // the section, then the state: "tickets/col-state"
    QString widget; // the nearest keyed widget, as a path of objectNames
    QString detail;
};

// Texts shown in and under `top` (visible widgets only): accessible names, descriptions and
// values (of the widgets and of their accessible children), the text properties and tool tips.
// Each is paired with the widget it belongs to.
QList<QPair<QWidget *, QString>> shownTexts(QWidget *top);

// Whether a text shows a number that is not one: "nan", "inf", "infinity" as words (case
// ignored, not inside "information"), or a lone "-0" ("-0", "-0.0 %", not "-0.5" or "2024-01").
QString numberNonsense(const QString &text);

// The objectNames from `widget` up to the window, the nearest keyed one first: "row-T-1001 <
// tk-table < tickets-page".
QString keyPath(const QWidget *widget);

// Findings about the visible tree under `top`:
// - number-text: a shown text with numberNonsense;
// - mnemonic: a button whose text makes a keyboard mnemonic (an "&" before a letter);
// - duplicate-key: two visible siblings with one record key (row-, tile-, news-, ...);
// - stale-row: visible keyed siblings drawn over each other, or a page other than the current
//   one still shown in the content column.
QList<Finding> check(QWidget *top, const QString &page, QWidget *currentPage);

} // namespace corvane::sweep
