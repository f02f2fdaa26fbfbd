/*
 * Shows how much is watched as one chart and one table, for a chosen period, grouping and bundle.
 * The constructor builds the widgets, fills the bundle list and starts the controller; clicks on
 * the choices go to the controller, and its changed signal brings the result back through refresh.
 * updateContent renews texts and chart on each call but refills the table only for a new response.
 * The response, the table's rows and the map from keys to rows have to be replaced together,
 * because the map holds plain pointers into the response and the export reads rows through it.
 */
#include "ui/insight/analytics_page.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_select.h"
#include "controls/corvane_spinner.h"
#include "overlays/corvane_menu.h"
#include "state/portal.h"
#include "state/portal_follower.h"
#include "table/corvane_table.h"
#include "theme/corvane_theme.h"
#include "ui/common/flow_layout.h"
#include "ui/common/page_frame.h"
#include "ui/common/text_format.h"
#include "ui/insight/chart_painters.h"
#include "ui/common/figure_export.h"
#include "ui/insight/chart_picture.h"
#include "ui/insight/insight_layout.h"
#include "ui/insight/insight_text.h"
#include "ui/insight/table_rows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

using Row = api::Shared<care::AnalyticsRow>;

constexpr int kChoiceGap = 14;
constexpr int kBundleWidth = 180;

// Each column has two functions, one for the text in the cell and one for the bare value. The bare
// value keeps numbers as numbers: as text, 10 would come before 9.
QList<CorvaneColumn<Row>> columns()
{
    auto number = [](qint64 n) { return CorvaneCell(QString::number(n)); };
    return {
        {QStringLiteral("label"), QStringLiteral("Name"),
         [](const Row &r) { return CorvaneCell(text(r->label())); },
         [](const Row &r) { return QVariant(text(r->label())); }, std::nullopt, 3,
         CorvaneAlign::Start},
        {QStringLiteral("hours"), QStringLiteral("Hours watched"),
         [](const Row &r) { return CorvaneCell(hoursText(r->hours_watched())); },
         [](const Row &r) {
             // Hours that are not known give an empty QVariant, so that no number stands in for
             // them.
             return isKnown(r->hours_watched()) ? QVariant(r->hours_watched()) : QVariant();
         },
         130, 1, CorvaneAlign::End},
        {QStringLiteral("homes"), QStringLiteral("Homes"),
         [number](const Row &r) { return number(r->homes()); },
         [](const Row &r) { return QVariant(r->homes()); }, 90, 1, CorvaneAlign::End},
        {QStringLiteral("peak"), QStringLiteral("Peak at once"),
         [number](const Row &r) { return number(r->peak_concurrent()); },
         [](const Row &r) { return QVariant(r->peak_concurrent()); }, 110, 1, CorvaneAlign::End},
        {QStringLiteral("starts"), QStringLiteral("Starts"),
         [number](const Row &r) { return number(r->starts()); },
         [](const Row &r) { return QVariant(r->starts()); }, 90, 1, CorvaneAlign::End},
    };
}

} // namespace

// The height grows with the rows between two limits: an empty table still gets at least kTableMin,
// and past kTableMax more rows add no height. std::clamp requires kTableMin to be no larger than
// kTableMax.
int AnalyticsPage::tableHeight(int rows)
{
    return std::clamp(rows * kRowHeight + kTableChrome, kTableMin, kTableMax);
}

