// The activations by package: one row per package with its homes, new homes and homes that left.
#pragma once

#include "api/records.h"
#include "ui/common/keyed_rows.h"
#include "ui/common/page_frame.h"

class CorvaneLabel;

namespace corvane::ui {

// One package, key "package-" + its key.
class PackageRowView : public QWidget {
    Q_OBJECT
public:
    explicit PackageRowView(const QString &key, QWidget *parent = nullptr);
    void setRow(const care::ActivationBreakdownRow &row);

private:
    CorvaneLabel *_name;
    CorvaneLabel *_active;
    CorvaneLabel *_added;
    CorvaneLabel *_removed;
};

// The panel, key "act-packages", half the page's width.
class PackagesPanel : public Panel {
    Q_OBJECT
public:
    explicit PackagesPanel(QWidget *parent = nullptr);
    // Shown only when the split is known and has rows.
    void setActivations(const care::Activations &activations);

private:
    QWidget *_rowsBox;
    KeyedRows<PackageRowView> _rows;
};

} // namespace corvane::ui
