// The analytics section: how much the subscribers watch, as a chart over time (or by hour of
// day) and a sortable table per bundle, channel or hour, for a period and optionally one bundle.
// The page has no placeholder: its own spinner, error banner and empty text stand above the
// figures. It follows the portal's bundle list for the bundle choice.
#pragma once

#include "api/records.h"
#include "state/analytics_controller.h"
#include "ui/common/section_page.h"
#include "ui/insight/insight_layout.h"

#include <QHash>
#include <QPointer>

class CorvaneBadge;
class CorvaneBanner;
class CorvaneButton;
class CorvaneEmpty;
class CorvaneLabel;
class CorvaneSegmented;
class CorvaneSelect;
class CorvaneSpinner;
class CorvaneTable;
class QVBoxLayout;

namespace corvane::state {
class Portal;
class PortalFollower;
} // namespace corvane::state

namespace corvane::ui {

class ChartView;

class AnalyticsPage : public SectionPage {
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
    CorvaneTable *table() const { return _table; }
    // The table's height for `rows` rows.
    static int tableHeight(int rows);
    // How many times the table's rows were replaced (they are only when the data changes).
    int tableFills() const { return _tableFills; }

    // What the Export menu saves, to a path already chosen: the failure as a sentence, or empty.
    QString saveChart(const QString &path);
    QString saveTable(const QString &path); // the rows in the table's current order

protected:
    void updateContent() override;

private:
    void buildChoices(QVBoxLayout *body);
    QWidget *buildFigures();
    void startLoading();
    void showNothing();
    void rebuildChoices();
    void rebuildTable(const api::Shared<care::Analytics> &data);
    void openExportMenu();
    void exportTo(const QString &name, const QString &extension,
                  QString (AnalyticsPage::*save)(const QString &));

    QPointer<state::Portal> _portal;
    state::PortalFollower *_follower = nullptr;
    state::AnalyticsController *_controller = nullptr;

    CorvaneSegmented *_group = nullptr;
    CorvaneSelect *_bundle = nullptr;
    InsightHeader _header; // choices, banners and Export
    QWidget *_figures = nullptr;
    CorvaneLabel *_now = nullptr;
    CorvaneBadge *_sample = nullptr;
    CorvaneLabel *_note = nullptr;
    CorvaneLabel *_chartTitle = nullptr;
    ChartView *_chart = nullptr;
    CorvaneTable *_table = nullptr;

    api::Shared<care::Analytics> _shownData;
    QHash<QString, const care::AnalyticsRow *> _rowsByKey; // the table's keys

    int _tableFills = 0;
};

} // namespace corvane::ui