AnalyticsPage::AnalyticsPage(state::Portal *portal, QWidget *parent)
    : SectionPage({QStringLiteral("Analytics"), QStringLiteral("page-analytics"), true, {}}, parent)
    , _portal(portal)
    , _header(
          insightHeader(QStringLiteral("an"),
                        {{QString::number(care::ANALYTICS_PERIOD_DAY), QStringLiteral("24 hours")},
                         {QString::number(care::ANALYTICS_PERIOD_WEEK), QStringLiteral("7 days")},
                         {QString::number(care::ANALYTICS_PERIOD_MONTH),
                          QStringLiteral("30 days")}}))
{
    setSubtitle(QStringLiteral("How much your subscribers watch, measured at their receivers."));
    auto *body = insightBody(content());
    buildChoices(body);
    addInsightBanners(body, _header);
    body->addWidget(buildFigures());
    body->addStretch(1);

    setActions({_header.exportButton});
    connect(_header.exportButton, &QAbstractButton::clicked, this, &AnalyticsPage::openExportMenu);

    // This needs the select made by buildChoices and runs before refresh, so that the options
    // exist when updateContent selects a bundle.
    rebuildChoices();
    startLoading();
    connect(CorvaneTheme::instance(), &CorvaneTheme::changed, this, &AnalyticsPage::refresh);
    refresh();
}

AnalyticsPage::~AnalyticsPage()
{
    // As a child of the page the controller outlives the page's own members, so it is disposed of
    // while they are still there.
    if (_controller)
        _controller->dispose();
}

void AnalyticsPage::buildChoices(QVBoxLayout *body)
{
    auto *choices = new QWidget;
    auto *flow = new FlowLayout(kChoiceGap, 8, choices);
    _group = new CorvaneSegmented(
        {{QString::number(care::ANALYTICS_GROUP_BUNDLE), QStringLiteral("By bundle")},
         {QString::number(care::ANALYTICS_GROUP_CHANNEL), QStringLiteral("By channel")},
         {QString::number(care::ANALYTICS_GROUP_HOUR_OF_DAY), QStringLiteral("By hour of day")}});
    _group->setObjectName(QStringLiteral("an-group"));
    _group->setAccessibleName(QStringLiteral("Grouping"));
    _bundle = new CorvaneSelect;
    _bundle->setObjectName(QStringLiteral("an-bundle"));
    _bundle->setPlaceholder(QStringLiteral("Choose"));
    _bundle->setMinimumWidth(kBundleWidth);
    _bundle->setAccessibleName(QStringLiteral("Bundle"));
    flow->addWidget(_header.period);
    flow->addWidget(_group);
    flow->addWidget(_bundle);
    flow->addWidget(_header.spinner);
    body->addWidget(choices);
}

QWidget *AnalyticsPage::buildFigures()
{
    QVBoxLayout *figures = nullptr;
    _figures = insightColumn(figures, kInsightSectionGap);
    auto *nowRow = new QHBoxLayout;
    nowRow->setSpacing(8);
    _now = insightLabel({}, CorvaneTextStyle::Headline, QStringLiteral("an-now"));
    nowRow->addWidget(_now);
    _sample = new CorvaneBadge(QStringLiteral("SAMPLE DATA"), CorvaneTone::Warning);
    _sample->setObjectName(QStringLiteral("an-sample"));
    nowRow->addWidget(_sample);
    nowRow->addStretch(1);
    figures->addLayout(nowRow);
    _note = insightLabel({}, CorvaneTextStyle::Secondary, QStringLiteral("an-note"));
    _note->setWordWrap(true);
    figures->addWidget(_note);

    QVBoxLayout *chartColumn = nullptr;
    QWidget *chartBox = insightColumn(chartColumn, 8);
    _chartTitle = insightLabel({}, CorvaneTextStyle::BodySemibold);
    chartColumn->addWidget(_chartTitle);
    _chart = new ChartView(QStringLiteral("Hours watched"));
    _chart->setObjectName(QStringLiteral("an-chart"));
    _chart->setFixedHeight(kChartHeight);
    chartColumn->addWidget(_chart);
    figures->addWidget(new Panel(chartBox, Panel::kPadding));

    // The name hours matches the key of a column in columns(), so the two have to be changed
    // together.
    _table = new CorvaneTable(QStringLiteral("hours"), false);
    _table->setObjectName(QStringLiteral("an-table"));
    _table->setAccessibleName(QStringLiteral("Viewing"));
    _table->setEmptyText(QStringLiteral("No viewing in this period."));
    _table->setColumns<Row>(columns());
    figures->addWidget(_table);
    return _figures;
}

