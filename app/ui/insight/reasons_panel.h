// Why homes left: one row per reason with its share of all homes that left.
#pragma once

#include "api/records.h"
#include "ui/common/keyed_rows.h"
#include "ui/common/page_frame.h"

class CorvaneLabel;

namespace corvane::ui {

class ShareBar;

// One reason, key "reason-" + its key: the reason, a bar of its share, the count and share.
class ReasonRowView : public QWidget {
    Q_OBJECT
public:
    explicit ReasonRowView(const QString &key, QWidget *parent = nullptr);
    void setRow(const care::RemovalReasonRow &row, qint64 total);

private:
    CorvaneLabel *_name;
    ShareBar *_bar;
    CorvaneLabel *_count;
};

// The panel, key "act-reasons", half the page's width.
class ReasonsPanel : public Panel {
    Q_OBJECT
public:
    explicit ReasonsPanel(QWidget *parent = nullptr);
    void setActivations(const care::Activations &activations);

private:
    CorvaneLabel *_unknown;
    CorvaneLabel *_none;
    QWidget *_rowsBox;
    KeyedRows<ReasonRowView> _rows;
};

} // namespace corvane::ui
