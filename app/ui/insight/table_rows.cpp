/*
 * Turns a list of row keys that may repeat into one of the same length and order without repeats.
 */
#include "ui/insight/table_rows.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace corvane::ui {

QStringList distinctKeys(const QStringList &keys)
{
    // Every incoming key is reserved up front: for "a", "a", "a#2" the second "a" becomes "a#3",
    // as "a#2" belongs to the third row.
    QSet<QString> taken(keys.cbegin(), keys.cend());
    QSet<QString> used;
    QHash<QString, int> next;
    QStringList out;
    out.reserve(keys.size());
    for (const QString &key : keys) {
        if (!used.contains(key)) {
            used.insert(key);
            out << key;
            continue;
        }
        int &n = next[key];
        n = std::max(n, 2);
        QString unique;
        do {
            unique = key + QLatin1Char('#') + QString::number(n++);
        } while (taken.contains(unique) || used.contains(unique));
        used.insert(unique);
        out << unique;
    }
    return out;
}

} // namespace corvane::ui