void AnalyticsPage::startLoading()
{
    if (!_portal)
        return;
    // Only the bundle choice follows the portal: its options are the portal's bundles.
    _follower = new state::PortalFollower(_portal, state::PortalFollower::Bundles, this);
    connect(_follower, &state::PortalFollower::changed, this, &AnalyticsPage::rebuildChoices);
    _controller = new state::AnalyticsController(_portal->api(), this);
    connect(_controller, &state::AnalyticsController::changed, this, &AnalyticsPage::refresh);
    // The choices are sent to the controller alone. The page changes when the controller reports
    // back, so a click reaches the screen by the same path as the first load.
    connect(_header.period, &CorvaneSegmented::changed, this, [this](const QString &value) {
        _controller->setPeriod(care::AnalyticsPeriod(value.toInt()));
    });
    connect(_group, &CorvaneSegmented::changed, this, [this](const QString &value) {
        _controller->setGroup(care::AnalyticsGroup(value.toInt()));
    });
    connect(_bundle, &CorvaneSelect::changed, this,
            [this](const QString &value) { _controller->setBundle(value); });
    _controller->load();
}

void AnalyticsPage::openExportMenu()
{
    // Both files are made from loaded data, so the menu does not open until there is some.
    if (!_controller || !_controller->data())
        return;
    const QList<CorvaneMenuItem> items{{QStringLiteral("Save chart as PNG…"), std::nullopt,
                                        [this] {
                                            exportTo(QStringLiteral("Hours watched"),
                                                     QStringLiteral("png"),
                                                     &AnalyticsPage::saveChart);
                                        }},
                                       {QStringLiteral("Save table as CSV…"), std::nullopt, [this] {
                                            exportTo(QStringLiteral("Viewing"),
                                                     QStringLiteral("csv"),
                                                     &AnalyticsPage::saveTable);
                                        }}};
    showCorvaneMenu(_header.exportButton, items,
                    _header.exportButton->mapTo(window(),
                                                QPoint(0, _header.exportButton->height() + 2)));
}

void AnalyticsPage::exportTo(const QString &name, const QString &extension,
                             QString (AnalyticsPage::*save)(const QString &))
{
    exportFigure(
        name, extension, [this, save](const QString &path) { return (this->*save)(path); },
        _header.exportError);
}

QString AnalyticsPage::saveChart(const QString &path)
{
    return savePng(path, _chart);
}

QString AnalyticsPage::saveTable(const QString &path)
{
    QList<QList<CsvCell>> rows;
    // Going through the table's keys gives the file the order in which the table is sorted, rather
    // than the order of the response. A key without a row in the map is skipped.
    for (const QString &key : _table->sortedKeys()) {
        const care::AnalyticsRow *row = _rowsByKey.value(key);
        if (!row)
            continue;
        rows.append({CsvCell::of(text(row->label())), CsvCell::of(row->hours_watched()),
                     CsvCell::of(qint64(row->homes())), CsvCell::of(qint64(row->peak_concurrent())),
                     CsvCell::of(qint64(row->starts()))});
    }
    return writeFile(path, csvText({QStringLiteral("Name"), QStringLiteral("Hours watched"),
                                    QStringLiteral("Homes"), QStringLiteral("Peak at once"),
                                    QStringLiteral("Starts")},
                                   rows));
}

void AnalyticsPage::rebuildChoices()
{
    if (!_portal)
        return;
    CorvaneSelect::Options options{{QString(), QStringLiteral("All bundles")}};
    for (const auto &bundle : _portal->bundles())
        options.append({text(bundle->id()), text(bundle->name())});
    _bundle->setOptions(options);
}

