#include "state/search_fold.h"

namespace corvane::state {

QString foldForSearch(const QString &text)
{
    // Compatibility decomposition splits "é" into "e" and a combining accent; the marks go.
    // Plain ASCII comes back from normalized() untouched and cheaply.
    const QString decomposed = text.trimmed().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            out.append(c);
    }
    return out.toCaseFolded();
}

} // namespace corvane::state
