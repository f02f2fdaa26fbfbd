// The analytics section: how much the subscribers watch, as a chart over time (or by hour of
// day) and a sortable table per bundle, channel or hour, for a period and optionally one bundle.
#pragma once

#include "api/records.h"
#include "state/analytics_controller.h"

#include <QPointer>
#include <QWidget>

class CorvaneBadge;
class CorvaneBanner;
class CorvaneButton;
class CorvaneEmpty;
class CorvaneLabel;
class CorvaneSegmented;
class CorvaneSelect;
class CorvaneSpinner;
class CorvaneTable;

namespace corvane::state {
class Portal;
}

namespace corvane::ui {

class AppPage;
class ChartView;

class AnalyticsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChartHeight = 220;
    static constexpr int kRowHeight = 28;
    static constexpr int kTableChrome = 36;
    static constexpr int kTableMin = 120;
    static constexpr int kTableMax = 560;

    explicit AnalyticsPage(state::Portal *portal, QWidget *parent = nullptr);
    ~AnalyticsPage() override;

    state::AnalyticsController *controller() const { return _controller; }
    AppPage *page() const { return _page; }
    CorvaneTable *table() const { return _table; }
    // The table's height for `rows` rows.
    static int tableHeight(int rows);
    // How many times the table's rows were replaced (they are only when the data changes).
    int tableFills() const { return _tableFills; }

    // What the Export menu saves, to a path already chosen: the failure as a sentence, or empty.
    QString saveChart(const QString &path);
    QString saveTable(const QString &path); // the rows in the table's current order

private:
    void rebuild();
    void rebuildChoices();
    void openExportMenu();
    void exportTo(const QString &name, const QString &extension,
                  QString (AnalyticsPage::*save)(const QString &));

    QPointer<state::Portal> _portal;
    state::AnalyticsController *_controller = nullptr;

    AppPage *_page;
    CorvaneSegmented *_period;
    CorvaneSegmented *_group;
    CorvaneSelect *_bundle;
    CorvaneSpinner *_spinner;
    CorvaneBanner *_error;
    CorvaneBanner *_exportError;
    CorvaneButton *_export;
    CorvaneEmpty *_empty;
    QWidget *_figures;
    CorvaneLabel *_now;
    CorvaneBadge *_sample;
    CorvaneLabel *_note;
    CorvaneLabel *_chartTitle;
    ChartView *_chart;
    CorvaneTable *_table;

    api::SharedList<care::Bundle> _shownBundles;
    bool _choicesBuilt = false;
    api::Shared<care::Analytics> _shownData;
    int _tableFills = 0;
};

} // namespace corvane::ui
