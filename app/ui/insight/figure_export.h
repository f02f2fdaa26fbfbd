// Figures taken elsewhere: a table as CSV (UTF-8, a header row, numbers unformatted, unknown
// figures as empty cells) and a chart as a PNG, saved where the person chooses through the host's
// native save dialog.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CorvaneBanner;
class QWidget;

namespace corvane::ui {

struct CsvCell {
    QString text;
    bool number = false;

    static CsvCell of(const QString &text) { return {text, false}; }
    static CsvCell of(qint64 value) { return {QString::number(value), true}; }
    static CsvCell of(double value);
    static CsvCell unknown() { return {}; }
};

// RFC 4180: cells with a comma, quote or line break are quoted, quotes doubled, lines end in CRLF.
// A text cell that a spreadsheet would run as a formula (starting with =, +, -, @, tab or CR)
// gets a leading apostrophe; numbers are written as they are, in plain decimals (never "1e+05"),
// and a number that is not finite as an empty cell, like any unknown figure.
QByteArray csvText(const QStringList &header, const QList<QList<CsvCell>> &rows);

// A file name without characters that file systems refuse, for the dialog's suggestion.
QString suggestedFileName(const QString &base, const QString &extension);

// Asks the host's save dialog (plug-in "corvane/file-dialog") for a path; none when the person
// cancels or the host has no dialog.
std::optional<QString> askSavePath(const QString &suggestedName, const QString &extension);

// Writes `bytes` to `path` in one step (the old file stays when writing fails). Returns the
// failure as a sentence for the person, or an empty text.
QString writeFile(const QString &path, const QByteArray &bytes);

// A widget's picture at its current size, as PNG bytes; empty when it cannot be encoded (a
// widget of no size has no picture).
QByteArray pngOf(QWidget *widget);
// Saves `widget`'s picture as a PNG at `path`: the failure as a sentence (and nothing written),
// or an empty text.
QString savePng(const QString &path, QWidget *widget);

// What an export menu's entry does: asks where to save (suggesting `suggestedBase`), saves with
// `save`, which returns a failure sentence or an empty text, and shows that failure in `failure`
// (hidden when there is none). Nothing happens when the person cancels.
void exportFigure(const QString &suggestedBase, const QString &extension,
                  const std::function<QString(const QString &path)> &save, CorvaneBanner *failure);

} // namespace corvane::ui
