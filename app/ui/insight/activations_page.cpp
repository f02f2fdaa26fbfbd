/*
 * Builds the activations section once and then refills the same widgets whenever its controller or
 * the theme reports a change. The constructor assembles the widgets with the build methods,
 * creates the controller through startLoading and asks for a first refresh; updateContent then
 * decides which parts are visible and passes the data to the rebuild methods. Those overwrite
 * texts, colours and the chart's painter but create no widgets. Export goes the other way and
 * writes files from the controller's data and the chart widget. Without a portal there is no
 * controller, and the page shows no figures.
 */
#include "ui/insight/activations_page.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_spinner.h"
#include "overlays/corvane_menu.h"
#include "state/activations_controller.h"
#include "state/portal.h"
#include "theme/corvane_theme.h"
#include "ui/common/flow_layout.h"
#include "ui/common/page_frame.h"
#include "ui/common/text_format.h"
#include "ui/insight/activations_legend.h"
#include "ui/insight/benchmarks_panel.h"
#include "ui/insight/chart_painters.h"
#include "ui/common/figure_export.h"
#include "ui/insight/chart_picture.h"
#include "ui/insight/insight_layout.h"
#include "ui/insight/insight_text.h"
#include "ui/insight/packages_panel.h"
#include "ui/insight/reasons_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

const QString kDot = QStringLiteral("  ·  ");

} // namespace

ActivationsPage::ActivationsPage(state::Portal *portal, QWidget *parent)
    : SectionPage({QStringLiteral("Activations"), QStringLiteral("page-activations"), true, {}},
                  parent)
    , _portal(portal)
    , _header(insightHeader(
          QStringLiteral("act"),
          {{QString::number(care::ACTIVATIONS_PERIOD_DAYS_30), QStringLiteral("30 days")},
           {QString::number(care::ACTIVATIONS_PERIOD_DAYS_90), QStringLiteral("90 days")},
           {QString::number(care::ACTIVATIONS_PERIOD_MONTHS_12), QStringLiteral("12 months")},
           {QString::number(care::ACTIVATIONS_PERIOD_ALL), QStringLiteral("All time")}}))
{
    setSubtitle(QStringLiteral("The homes connected to your network, how that is changing, "
                               "and where it is heading."));
    auto *body = insightBody(content());
    buildChoices(body);
    addInsightBanners(body, _header);
    body->addWidget(buildFigures());
    body->addStretch(1);

    // Figures taken elsewhere: the chart as a PNG, the tables as CSV.
    setActions({_header.exportButton});
    connect(_header.exportButton, &QAbstractButton::clicked, this, &ActivationsPage::openExportMenu);

    // The widgets have to exist before this call, since a change reported by the controller leads
    // to refresh, which writes into them. The refresh at the end sets the first state in either
    // case, including the one without a portal, where no controller will send a signal.
    startLoading();
    // The painters take their colours from the palette: a switch of appearance paints anew.
    connect(CorvaneTheme::instance(), &CorvaneTheme::changed, this, &ActivationsPage::refresh);
    refresh();
}

ActivationsPage::~ActivationsPage()
{
    // The controller is a child of the page, so Qt deletes it only in the base destructors, after
    // the page's own members are gone. Disposing of it here happens while those members still
    // exist.
    if (_controller)
        _controller->dispose();
}

void ActivationsPage::buildChoices(QVBoxLayout *body)
{
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(_header.period);
    top->addWidget(_header.spinner);
    top->addStretch(1);
    body->addLayout(top);
}

