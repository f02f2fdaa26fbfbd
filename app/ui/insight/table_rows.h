// One rule for the rows of the figures' tables (packages, reasons, benchmarks, viewing): every
// row the service sends is a row of its own, on screen, in every total and in the export, also
// when rows share a key or have none. The activations' panels keep such rows apart with
// KeyedRows; the viewing table, whose rows are found by key, through distinctKeys().
#pragma once

#include <QStringList>

namespace corvane::ui {

// The keys of rows in their order, made unique: a key as it is the first time it occurs, then
// with "#2", "#3"... (the next free number, should such a key come from the service too).
QStringList distinctKeys(const QStringList &keys);

} // namespace corvane::ui
