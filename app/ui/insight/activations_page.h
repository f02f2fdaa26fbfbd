// The activations section: the homes on the network now, new and lost homes in the chosen
// period, the homes-over-time chart, benchmarks against similar networks, the trend with its
// projection, and the split by package and by reason for leaving. Every figure the service does
// not know is said in words.
#pragma once

#include "api/records.h"
#include "ui/insight/chart_painters.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class CorvaneBadge;
class CorvaneBanner;
class CorvaneButton;
class CorvaneEmpty;
class CorvaneLabel;
class CorvaneSegmented;
class CorvaneSpinner;
class QVBoxLayout;

namespace corvane::state {
class ActivationsController;
class Portal;
} // namespace corvane::state

namespace corvane::ui {

class AppPage;
class FlowLayout;
class Panel;

class ActivationsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 200;
    static constexpr int kHalfPanelWidth = 460;
    static constexpr int kChartHeight = 300;
    static constexpr int kBandWidth = 420;
    static constexpr int kBandHeight = 14;
    static constexpr int kNumberColumn = 74;

    explicit ActivationsPage(state::Portal *portal, QWidget *parent = nullptr);
    ~ActivationsPage() override;

    state::ActivationsController *controller() const { return _controller; }
    AppPage *page() const { return _page; }

    // What the Export menu saves, to a path already chosen; each returns the failure as a
    // sentence, or an empty text.
    QString saveChart(const QString &path);
    QString savePackages(const QString &path);
    QString saveReasons(const QString &path);

private:
    struct Card;
    struct BenchmarkRowView;
    struct PackageRowView;
    struct ReasonRowView;

    void rebuild();
    void openExportMenu();
    void exportTo(const QString &name, const QString &extension,
                  QString (ActivationsPage::*save)(const QString &));
    void rebuildHeadline(const care::Activations &a);
    void rebuildCards(const care::Activations &a);
    void rebuildChart(const care::Activations &a);
    void rebuildBenchmarks();
    void rebuildTrend(const care::Activations &a);
    void rebuildPackages(const care::Activations &a);
    void rebuildReasons(const care::Activations &a);
    QWidget *buildCards();
    QWidget *buildChartPanel();
    QWidget *buildBenchmarksPanel();
    QWidget *buildTrendPanel();
    QWidget *buildPackagesPanel();
    QWidget *buildReasonsPanel();

    QPointer<state::Portal> _portal;
    state::ActivationsController *_controller = nullptr;

    AppPage *_page;
    CorvaneSegmented *_period;
    CorvaneSpinner *_spinner;
    CorvaneBanner *_error;
    CorvaneBanner *_exportError;
    CorvaneButton *_export;
    CorvaneEmpty *_empty;
    QWidget *_figures;
    CorvaneBadge *_sample;
    CorvaneLabel *_now;
    CorvaneLabel *_change;
    CorvaneLabel *_devices;
    CorvaneLabel *_note;
    CorvaneBanner *_noHistory;
    QWidget *_history;

    QList<Card *> _cards;

    CorvaneLabel *_chartCaption;
    ChartView *_chart;
    QWidget *_legend;
    QHash<QString, QWidget *> _legendEntries;

    Panel *_benchPanel;
    CorvaneBadge *_benchSample;
    CorvaneSpinner *_benchSpinner;
    CorvaneLabel *_benchError;
    CorvaneLabel *_benchSuppressed;
    QWidget *_benchRowsBox;
    QVBoxLayout *_benchRows;
    QHash<QString, BenchmarkRowView *> _benchViews;
    CorvaneLabel *_benchUnavailable;
    CorvaneLabel *_benchFootnote;

    CorvaneLabel *_trendUnknown;
    CorvaneLabel *_trendText;
    QWidget *_projectionRow;
    CorvaneLabel *_projectionText;
    CorvaneLabel *_noProjection;

    Panel *_packagesPanel;
    QVBoxLayout *_packageRows;
    QHash<QString, PackageRowView *> _packageViews;

    CorvaneLabel *_reasonsUnknown;
    CorvaneLabel *_reasonsNone;
    QVBoxLayout *_reasonRows;
    QHash<QString, ReasonRowView *> _reasonViews;

    api::Shared<care::Activations> _shownData;
    api::Shared<care::Benchmarks> _shownBenchmarks;
};

} // namespace corvane::ui
