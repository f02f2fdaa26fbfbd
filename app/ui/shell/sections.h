// The sections of the main window, in sidebar order: what each is called, its symbol, the key
// that shows it and how its page is made.
#pragma once

#include "state/navigation.h"

#include "controls/corvane_icon.h"

#include <QKeySequence>
#include <QList>
#include <QString>

class QWidget;

namespace corvane::state {
class Portal;
} // namespace corvane::state

namespace corvane::ui {

struct SectionEntry {
    state::Section section;
    QString label;
    CorvaneSymbol symbol;
    QKeySequence shortcut; // Ctrl+digit (Cmd on macOS) in the Go menu
    QWidget *(*makePage)(state::Portal *portal, state::Navigation *navigation);
};

const QList<SectionEntry> &sectionTable();
const SectionEntry &sectionEntry(state::Section section);

} // namespace corvane::ui
