// The activations section: the homes on the network now, new and lost homes in the chosen
// period, the homes-over-time chart, benchmarks against similar networks, the trend with its
// projection, and the split by package and by reason for leaving. Every figure the service does
// not know is said in words. The page has no placeholder: its own spinner, error banner and
// empty text stand above the figures.
#pragma once

#include "api/records.h"
#include "ui/common/section_page.h"
#include "ui/insight/insight_layout.h"

#include <QPointer>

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

class ActivationsLegend;
class BenchmarksPanel;
class ChartView;
class PackagesPanel;
class ReasonsPanel;

class ActivationsPage : public SectionPage {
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

    // What the Export menu saves, to a path already chosen; each returns the failure as a
    // sentence, or an empty text.
    QString saveChart(const QString &path);
    QString savePackages(const QString &path);
    QString saveReasons(const QString &path);

protected:
    void updateContent() override;

private:
    struct Card {
        CorvaneLabel *value;
        CorvaneLabel *caption;
    };

    void buildChoices(QVBoxLayout *body);
    QWidget *buildFigures();
    QWidget *buildHeadline();
    QWidget *buildHistory();
    QWidget *buildCards();
    QWidget *buildChartPanel();
    QWidget *buildTrendPanel();
    void startLoading();
    void showNothing();
    void rebuildHeadline(const care::Activations &a);
    void rebuildCards(const care::Activations &a);
    void rebuildChart(const care::Activations &a);
    void rebuildTrend(const care::Activations &a);
    void openExportMenu();
    void exportTo(const QString &name, const QString &extension,
                  QString (ActivationsPage::*save)(const QString &));

    QPointer<state::Portal> _portal;
    state::ActivationsController *_controller = nullptr;

    InsightHeader _header; // choices, banners and Export
    QWidget *_figures = nullptr;
    CorvaneBadge *_sample = nullptr;
    CorvaneLabel *_now = nullptr;
    CorvaneLabel *_change = nullptr;
    CorvaneLabel *_devices = nullptr;
    CorvaneLabel *_note = nullptr;
    CorvaneBanner *_noHistory = nullptr;
    QWidget *_history = nullptr;

    QList<Card> _cards;

    CorvaneLabel *_chartCaption = nullptr;
    ChartView *_chart = nullptr;
    ActivationsLegend *_legend = nullptr;
    BenchmarksPanel *_benchmarks = nullptr;

    CorvaneLabel *_trendUnknown = nullptr;
    CorvaneLabel *_trendText = nullptr;
    QWidget *_projectionRow = nullptr;
    CorvaneLabel *_projectionText = nullptr;
    CorvaneLabel *_noProjection = nullptr;

    PackagesPanel *_packages = nullptr;
    ReasonsPanel *_reasons = nullptr;
};

} // namespace corvane::ui