void AnalyticsPage::showNothing()
{
    _figures->hide();
    _header.exportButton->setEnabled(false);
    _header.spinner->hide();
    _header.error->hide();
}

void AnalyticsPage::updateContent()
{
    if (!_controller) {
        showNothing();
        return;
    }
    const state::AnalyticsController &c = *_controller;
    _header.period->setSelected(QString::number(c.period()));
    _group->setSelected(QString::number(c.group()));
    _bundle->setSelected(c.bundleId());
    _header.spinner->setVisible(c.loading());
    _header.error->setVisible(c.error().has_value());
    _header.error->setText(c.error().value_or(QString()));
    const auto &data = c.data();
    // Loading and errors have displays of their own, so the empty text appears only when neither
    // applies and there is still no data.
    _header.empty->setVisible(!data && !c.loading() && !c.error());
    _figures->setVisible(bool(data));
    _header.exportButton->setEnabled(bool(data));
    if (!data)
        return;
    const care::Analytics &a = *data;
    // Zero and unknown are kept apart: 0 reads as 0 homes, 1 as 1 home, and a figure the service
    // does not know is said to be not available.
    _now->setText(
        a.homes_now_known()
            ? QStringLiteral("Watching now: ") + QString::number(a.homes_now())
                  + (a.homes_now() == 1 ? QStringLiteral(" home") : QStringLiteral(" homes"))
            : QStringLiteral("Watching now: not available"));
    _sample->setVisible(a.sample());
    _note->setVisible(!a.note().empty());
    _note->setText(text(a.note()));

    // Titles and the chart's shape follow the choices that produced the data on screen.
    const bool byHour = c.dataChoice().group == care::ANALYTICS_GROUP_HOUR_OF_DAY;
    _chartTitle->setText(byHour ? QStringLiteral("Hours watched, by hour of day")
                                : QStringLiteral("Hours watched over time"));
    const CorvanePalette &palette = CorvaneTheme::of(this);
    // The painter is made on each call with colours from the current palette, which is why the
    // theme's changed signal has to lead to refresh.
    _chart->setPainter(SimpleChartPainter{c.chartPoints(), byHour, palette.accent,
                                          palette.separator, palette.secondaryLabel});
    // This compares pointers, not contents. A refresh for a theme change, a spinner or an error
    // with the same response still in place leaves the table's rows and selection alone, whereas a
    // refill clears the selection.
    if (data != _shownData)
        rebuildTable(data);
}

void AnalyticsPage::rebuildTable(const api::Shared<care::Analytics> &data)
{
    _shownData = data;
    QList<Row> rows;
    rows.reserve(data->rows_size());
    QStringList keys;
    keys.reserve(data->rows_size());
    for (const auto &row : data->rows()) {
        // This pointer refers to one row but shares ownership of the whole response, so the row
        // stays valid for as long as the pointer is held, and no record is copied.
        rows.append(Row(data, &row));
        keys << text(row.key());
    }
    // Rows that share a key (or have none) are rows of their own, in the table and its export.
    keys = distinctKeys(keys);
    _rowsByKey.clear();
    // The key function below gets nothing but the row, so this map leads from the row's address to
    // its key. It is a local captured by reference and ends with this method, so the function can
    // only be used during the call to setRows.
    QHash<const care::AnalyticsRow *, QString> keyOf;
    // Keys and rows belong together by position, so the list of distinct keys has to keep the
    // length and order of the rows.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        _rowsByKey.insert(keys[i], rows[i].get());
        keyOf.insert(rows[i].get(), keys[i]);
    }
    _table->setRows<Row>(rows, [&keyOf](const Row &r) { return keyOf.value(r.get()); });
    // The old selection named a key of the previous response, which may now mean another row or
    // none.
    _table->setSelected({});
    _table->setFixedHeight(tableHeight(int(rows.size())));
    // Counts refills, not refreshes, so it stands still while the same response is on display.
    ++_tableFills;
}

} // namespace corvane::ui
