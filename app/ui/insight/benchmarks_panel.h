// The comparison with similar networks on the activations page: one row per benchmark, or a
// spinner, the failure or why there is nothing to compare yet.
#pragma once

#include "api/records.h"
#include "ui/common/keyed_rows.h"
#include "ui/common/page_frame.h"

class CorvaneBadge;
class CorvaneLabel;
class CorvaneSpinner;
struct CorvanePalette;

namespace corvane::ui {

class ChartView;

// One benchmark, key "bench-" + metric: its title, where the network stands, the values, the
// band and the cohort.
class BenchmarkRowView : public QWidget {
    Q_OBJECT
public:
    explicit BenchmarkRowView(const QString &metric, QWidget *parent = nullptr);
    void setRow(const care::BenchmarkRow &row, const CorvanePalette &palette);

private:
    CorvaneLabel *_title;
    CorvaneBadge *_position;
    CorvaneLabel *_lowerIsBetter;
    CorvaneLabel *_values;
    ChartView *_band;
    CorvaneLabel *_cohort;
};

// The panel, key "act-benchmarks".
class BenchmarksPanel : public Panel {
    Q_OBJECT
public:
    explicit BenchmarksPanel(QWidget *parent = nullptr);
    // The benchmarks, or none yet; `failure`: why the load failed.
    void setBenchmarks(const api::Shared<care::Benchmarks> &benchmarks, const QString &failure,
                       const CorvanePalette &palette);

private:
    void setRows(const care::Benchmarks &benchmarks, const CorvanePalette &palette);

    CorvaneBadge *_sample;
    CorvaneSpinner *_spinner;
    CorvaneLabel *_error;
    CorvaneLabel *_suppressed;
    QWidget *_rowsBox;
    KeyedRows<BenchmarkRowView> _rows;
    CorvaneLabel *_unavailable;
    CorvaneLabel *_footnote;
};

} // namespace corvane::ui
