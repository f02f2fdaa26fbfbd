// The legend under the activations chart (key "act-legend"): one entry per series, each a small
// sample of how it is drawn and its name. Entries are keyed "legend-" + id.
#pragma once

#include <QHash>
#include <QWidget>

namespace corvane::ui {

class ActivationsLegend : public QWidget {
    Q_OBJECT
public:
    explicit ActivationsLegend(QWidget *parent = nullptr);

    // Ids: active, new, left, new-average, left-average, projection.
    void setEntryVisible(const QString &id, bool visible);
    void setEntryText(const QString &id, const QString &text);

private:
    QHash<QString, QWidget *> _entries;
};

} // namespace corvane::ui
