/*
 * Turns tables into CSV bytes and takes an export from a suggested name to a saved file.
 * exportFigure drives the second part: it cleans the name, asks the host's dialog for a path,
 * hands that path to the caller's save function and shows whatever sentence comes back. Failures
 * travel as sentences, with an empty text meaning success, so writeFile's result can be returned
 * straight from a save function.
 */
#include "ui/common/figure_export.h"

#include "controls/corvane_banner.h"
#include "state/keychain_channel.h"
#include "theme/corvane_theme.h"

#include <QPointer>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QSaveFile>

#include <cmath>

namespace corvane::ui {

namespace {

constexpr QLatin1StringView kFileDialog{"corvane/file-dialog"};

// The apostrophe has to go in before the quoting, so that it lands inside the quotes: the text
// =A1,B2 becomes "'=A1,B2". A number cell skips that step, which is why -5 stays -5 while the text
// -5 becomes '-5.
QString csvField(const CsvCell &cell)
{
    QString text = cell.text;
    if (!cell.number && !text.isEmpty()) {
        const QChar first = text.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t'
            || first == u'\r')
            text.prepend(u'\'');
    }
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

QString csvLine(const QList<CsvCell> &cells)
{
    QStringList fields;
    fields.reserve(cells.size());
    for (const CsvCell &cell : cells)
        fields << csvField(cell);
    return fields.join(u',') + QStringLiteral("\r\n");
}

} // namespace

CsvCell CsvCell::of(double value)
{
    if (!std::isfinite(value))
        return unknown();
    // QString::number ignores the user's locale, so the decimal sign is a point and cannot clash
    // with the comma between fields. The shortest form that reads back as the same value is
    // written: 0.1 gives "0.1".
    return {QString::number(value, 'f', QLocale::FloatingPointShortest), true};
}

QByteArray csvText(const QStringList &header, const QList<QList<CsvCell>> &rows)
{
    QList<CsvCell> head;
    // Titles go in as text cells, so they get the same formula guard and quoting as the rows.
    for (const QString &title : header)
        head << CsvCell::of(title);
    QString text = csvLine(head);
    for (const auto &row : rows)
        text += csvLine(row);
    return text.toUtf8();
}

QString suggestedFileName(const QString &base, const QString &extension)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    for (const QChar c : base)
        name += (c.category() == QChar::Other_Control || refused.contains(c)) ? QChar(u'-') : c;
    name = name.trimmed();
    while (name.startsWith(u'.'))
        name.remove(0, 1); // a leading dot hides the file
    // Removing dots can uncover a space: ". plan" is now " plan" and needs a second trim. A base
    // of nothing but dots or spaces ends up empty and takes the fallback name.
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("figures");
    return name + u'.' + extension;
}

std::optional<SaveChoice> askSavePath(const QString &suggestedName, const QString &extension)
{
    QObject *dialog = state::PluginChannels::plugin(QString(kFileDialog));
    if (!dialog)
        return std::nullopt;
    QString path;
    // The direct call blocks until the dialog closes, so path is filled in on return. It yields
    // false when the plug-in has no such method, which is treated like a cancel.
    const bool asked = QMetaObject::invokeMethod(dialog, "saveFile", Qt::DirectConnection,
                                                 Q_RETURN_ARG(QString, path),
                                                 Q_ARG(QString, suggestedName),
                                                 Q_ARG(QStringList, QStringList{extension}),
                                                 Q_ARG(QString, extension));
    if (!asked || path.isEmpty())
        return std::nullopt;
    // Case is ignored, so "plan.CSV" is kept as it is, while "plan.txt" goes on to become
    // "plan.txt.csv".
    if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return SaveChoice{path, {}};
    path += u'.' + extension;
    if (!QFileInfo::exists(path))
        return SaveChoice{path, {}};
    // The dialog asked about the name without the extension, if at all.
    return SaveChoice{path, QStringLiteral("\"%1\" already exists. Choose it in the save dialog "
                                           "to replace it, or give another name.")
                                .arg(QFileInfo(path).fileName())};
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The order matters: QSaveFile writes to a temporary file and only commit() puts it in place
    // of the target. A failed open or a short write stops the chain before that, and the temporary
    // file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Could not save \"%1\": %2. Choose another place and try again.")
            .arg(QFileInfo(path).fileName(), file.errorString());
    return {};
}

void exportFigure(const QString &suggestedBase, const QString &extension,
                  const std::function<QString(const QString &path)> &save, CorvaneBanner *failure)
{
    // The dialog runs an event loop of its own, in which the page may go (the session ends, a
    // notification opens another place): then nothing is saved.
    const QPointer<CorvaneBanner> alive(failure);
    const auto choice = askSavePath(suggestedFileName(suggestedBase, extension), extension);
    if (!choice || !alive)
        return;
    // A refused path never reaches save, so the existing file is not touched.
    const QString sentence = choice->refusal.isEmpty() ? save(choice->path) : choice->refusal;
    failure->setText(sentence);
    failure->setVisible(!sentence.isEmpty());
}

} // namespace corvane::ui