QWidget *ActivationsPage::buildFigures()
{
    QVBoxLayout *figures = nullptr;
    // insightColumn sets the layout pointer it is given and returns the widget around it. Keeping
    // that widget in _figures lets updateContent hide all that stands below the banners with one
    // call.
    _figures = insightColumn(figures, kInsightSectionGap);
    figures->addWidget(buildHeadline());
    _note = insightLabel({}, CorvaneTextStyle::Secondary, QStringLiteral("act-note"));
    _note->setWordWrap(true);
    figures->addWidget(_note);
    // This banner and the history column take turns: rebuildHeadline shows the banner exactly when
    // updateContent hides _history.
    _noHistory = new CorvaneBanner(
        QStringLiteral("The history of your activations is not available right now. The figures "
                       "below are not shown rather than shown wrong."),
        CorvaneTone::Warning);
    _noHistory->setObjectName(QStringLiteral("act-nohistory"));
    figures->addWidget(_noHistory);
    figures->addWidget(buildHistory());
    return _figures;
}

QWidget *ActivationsPage::buildHeadline()
{
    QVBoxLayout *headline = nullptr;
    QWidget *box = insightColumn(headline, 4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(insightLabel(QStringLiteral("Active homes"), CorvaneTextStyle::Headline));
    _sample = new CorvaneBadge(QStringLiteral("SAMPLE DATA"), CorvaneTone::Warning);
    _sample->setObjectName(QStringLiteral("act-sample"));
    titleRow->addWidget(_sample);
    titleRow->addStretch(1);
    headline->addLayout(titleRow);
    auto *nowRow = new QHBoxLayout;
    nowRow->setSpacing(14);
    _now = insightLabel({}, CorvaneTextStyle::Title, QStringLiteral("act-now"));
    _change = insightLabel({}, CorvaneTextStyle::BodySemibold, QStringLiteral("act-change"));
    nowRow->addWidget(_now, 0, Qt::AlignBottom);
    nowRow->addWidget(_change, 0, Qt::AlignBottom);
    nowRow->addStretch(1);
    headline->addLayout(nowRow);
    _devices = insightLabel({}, CorvaneTextStyle::Secondary, QStringLiteral("act-devices"));
    headline->addWidget(_devices);
    return box;
}

QWidget *ActivationsPage::buildHistory()
{
    QVBoxLayout *history = nullptr;
    // The parts that depend on the history sit in this one column, so a response without a history
    // hides cards, chart, benchmarks, trend and both lower panels together while the headline
    // stays.
    _history = insightColumn(history, kInsightSectionGap);
    history->addWidget(buildCards());
    history->addWidget(buildChartPanel());
    _benchmarks = new BenchmarksPanel;
    history->addWidget(_benchmarks);
    history->addWidget(buildTrendPanel());
    auto *halves = new QWidget;
    auto *halvesFlow = new FlowLayout(kInsightCardGap, kInsightCardGap, halves);
    _packages = new PackagesPanel;
    halvesFlow->addWidget(_packages);
    _reasons = new ReasonsPanel;
    halvesFlow->addWidget(_reasons);
    history->addWidget(halves);
    return _history;
}

QWidget *ActivationsPage::buildCards()
{
    auto *box = new QWidget;
    auto *flow = new FlowLayout(kInsightCardGap, kInsightCardGap, box);
    flow->setUniformRunHeight(true);
    // The order of this list is a contract with rebuildCards, which addresses the cards by
    // position 0 to 4, and with the two roles set after the loop. A card inserted in the middle
    // shifts those after it, so the indexes have to change as well.
    const QList<QPair<QString, QString>>
        cards{{QStringLiteral("act-new"), QStringLiteral("New homes")},
              {QStringLiteral("act-removed"), QStringLiteral("Homes that left")},
              {QStringLiteral("act-net"), QStringLiteral("Net growth")},
              {QStringLiteral("act-growth"), QStringLiteral("Growth a month")},
              {QStringLiteral("act-churn"), QStringLiteral("Homes lost a month")}};
    for (const auto &[cardKey, title] : cards) {
        QVBoxLayout *content = nullptr;
        QWidget *contentBox = insightColumn(content, 2);
        content->addWidget(insightLabel(title, CorvaneTextStyle::Secondary));
        auto *value = insightLabel({}, CorvaneTextStyle::Title, cardKey);
        value->setFont(sizedFont(CorvaneTextStyle::Title, 24, QFont::Bold));
        content->addWidget(value);
        auto *caption = insightLabel({}, CorvaneTextStyle::Caption);
        caption->setWordWrap(true);
        content->addWidget(caption);
        content->addStretch(1);
        auto *panel = new Panel(contentBox, Panel::kPadding);
        panel->setFixedWidth(kCardWidth);
        flow->addWidget(panel);
        _cards.append(Card{value, caption});
    }
    _cards[0].value->setRole(CorvaneRole::Success);
    _cards[1].value->setRole(CorvaneRole::Danger);
    return box;
}

QWidget *ActivationsPage::buildChartPanel()
{
    QVBoxLayout *content = nullptr;
    QWidget *box = insightColumn(content, 6);
    content->addWidget(
        insightLabel(QStringLiteral("Homes over time"), CorvaneTextStyle::BodySemibold));
    _chartCaption = insightLabel({}, CorvaneTextStyle::Secondary);
    _chartCaption->setWordWrap(true);
    content->addWidget(_chartCaption);
    _chart = new ChartView(QStringLiteral("Homes over time"));
    _chart->setObjectName(QStringLiteral("act-chart"));
    _chart->setFixedHeight(kChartHeight);
    content->addWidget(_chart);
    _legend = new ActivationsLegend;
    content->addWidget(_legend);
    return new Panel(box, Panel::kPadding);
}

QWidget *ActivationsPage::buildTrendPanel()
{
    QVBoxLayout *content = nullptr;
    QWidget *box = insightColumn(content, 8);
    content->addWidget(insightLabel(QStringLiteral("Trend"), CorvaneTextStyle::BodySemibold));
    // The texts for three states are built side by side: trend unknown, trend with a projection,
    // and trend without one. rebuildTrend only switches their visibility and fills them in.
    _trendUnknown = insightLabel(unknownTrendText(), CorvaneTextStyle::Secondary);
    content->addWidget(_trendUnknown);
    _trendText = insightLabel({}, CorvaneTextStyle::Body, QStringLiteral("act-trend-text"));
    _trendText->setWordWrap(true);
    content->addWidget(_trendText);
    _projectionRow = new QWidget;
    auto *row = new QHBoxLayout(_projectionRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *badge = new CorvaneBadge(QStringLiteral("PROJECTION"), CorvaneTone::Warning);
    badge->setObjectName(QStringLiteral("act-projection"));
    row->addWidget(badge, 0, Qt::AlignTop);
    _projectionText = insightLabel({}, CorvaneTextStyle::Body,
                                   QStringLiteral("act-projection-text"));
    _projectionText->setRole(CorvaneRole::SecondaryLabel);
    _projectionText->setWordWrap(true);
    row->addWidget(_projectionText, 1);
    content->addWidget(_projectionRow);
    _noProjection = insightLabel(QStringLiteral(
                                     "No projection: the number of homes is not available."),
                                 CorvaneTextStyle::Secondary);
    content->addWidget(_noProjection);
    auto *panel = new Panel(box, Panel::kPadding);
    panel->setObjectName(QStringLiteral("act-trend"));
    return panel;
}

void ActivationsPage::startLoading()
{
    // Without a portal no controller is made and no choice is connected, so _controller stays null
    // and updateContent falls back to showNothing.
    if (!_portal)
        return;
    _controller = new state::ActivationsController(_portal->api(), this);
    // The signal is connected before load is called, so that a change reported during the call
    // also reaches the page.
    connect(_controller, &state::ActivationsController::changed, this, &ActivationsPage::refresh);
    // The segment values are the enum numbers that the constructor wrote as text, so toInt turns
    // the clicked value back into the same period.
    connect(_header.period, &CorvaneSegmented::changed, this, [this](const QString &value) {
        _controller->setPeriod(care::ActivationsPeriod(value.toInt()));
    });
    _controller->load();
    _controller->loadBenchmarks();
}

void ActivationsPage::openExportMenu()
{
    QList<CorvaneMenuItem> items;
    items.append({QStringLiteral("Save chart as PNG…"), std::nullopt, [this] {
                      exportTo(QStringLiteral("Homes over time"), QStringLiteral("png"),
                               &ActivationsPage::saveChart);
                  }});
    // isVisibleTo asks whether the panel would show if the page did. It is false when the panel or
    // the history column around it has been hidden, and does not depend on the page being on
    // screen at the moment.
    if (_packages->isVisibleTo(this))
        items.append({QStringLiteral("Save packages as CSV…"), std::nullopt, [this] {
                          exportTo(QStringLiteral("Homes by package"), QStringLiteral("csv"),
                                   &ActivationsPage::savePackages);
                      }});
    // The conditional yields a shared pointer of its own, whose life the reference extends, so the
    // records stay alive while this method reads them. The save methods below rely on the same.
    const auto &data = _controller ? _controller->data() : nullptr;
    if (data && data->reasons_known())
        items.append({QStringLiteral("Save reasons as CSV…"), std::nullopt, [this] {
                          exportTo(QStringLiteral("Why homes left"), QStringLiteral("csv"),
                                   &ActivationsPage::saveReasons);
                      }});
    showCorvaneMenu(_header.exportButton, items,
                    _header.exportButton->mapTo(window(),
                                                QPoint(0, _header.exportButton->height() + 2)));
}

void ActivationsPage::exportTo(const QString &name, const QString &extension,
                               QString (ActivationsPage::*save)(const QString &))
{
    // The name takes its period from dataPeriod, the source that the headline and cards use as
    // well, rather than from the selection in the header. The file is therefore named after the
    // period the page's texts mention, even if another one has been chosen since.
    const QString phrase = _controller ? periodPhrase(_controller->dataPeriod()) : QString();
    exportFigure(
        name + QStringLiteral(", ") + phrase, extension,
        [this, save](const QString &path) { return (this->*save)(path); }, _header.exportError);
}

QString ActivationsPage::saveChart(const QString &path)
{
    return savePng(path, _chart);
}

QString ActivationsPage::savePackages(const QString &path)
{
    const auto &data = _controller ? _controller->data() : nullptr;
    QList<QList<CsvCell>> rows;
    // With no data, or with the packages unknown, rows stays empty and only the column titles are
    // passed on to the file.
    if (data && data->by_package_known()) {
        // A package without a label is named by its key, and a count the service does not know
        // becomes an unknown cell instead of a 0 that would read as a measurement. With 12 active
        // homes, 3 added and the removals unknown, the cells are the name, 12, 3 and unknown.
        for (const auto &row : data->by_package())
            rows.append(
                {CsvCell::of(text(row.label().empty() ? row.key() : row.label())),
                 CsvCell::of(qint64(row.active())),
                 row.added_known() ? CsvCell::of(qint64(row.added())) : CsvCell::unknown(),
                 row.removed_known() ? CsvCell::of(qint64(row.removed())) : CsvCell::unknown()});
    }
    return writeFile(path, csvText({QStringLiteral("Package"), QStringLiteral("Homes"),
                                    QStringLiteral("New"), QStringLiteral("Left")},
                                   rows));
}

QString ActivationsPage::saveReasons(const QString &path)
{
    const auto &data = _controller ? _controller->data() : nullptr;
    QList<QList<CsvCell>> rows;
    if (data && data->reasons_known()) {
        for (const auto &row : data->removal_reasons())
            rows.append({CsvCell::of(text(row.label())), CsvCell::of(qint64(row.count()))});
    }
    return writeFile(path, csvText({QStringLiteral("Reason"), QStringLiteral("Homes")}, rows));
}

void ActivationsPage::showNothing()
{
    _header.period->setSelected(QString::number(care::ACTIVATIONS_PERIOD_DAYS_30));
    _header.spinner->hide();
    _header.error->hide();
    _figures->hide();
    _header.exportButton->setEnabled(false);
}

void ActivationsPage::updateContent()
{
    if (!_controller) {
        showNothing();
        return;
    }
    const state::ActivationsController &c = *_controller;
    // The controller can be reached through controller(), so its period can change without a click
    // here. Setting the selector from it keeps the two in step.
    _header.period->setSelected(QString::number(c.period()));
    _header.spinner->setVisible(c.loading());
    _header.error->setVisible(c.error().has_value());
    _header.error->setText(c.error().value_or(QString()));
    const auto &data = c.data();
    // The empty text needs all three conditions: it stays hidden while a load runs or an error is
    // displayed, so the page does not claim there is nothing before an answer has come.
    _header.empty->setVisible(!data && !c.loading() && !c.error());
    // The figures depend on the data alone, so a spinner or an error can stand above figures that
    // are already loaded.
    _figures->setVisible(bool(data));
    // Export needs the history and not just any data, because the chart and the panels are filled
    // only when it is known.
    _header.exportButton->setEnabled(data && data->history_known());
    if (!data)
        return;
    const care::Activations &a = *data;
    rebuildHeadline(a);
    _history->setVisible(a.history_known());
    // The calls below read figures of the history. Texts from an earlier response may remain in
    // the hidden column; they are replaced in the same call that shows it again.
    if (!a.history_known())
        return;
    rebuildCards(a);
    rebuildChart(a);
    _benchmarks->setBenchmarks(c.benchmarks(), c.benchmarksError(), CorvaneTheme::of(this));
    rebuildTrend(a);
    _packages->setActivations(a);
    _reasons->setActivations(a);
}

void ActivationsPage::rebuildHeadline(const care::Activations &a)
{
    const QString phrase = periodPhrase(_controller->dataPeriod());
    _sample->setVisible(a.sample());
    // A number is set in size 44; the words used in its place are longer and get 26.
    if (a.active_now_known()) {
        _now->setFont(sizedFont(CorvaneTextStyle::Title, 44, QFont::Bold));
        _now->setText(wholeNumber(a.active_now()));
    } else {
        _now->setFont(sizedFont(CorvaneTextStyle::Title, 26, QFont::Bold));
        _now->setText(QStringLiteral("Not available"));
    }
    _change->setVisible(a.history_known());
    QString change = signedNumber(a.net_growth()) + QStringLiteral(" homes in ") + phrase;
    if (a.growth_pct_known() && isKnown(a.growth_pct()))
        change += QStringLiteral(" (") + percentText(a.growth_pct()) + QLatin1Char(')');
    _change->setText(change);
    // Only a loss gets the danger colour. A net growth of 0 counts as success.
    _change->setRole(a.net_growth() < 0 ? CorvaneRole::Danger : CorvaneRole::Success);

    QStringList parts;
    if (a.devices_known())
        parts << wholeNumber(a.devices_now()) + QLatin1Char(' ')
                     + (a.devices_now() == 1 ? QStringLiteral("device") : QStringLiteral("devices"))
                     + QStringLiteral(" in those homes");
    if (a.paused_known())
        parts << wholeNumber(a.paused_now()) + QStringLiteral(" paused");
    // A missing device count is named last, after the paused homes: with devices unknown and 3
    // paused, the line reads 3 paused, the dot, then Number of devices: not available. One of the
    // two device texts is always present, so the line is never empty.
    if (!a.devices_known())
        parts << QStringLiteral("Number of devices: not available");
    _devices->setText(parts.join(kDot));
    _note->setVisible(!a.note().empty());
    _note->setText(text(a.note()));
    _noHistory->setVisible(!a.history_known());
}

void ActivationsPage::rebuildCards(const care::Activations &a)
{
    const QString in = QStringLiteral("in ") + periodPhrase(_controller->dataPeriod());
    _cards[0].value->setText(wholeNumber(a.new_in_period()));
    _cards[0].caption->setText(in);
    _cards[1].value->setText(wholeNumber(a.removed_in_period()));
    _cards[1].caption->setText(in);
    _cards[2].value->setText(signedNumber(a.net_growth()));
    _cards[2].caption->setText(QStringLiteral("new minus left"));
    // A figure that is not a number reads like one the service does not know.
    const QString notAvailable = QStringLiteral("Not available");
    // The card shows the monthly rate and its caption the rate over the whole period, so both have
    // to be usable numbers before either is shown. Otherwise the caption says what is needed for
    // them.
    const bool growth = a.growth_pct_known() && isKnown(a.growth_pct_per_month())
                        && isKnown(a.growth_pct());
    _cards[3].value->setText(growth ? percentText(a.growth_pct_per_month()) : notAvailable);
    _cards[3].caption->setText(growth ? percentText(a.growth_pct())
                                            + QStringLiteral(" over the period")
                                      : QStringLiteral("needs the number of homes at the start"));
    const bool churn = a.churn_known() && isKnown(a.churn_pct_per_month());
    _cards[4].value->setText(churn ? shareText(a.churn_pct_per_month()) : notAvailable);
    _cards[4].caption->setText(QStringLiteral("share of your homes that leave"));
}

void ActivationsPage::rebuildChart(const care::Activations &a)
{
    _chartCaption->setText(a.series_active_known()
                               ? QStringLiteral("The line is the homes you have. Bars below are "
                                                "new homes (up) and homes that left (down).")
                               : QStringLiteral("The number of homes is not available, so only "
                                                "new and removed homes are shown."));
    // The chart is dereferenced below, so the controller must hold one by now. updateContent calls
    // this only after it has found data with a known history.
    const state::ChartDataPtr &chart = _controller->chart();
    _chart->setPainter(
        ActivationsChartPainter{chart, ActivationsColors::of(CorvaneTheme::of(this))});
    const QString days = QString::number(chart->averageDays);
    // Only entries whose series can be absent are switched. New homes and homes that left are
    // drawn in either case, so their entries stay as they are.
    _legend->setEntryVisible(QStringLiteral("active"), a.series_active_known());
    _legend->setEntryVisible(QStringLiteral("new-average"), !chart->addedAverage.isEmpty());
    _legend->setEntryText(QStringLiteral("new-average"),
                          QStringLiteral("New, ") + days + QStringLiteral("-day average"));
    _legend->setEntryVisible(QStringLiteral("left-average"), !chart->removedAverage.isEmpty());
    _legend->setEntryText(QStringLiteral("left-average"),
                          QStringLiteral("Left, ") + days + QStringLiteral("-day average"));
    _legend->setEntryVisible(QStringLiteral("projection"), !chart->projection.isEmpty());
}

void ActivationsPage::rebuildTrend(const care::Activations &a)
{
    const care::ActivationTrend &trend = a.trend();
    const bool known = trendKnown(trend);
    // An unknown trend shows just the sentence that says so; a known one shows its text plus
    // either the projection row or the line saying there is no projection.
    _trendUnknown->setVisible(!known);
    _trendText->setVisible(known);
    _projectionRow->setVisible(known && trend.projection());
    _noProjection->setVisible(known && !trend.projection());
    if (!known)
        return;
    _trendText->setText(trendSentence(trend));
    // The wording is fixed at 30 days, whatever period is selected in the header. The service's
    // own note, if there is one, goes between the estimate and the closing sentence.
    QString projection = QStringLiteral("About ") + wholeNumber(trend.projected_active())
                         + QStringLiteral(" homes in 30 days.");
    if (!trend.projection_note().empty())
        projection += QLatin1Char(' ') + text(trend.projection_note());
    _projectionText->setText(projection
                             + QStringLiteral(" This is an estimate, not a measurement."));
}

} // namespace corvane::ui
