// Figures and lists taken elsewhere: a table as CSV (UTF-8, a header row, numbers unformatted, unknown
// figures as empty cells) or any file's bytes, saved where the person chooses through the host's
// native save dialog (a chart's picture: ui/insight/chart_picture.h).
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

// A file name for the dialog's suggestion: the base as it reads, with only what file systems
// refuse (/ \ : * ? " < > | and control characters) made "-", and no leading dot.
QString suggestedFileName(const QString &base, const QString &extension);

// Where to save, as the person chose it.
struct SaveChoice {
    QString path;    // with the extension
    QString refusal; // why nothing is saved there, as a sentence; empty when it may be
};

// Asks the host's save dialog (plug-in "corvane/file-dialog") for a path, telling it the type
// (`extension`, also its default suffix) so that it asks before replacing a file of the full
// name. A name the dialog returns without the extension gets it; if a file of that name exists,
// nobody was asked about it, and the choice is refused. None when the person cancels or the host
// has no dialog.
std::optional<SaveChoice> askSavePath(const QString &suggestedName, const QString &extension);

// Writes `bytes` to `path` in one step (the old file stays when writing fails). Returns the
// failure as a sentence for the person, or an empty text.
QString writeFile(const QString &path, const QByteArray &bytes);

// What an export menu's entry does: asks where to save (suggesting `suggestedBase`), saves with
// `save`, which returns a failure sentence or an empty text, and shows that failure (or why the
// chosen name was refused) in `failure`, hidden when there is none. Nothing happens when the
// person cancels, or when `failure` (a child of the page that `save` belongs to) is gone by the
// time the dialog returns.
void exportFigure(const QString &suggestedBase, const QString &extension,
                  const std::function<QString(const QString &path)> &save, CorvaneBanner *failure);

} // namespace corvane::ui
