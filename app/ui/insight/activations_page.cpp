#include "ui/insight/activations_page.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_button.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_spinner.h"
#include "state/activations_controller.h"
#include "state/portal.h"
#include "theme/corvane_theme.h"
#include "overlays/corvane_menu.h"
#include "ui/insight/figure_export.h"
#include "ui/common/flow_layout.h"
#include "ui/insight/insight_text.h"
#include "ui/common/page_frame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

constexpr int kSectionGap = 16;
constexpr int kCardGap = 12;
constexpr int kBenchRowGap = 14;
constexpr int kSpinnerRadius = 9;
constexpr QMargins kPanelPadding{14, 12, 14, 14};
const QString kDot = QStringLiteral("  ·  ");

QString key(const std::string &text)
{
    return QString::fromStdString(text);
}

CorvaneLabel *label(const QString &text, CorvaneTextStyle style, const QString &objectName = {})
{
    auto *l = new CorvaneLabel(text, style);
    if (!objectName.isEmpty())
        l->setObjectName(objectName);
    return l;
}

QFont sized(CorvaneTextStyle style, int pixelSize, QFont::Weight weight)
{
    QFont font = corvaneFont(style);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QWidget *column(QVBoxLayout *&layout, int spacing)
{
    auto *box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

CorvaneTone positionTone(const QString &position)
{
    if (position == QLatin1String("top quarter"))
        return CorvaneTone::Success;
    if (position == QLatin1String("upper middle"))
        return CorvaneTone::Accent;
    if (position == QLatin1String("bottom quarter"))
        return CorvaneTone::Danger;
    return CorvaneTone::Warning;
}

enum class SampleKind { Line, Block, Dashed };

// The coloured sample in front of a legend entry.
class LegendSample : public QWidget {
public:
    LegendSample(SampleKind kind, CorvaneRole role)
        : _kind(kind)
        , _role(role)
    {
        setFixedSize(18, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor color = CorvaneTheme::of(this).role(_role);
        QPainter p(this);
        switch (_kind) {
        case SampleKind::Line:
            p.fillRect(QRectF(0, 4, 18, 2), color);
            break;
        case SampleKind::Block:
            p.fillRect(QRectF(0, 0, 12, 10), withOpacity(color, 0.75));
            break;
        case SampleKind::Dashed:
            for (int i = 0; i < 3; ++i)
                p.fillRect(QRectF(i * 6, 4, 4, 2), color);
            break;
        }
    }

private:
    SampleKind _kind;
    CorvaneRole _role;
};

// A bar whose filled part is a fraction of its width.
class ShareBar : public QWidget {
public:
    ShareBar() { setFixedHeight(8); }
    void setFraction(double fraction)
    {
        if (fraction == _fraction)
            return;
        _fraction = fraction;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_fraction <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(CorvaneTheme::of(this).danger, 0.75));
        p.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 2, 2);
    }

private:
    double _fraction = 0;
};

} // namespace

struct ActivationsPage::Card {
    Panel *panel;
    CorvaneLabel *value;
    CorvaneLabel *caption;
};

struct ActivationsPage::BenchmarkRowView {
    QWidget *box;
    CorvaneLabel *title;
    CorvaneBadge *position;
    CorvaneLabel *lowerIsBetter;
    CorvaneLabel *values;
    ChartView *band;
    CorvaneLabel *cohort;
};

struct ActivationsPage::PackageRowView {
    QWidget *box;
    CorvaneLabel *name;
    CorvaneLabel *active;
    CorvaneLabel *added;
    CorvaneLabel *removed;
};

struct ActivationsPage::ReasonRowView {
    QWidget *box;
    CorvaneLabel *name;
    ShareBar *bar;
    CorvaneLabel *count;
};

ActivationsPage::ActivationsPage(state::Portal *portal, QWidget *parent)
    : QWidget(parent)
    , _portal(portal)
{
    setObjectName(QStringLiteral("page-activations"));
    QVBoxLayout *body = nullptr;
    QWidget *bodyBox = column(body, kSectionGap);
    _page = new AppPage(QStringLiteral("Activations"), bodyBox, true);
    _page->setSubtitle(QStringLiteral("The homes connected to your network, how that is changing, "
                                      "and where it is heading."));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);

    // The period and the busy indicator.
    _period = new CorvaneSegmented(
        {{QString::number(care::ACTIVATIONS_PERIOD_DAYS_30), QStringLiteral("30 days")},
         {QString::number(care::ACTIVATIONS_PERIOD_DAYS_90), QStringLiteral("90 days")},
         {QString::number(care::ACTIVATIONS_PERIOD_MONTHS_12), QStringLiteral("12 months")},
         {QString::number(care::ACTIVATIONS_PERIOD_ALL), QStringLiteral("All time")}});
    _period->setObjectName(QStringLiteral("act-period"));
    _period->setAccessibleName(QStringLiteral("Period"));
    _spinner = new CorvaneSpinner(kSpinnerRadius);
    _spinner->setObjectName(QStringLiteral("act-loading"));
    _spinner->setAccessibleName(QStringLiteral("Loading"));
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(_period);
    top->addWidget(_spinner);
    top->addStretch(1);
    body->addLayout(top);

    _error = new CorvaneBanner({}, CorvaneTone::Danger);
    _error->setObjectName(QStringLiteral("act-error"));
    body->addWidget(_error);
    _exportError = new CorvaneBanner({}, CorvaneTone::Danger);
    _exportError->setObjectName(QStringLiteral("act-export-error"));
    _exportError->hide();
    body->addWidget(_exportError);
    _empty = new CorvaneEmpty(QStringLiteral("Nothing to show yet."));
    _empty->setObjectName(QStringLiteral("act-empty"));
    body->addWidget(_empty);

    QVBoxLayout *figures = nullptr;
    _figures = column(figures, kSectionGap);
    body->addWidget(_figures);
    body->addStretch(1);

    // Figures taken elsewhere: the chart as a PNG, the tables as CSV.
    _export = new CorvaneButton(QStringLiteral("Export…"));
    _export->setObjectName(QStringLiteral("act-export"));
    _export->setCompact(true);
    _page->setActions({_export});
    connect(_export, &QAbstractButton::clicked, this, &ActivationsPage::openExportMenu);

    // Headline.
    QVBoxLayout *headline = nullptr;
    QWidget *headlineBox = column(headline, 4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(label(QStringLiteral("Active homes"), CorvaneTextStyle::Headline));
    _sample = new CorvaneBadge(QStringLiteral("SAMPLE DATA"), CorvaneTone::Warning);
    _sample->setObjectName(QStringLiteral("act-sample"));
    titleRow->addWidget(_sample);
    titleRow->addStretch(1);
    headline->addLayout(titleRow);
    auto *nowRow = new QHBoxLayout;
    nowRow->setSpacing(14);
    _now = label({}, CorvaneTextStyle::Title, QStringLiteral("act-now"));
    _change = label({}, CorvaneTextStyle::BodySemibold, QStringLiteral("act-change"));
    nowRow->addWidget(_now, 0, Qt::AlignBottom);
    nowRow->addWidget(_change, 0, Qt::AlignBottom);
    nowRow->addStretch(1);
    headline->addLayout(nowRow);
    _devices = label({}, CorvaneTextStyle::Secondary, QStringLiteral("act-devices"));
    headline->addWidget(_devices);
    figures->addWidget(headlineBox);
    _note = label({}, CorvaneTextStyle::Secondary, QStringLiteral("act-note"));
    _note->setWordWrap(true);
    figures->addWidget(_note);
    _noHistory = new CorvaneBanner(
        QStringLiteral("The history of your activations is not available right now. The figures "
                       "below are not shown rather than shown wrong."),
        CorvaneTone::Warning);
    _noHistory->setObjectName(QStringLiteral("act-nohistory"));
    figures->addWidget(_noHistory);

    QVBoxLayout *history = nullptr;
    _history = column(history, kSectionGap);
    figures->addWidget(_history);
    history->addWidget(buildCards());
    history->addWidget(buildChartPanel());
    history->addWidget(buildBenchmarksPanel());
    history->addWidget(buildTrendPanel());
    auto *halves = new QWidget;
    auto *halvesFlow = new FlowLayout(kCardGap, kCardGap, halves);
    halvesFlow->addWidget(buildPackagesPanel());
    halvesFlow->addWidget(buildReasonsPanel());
    history->addWidget(halves);

    if (_portal) {
        _controller = new state::ActivationsController(_portal->api(), this);
        connect(_controller, &state::ActivationsController::changed, this,
                &ActivationsPage::rebuild);
        connect(_period, &CorvaneSegmented::changed, this, [this](const QString &value) {
            _controller->setPeriod(care::ActivationsPeriod(value.toInt()));
        });
        _controller->load();
        _controller->loadBenchmarks();
    }
    // The painters take their colours from the palette: a switch of appearance paints anew.
    connect(CorvaneTheme::instance(), &CorvaneTheme::changed, this, &ActivationsPage::rebuild);
    rebuild();
}

ActivationsPage::~ActivationsPage()
{
    if (_controller)
        _controller->dispose();
    qDeleteAll(_cards);
    qDeleteAll(_benchViews);
    qDeleteAll(_packageViews);
    qDeleteAll(_reasonViews);
}

QWidget *ActivationsPage::buildCards()
{
    auto *box = new QWidget;
    auto *flow = new FlowLayout(kCardGap, kCardGap, box);
    flow->setUniformRunHeight(true);
    const QList<QPair<QString, QString>>
        cards{{QStringLiteral("act-new"), QStringLiteral("New homes")},
              {QStringLiteral("act-removed"), QStringLiteral("Homes that left")},
              {QStringLiteral("act-net"), QStringLiteral("Net growth")},
              {QStringLiteral("act-growth"), QStringLiteral("Growth a month")},
              {QStringLiteral("act-churn"), QStringLiteral("Homes lost a month")}};
    for (const auto &[cardKey, title] : cards) {
        QVBoxLayout *content = nullptr;
        QWidget *contentBox = column(content, 2);
        content->addWidget(label(title, CorvaneTextStyle::Secondary));
        auto *value = label({}, CorvaneTextStyle::Title, cardKey);
        value->setFont(sized(CorvaneTextStyle::Title, 24, QFont::Bold));
        content->addWidget(value);
        auto *caption = label({}, CorvaneTextStyle::Caption);
        caption->setWordWrap(true);
        content->addWidget(caption);
        content->addStretch(1);
        auto *panel = new Panel(contentBox, kPanelPadding);
        panel->setFixedWidth(kCardWidth);
        flow->addWidget(panel);
        _cards.append(new Card{panel, value, caption});
    }
    _cards[0]->value->setRole(CorvaneRole::Success);
    _cards[1]->value->setRole(CorvaneRole::Danger);
    return box;
}

QWidget *ActivationsPage::buildChartPanel()
{
    QVBoxLayout *content = nullptr;
    QWidget *box = column(content, 6);
    content->addWidget(label(QStringLiteral("Homes over time"), CorvaneTextStyle::BodySemibold));
    _chartCaption = label({}, CorvaneTextStyle::Secondary);
    _chartCaption->setWordWrap(true);
    content->addWidget(_chartCaption);
    _chart = new ChartView(QStringLiteral("Homes over time"));
    _chart->setObjectName(QStringLiteral("act-chart"));
    _chart->setFixedHeight(kChartHeight);
    content->addWidget(_chart);

    _legend = new QWidget;
    _legend->setObjectName(QStringLiteral("act-legend"));
    auto *flow = new FlowLayout(18, 6, _legend);
    struct Entry {
        const char *id;
        SampleKind kind;
        CorvaneRole role;
        const char *text;
    };
    const Entry entries[] = {
        {"active", SampleKind::Line, CorvaneRole::Accent, "Active homes"},
        {"new", SampleKind::Block, CorvaneRole::Success, "New homes"},
        {"left", SampleKind::Block, CorvaneRole::Danger, "Homes that left"},
        {"new-average", SampleKind::Line, CorvaneRole::Success, ""},
        {"left-average", SampleKind::Line, CorvaneRole::Danger, ""},
        {"projection", SampleKind::Dashed, CorvaneRole::Warning, "Projection (not measured)"},
    };
    for (const Entry &e : entries) {
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("legend-") + QLatin1String(e.id));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new LegendSample(e.kind, e.role));
        row->addWidget(label(QString::fromUtf8(e.text), CorvaneTextStyle::Caption));
        flow->addWidget(entry);
        _legendEntries.insert(QLatin1String(e.id), entry);
    }
    content->addWidget(_legend);
    return new Panel(box, kPanelPadding);
}

QWidget *ActivationsPage::buildBenchmarksPanel()
{
    QVBoxLayout *content = nullptr;
    QWidget *box = column(content, 8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        label(QStringLiteral("Compared to similar networks"), CorvaneTextStyle::BodySemibold));
    _benchSample = new CorvaneBadge(QStringLiteral("SAMPLE"), CorvaneTone::Warning);
    _benchSample->setObjectName(QStringLiteral("bench-sample"));
    header->addWidget(_benchSample);
    header->addStretch(1);
    content->addLayout(header);
    _benchSpinner = new CorvaneSpinner(kSpinnerRadius);
    _benchSpinner->setAccessibleName(QStringLiteral("Loading"));
    content->addWidget(_benchSpinner);
    _benchError = label({}, CorvaneTextStyle::Secondary, QStringLiteral("bench-error"));
    _benchError->setWordWrap(true);
    content->addWidget(_benchError);
    _benchSuppressed = label({}, CorvaneTextStyle::Body, QStringLiteral("bench-suppressed"));
    _benchSuppressed->setWordWrap(true);
    content->addWidget(_benchSuppressed);
    _benchRowsBox = column(_benchRows, kBenchRowGap);
    content->addWidget(_benchRowsBox);
    _benchUnavailable = label({}, CorvaneTextStyle::Caption, QStringLiteral("bench-unavailable"));
    _benchUnavailable->setWordWrap(true);
    content->addWidget(_benchUnavailable);
    _benchFootnote = label(QStringLiteral("The middle is the median of the networks; the band is "
                                          "the middle half of them. No network is named. Based on "
                                          "networks that agreed to be compared."),
                           CorvaneTextStyle::Caption);
    _benchFootnote->setRole(CorvaneRole::TertiaryLabel);
    _benchFootnote->setWordWrap(true);
    content->addWidget(_benchFootnote);
    _benchPanel = new Panel(box, kPanelPadding);
    _benchPanel->setObjectName(QStringLiteral("act-benchmarks"));
    return _benchPanel;
}

QWidget *ActivationsPage::buildTrendPanel()
{
    QVBoxLayout *content = nullptr;
    QWidget *box = column(content, 8);
    content->addWidget(label(QStringLiteral("Trend"), CorvaneTextStyle::BodySemibold));
    _trendUnknown = label(QStringLiteral("There is not enough history yet to show a trend."),
                          CorvaneTextStyle::Secondary);
    content->addWidget(_trendUnknown);
    _trendText = label({}, CorvaneTextStyle::Body, QStringLiteral("act-trend-text"));
    _trendText->setWordWrap(true);
    content->addWidget(_trendText);
    _projectionRow = new QWidget;
    auto *row = new QHBoxLayout(_projectionRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *badge = new CorvaneBadge(QStringLiteral("PROJECTION"), CorvaneTone::Warning);
    badge->setObjectName(QStringLiteral("act-projection"));
    row->addWidget(badge, 0, Qt::AlignTop);
    _projectionText = label({}, CorvaneTextStyle::Body, QStringLiteral("act-projection-text"));
    _projectionText->setRole(CorvaneRole::SecondaryLabel);
    _projectionText->setWordWrap(true);
    row->addWidget(_projectionText, 1);
    content->addWidget(_projectionRow);
    _noProjection = label(QStringLiteral("No projection: the number of homes is not available."),
                          CorvaneTextStyle::Secondary);
    content->addWidget(_noProjection);
    auto *panel = new Panel(box, kPanelPadding);
    panel->setObjectName(QStringLiteral("act-trend"));
    return panel;
}

QWidget *ActivationsPage::buildPackagesPanel()
{
    QVBoxLayout *content = nullptr;
    QWidget *box = column(content, 6);
    content->addWidget(label(QStringLiteral("By package"), CorvaneTextStyle::BodySemibold));
    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(label(QStringLiteral("Package"), CorvaneTextStyle::Caption), 1);
    for (const char *title : {"Homes", "New", "Left"}) {
        auto *h = label(QString::fromUtf8(title), CorvaneTextStyle::Body);
        h->setFont(sized(CorvaneTextStyle::Body, 11, QFont::Normal));
        h->setRole(CorvaneRole::SecondaryLabel);
        h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->setFixedWidth(kNumberColumn);
        header->addWidget(h);
    }
    content->addLayout(header);
    QWidget *rows = column(_packageRows, 4);
    content->addWidget(rows);
    _packagesPanel = new Panel(box, kPanelPadding);
    _packagesPanel->setObjectName(QStringLiteral("act-packages"));
    _packagesPanel->setFixedWidth(kHalfPanelWidth);
    return _packagesPanel;
}

QWidget *ActivationsPage::buildReasonsPanel()
{
    QVBoxLayout *content = nullptr;
    QWidget *box = column(content, 6);
    content->addWidget(label(QStringLiteral("Why homes left"), CorvaneTextStyle::BodySemibold));
    _reasonsUnknown = label(QStringLiteral("The reasons are not recorded, so none are shown."),
                            CorvaneTextStyle::Secondary, QStringLiteral("act-reasons-unknown"));
    content->addWidget(_reasonsUnknown);
    _reasonsNone = label(QStringLiteral("No homes left in this period."),
                         CorvaneTextStyle::Secondary);
    content->addWidget(_reasonsNone);
    QWidget *rows = column(_reasonRows, 6);
    content->addWidget(rows);
    content->addStretch(1);
    auto *panel = new Panel(box, kPanelPadding);
    panel->setObjectName(QStringLiteral("act-reasons"));
    panel->setFixedWidth(kHalfPanelWidth);
    return panel;
}

void ActivationsPage::openExportMenu()
{
    QList<CorvaneMenuItem> items;
    items.append({QStringLiteral("Save chart as PNG…"), std::nullopt, [this] {
                      exportTo(QStringLiteral("Homes over time"), QStringLiteral("png"),
                               &ActivationsPage::saveChart);
                  }});
    if (_packagesPanel->isVisibleTo(this))
        items.append({QStringLiteral("Save packages as CSV…"), std::nullopt, [this] {
                          exportTo(QStringLiteral("Homes by package"), QStringLiteral("csv"),
                                   &ActivationsPage::savePackages);
                      }});
    const auto &data = _controller ? _controller->data() : nullptr;
    if (data && data->reasons_known())
        items.append({QStringLiteral("Save reasons as CSV…"), std::nullopt, [this] {
                          exportTo(QStringLiteral("Why homes left"), QStringLiteral("csv"),
                                   &ActivationsPage::saveReasons);
                      }});
    showCorvaneMenu(_export, items, _export->mapTo(window(), QPoint(0, _export->height() + 2)));
}

void ActivationsPage::exportTo(const QString &name, const QString &extension,
                               QString (ActivationsPage::*save)(const QString &))
{
    const QString phrase = _controller ? periodPhrase(_controller->dataPeriod()) : QString();
    exportFigure(
        name + QStringLiteral(", ") + phrase, extension,
        [this, save](const QString &path) { return (this->*save)(path); }, _exportError);
}

QString ActivationsPage::saveChart(const QString &path)
{
    return writeFile(path, pngOf(_chart));
}

QString ActivationsPage::savePackages(const QString &path)
{
    const auto &data = _controller ? _controller->data() : nullptr;
    QList<QList<CsvCell>> rows;
    if (data && data->by_package_known()) {
        for (const auto &row : data->by_package())
            rows.append(
                {CsvCell::of(key(row.label().empty() ? row.key() : row.label())),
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
            rows.append({CsvCell::of(key(row.label())), CsvCell::of(qint64(row.count()))});
    }
    return writeFile(path, csvText({QStringLiteral("Reason"), QStringLiteral("Homes")}, rows));
}

void ActivationsPage::rebuild()
{
    if (!_controller) {
        _period->setSelected(QString::number(care::ACTIVATIONS_PERIOD_DAYS_30));
        _spinner->hide();
        _error->hide();
        _figures->hide();
        _export->setEnabled(false);
        return;
    }
    const state::ActivationsController &c = *_controller;
    _period->setSelected(QString::number(c.period()));
    _spinner->setVisible(c.loading());
    _error->setVisible(!c.error().isEmpty());
    _error->setText(c.error());
    const auto &data = c.data();
    _empty->setVisible(!data && !c.loading() && c.error().isEmpty());
    _figures->setVisible(bool(data));
    _export->setEnabled(data && data->history_known());
    if (!data)
        return;
    const care::Activations &a = *data;
    rebuildHeadline(a);
    _history->setVisible(a.history_known());
    if (!a.history_known())
        return;
    rebuildCards(a);
    rebuildChart(a);
    rebuildBenchmarks();
    rebuildTrend(a);
    rebuildPackages(a);
    rebuildReasons(a);
}

void ActivationsPage::rebuildHeadline(const care::Activations &a)
{
    const QString phrase = periodPhrase(_controller->dataPeriod());
    _sample->setVisible(a.sample());
    if (a.active_now_known()) {
        _now->setFont(sized(CorvaneTextStyle::Title, 44, QFont::Bold));
        _now->setText(wholeNumber(a.active_now()));
    } else {
        _now->setFont(sized(CorvaneTextStyle::Title, 26, QFont::Bold));
        _now->setText(QStringLiteral("Not available"));
    }
    _change->setVisible(a.history_known());
    QString change = signedNumber(a.net_growth()) + QStringLiteral(" homes in ") + phrase;
    if (a.growth_pct_known())
        change += QStringLiteral(" (") + percentText(a.growth_pct()) + QLatin1Char(')');
    _change->setText(change);
    _change->setRole(a.net_growth() < 0 ? CorvaneRole::Danger : CorvaneRole::Success);

    QStringList parts;
    if (a.devices_known())
        parts << wholeNumber(a.devices_now()) + QLatin1Char(' ')
                     + (a.devices_now() == 1 ? QStringLiteral("device") : QStringLiteral("devices"))
                     + QStringLiteral(" in those homes");
    if (a.paused_known())
        parts << wholeNumber(a.paused_now()) + QStringLiteral(" paused");
    if (!a.devices_known())
        parts << QStringLiteral("Number of devices: not available");
    _devices->setText(parts.join(kDot));
    _note->setVisible(!a.note().empty());
    _note->setText(key(a.note()));
    _noHistory->setVisible(!a.history_known());
}

void ActivationsPage::rebuildCards(const care::Activations &a)
{
    const QString in = QStringLiteral("in ") + periodPhrase(_controller->dataPeriod());
    _cards[0]->value->setText(wholeNumber(a.new_in_period()));
    _cards[0]->caption->setText(in);
    _cards[1]->value->setText(wholeNumber(a.removed_in_period()));
    _cards[1]->caption->setText(in);
    _cards[2]->value->setText(signedNumber(a.net_growth()));
    _cards[2]->caption->setText(QStringLiteral("new minus left"));
    const QString notAvailable = QStringLiteral("Not available");
    _cards[3]->value->setText(a.growth_pct_known() ? percentText(a.growth_pct_per_month())
                                                   : notAvailable);
    _cards[3]->caption->setText(
        a.growth_pct_known() ? percentText(a.growth_pct()) + QStringLiteral(" over the period")
                             : QStringLiteral("needs the number of homes at the start"));
    _cards[4]->value->setText(a.churn_known() ? shareText(a.churn_pct_per_month()) : notAvailable);
    _cards[4]->caption->setText(QStringLiteral("share of your homes that leave"));
}

void ActivationsPage::rebuildChart(const care::Activations &a)
{
    _chartCaption->setText(a.series_active_known()
                               ? QStringLiteral("The line is the homes you have. Bars below are "
                                                "new homes (up) and homes that left (down).")
                               : QStringLiteral("The number of homes is not available, so only "
                                                "new and removed homes are shown."));
    const state::ChartDataPtr &chart = _controller->chart();
    _chart->setPainter(
        ActivationsChartPainter{chart, ActivationsColors::of(CorvaneTheme::of(this))});
    const QString days = QString::number(chart->averageDays);
    _legendEntries[QStringLiteral("active")]->setVisible(a.series_active_known());
    QWidget *newAverage = _legendEntries[QStringLiteral("new-average")];
    newAverage->setVisible(!chart->addedAverage.isEmpty());
    newAverage->findChild<CorvaneLabel *>()->setText(QStringLiteral("New, ") + days
                                                     + QStringLiteral("-day average"));
    QWidget *leftAverage = _legendEntries[QStringLiteral("left-average")];
    leftAverage->setVisible(!chart->removedAverage.isEmpty());
    leftAverage->findChild<CorvaneLabel *>()->setText(QStringLiteral("Left, ") + days
                                                      + QStringLiteral("-day average"));
    _legendEntries[QStringLiteral("projection")]->setVisible(!chart->projection.isEmpty());
}

void ActivationsPage::rebuildBenchmarks()
{
    const auto &bench = _controller->benchmarks();
    const QString &failure = _controller->benchmarksError();
    _benchSample->setVisible(bench && bench->sample());
    _benchSpinner->setVisible(!bench && failure.isEmpty());
    _benchError->setVisible(!bench && !failure.isEmpty());
    _benchError->setText(failure);
    const bool suppressed = bench && (bench->suppressed() || bench->rows().empty());
    const bool rows = bench && !suppressed;
    _benchSuppressed->setVisible(suppressed);
    if (suppressed)
        _benchSuppressed->setText(
            bench->suppressed_reason().empty()
                ? QStringLiteral("Not enough networks yet to compare (needs 5).")
                : key(bench->suppressed_reason()));
    _benchRowsBox->setVisible(rows);
    _benchUnavailable->setVisible(rows && !bench->unavailable().empty());
    _benchFootnote->setVisible(rows);
    if (!rows)
        return;
    QStringList unavailable;
    for (const auto &u : bench->unavailable())
        unavailable << key(u);
    _benchUnavailable->setText(QStringLiteral("Not shown: ")
                               + unavailable.join(QStringLiteral("; ")) + QLatin1Char('.'));

    const CorvanePalette &palette = CorvaneTheme::of(this);
    QSet<QString> seen;
    int index = 0;
    for (const auto &row : bench->rows()) {
        const QString metric = key(row.metric());
        if (seen.contains(metric))
            continue; // one row per metric: its key names it
        seen.insert(metric);
        BenchmarkRowView *view = _benchViews.value(metric);
        if (!view) {
            view = new BenchmarkRowView;
            QVBoxLayout *layout = nullptr;
            view->box = column(layout, 4);
            view->box->setObjectName(QStringLiteral("bench-") + metric);
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            view->title = label({}, CorvaneTextStyle::BodySemibold);
            line->addWidget(view->title);
            view->position = new CorvaneBadge;
            view->position->setObjectName(QStringLiteral("bench-pos-") + metric);
            line->addWidget(view->position);
            view->lowerIsBetter = label(QStringLiteral("lower is better"),
                                        CorvaneTextStyle::Caption);
            line->addWidget(view->lowerIsBetter);
            line->addStretch(1);
            layout->addLayout(line);
            view->values = label({}, CorvaneTextStyle::Body, QStringLiteral("bench-text-") + metric);
            view->values->setWordWrap(true);
            layout->addWidget(view->values);
            view->band = new ChartView(QStringLiteral("Where you stand"));
            view->band->setFixedSize(kBandWidth, kBandHeight);
            layout->addWidget(view->band);
            view->cohort = label({}, CorvaneTextStyle::Caption);
            layout->addWidget(view->cohort);
            _benchViews.insert(metric, view);
        }
        const QString unit = key(row.unit());
        view->title->setText(key(row.label()));
        view->position->setText(QStringLiteral("You are in the ") + key(row.position()));
        view->position->setTone(positionTone(key(row.position())));
        view->lowerIsBetter->setVisible(row.lower_is_better());
        view->values->setText(
            QStringLiteral("You ") + benchmarkValue(unit, row.own())
            + QStringLiteral("  ·  middle ") + benchmarkValue(unit, row.cohort_median())
            + QStringLiteral("  ·  middle half ") + benchmarkValue(unit, row.cohort_p25())
            + QStringLiteral(" to ") + benchmarkValue(unit, row.cohort_p75()));
        view->band->setAccessibleName(key(row.label()) + QStringLiteral(": where you stand"));
        view->band->setPainter(BandPainter::of(row, palette));
        view->cohort->setText(QString::number(row.cohort_size()) + QLatin1Char(' ')
                              + key(row.cohort_label()));
        if (_benchRows->indexOf(view->box) != index) {
            _benchRows->removeWidget(view->box);
            _benchRows->insertWidget(index, view->box);
        }
        ++index;
    }
    for (auto it = _benchViews.begin(); it != _benchViews.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->box->deleteLater();
        delete it.value();
        it = _benchViews.erase(it);
    }
}

void ActivationsPage::rebuildTrend(const care::Activations &a)
{
    const care::ActivationTrend &trend = a.trend();
    _trendUnknown->setVisible(!trend.known());
    _trendText->setVisible(trend.known());
    _projectionRow->setVisible(trend.known() && trend.projection());
    _noProjection->setVisible(trend.known() && !trend.projection());
    if (!trend.known())
        return;
    _trendText->setText(trendSentence(trend));
    QString projection = QStringLiteral("About ") + wholeNumber(trend.projected_active())
                         + QStringLiteral(" homes in 30 days.");
    if (!trend.projection_note().empty())
        projection += QLatin1Char(' ') + key(trend.projection_note());
    _projectionText->setText(projection
                             + QStringLiteral(" This is an estimate, not a measurement."));
}

void ActivationsPage::rebuildPackages(const care::Activations &a)
{
    const bool shown = a.by_package_known() && !a.by_package().empty();
    _packagesPanel->setVisible(shown);
    QSet<QString> seen;
    int index = 0;
    if (shown) {
        for (const auto &row : a.by_package()) {
            const QString rowKey = key(row.key());
            if (seen.contains(rowKey))
                continue;
            seen.insert(rowKey);
            PackageRowView *view = _packageViews.value(rowKey);
            if (!view) {
                view = new PackageRowView;
                view->box = new QWidget;
                view->box->setObjectName(QStringLiteral("package-") + rowKey);
                auto *line = new QHBoxLayout(view->box);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(0);
                view->name = label({}, CorvaneTextStyle::Body);
                view->name->setElide(true);
                line->addWidget(view->name, 1);
                for (CorvaneLabel **cell : {&view->active, &view->added, &view->removed}) {
                    *cell = label({}, CorvaneTextStyle::Body);
                    (*cell)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    (*cell)->setFixedWidth(kNumberColumn);
                    line->addWidget(*cell);
                }
                _packageViews.insert(rowKey, view);
            }
            view->name->setText(row.label().empty() ? rowKey : key(row.label()));
            view->active->setText(wholeNumber(row.active()));
            view->added->setText(row.added_known() ? wholeNumber(row.added())
                                                   : QStringLiteral("n/a"));
            view->added->setRole(row.added_known() ? CorvaneRole::Success
                                                   : CorvaneRole::SecondaryLabel);
            view->removed->setText(row.removed_known() ? wholeNumber(row.removed())
                                                       : QStringLiteral("n/a"));
            view->removed->setRole(row.removed_known() ? CorvaneRole::Danger
                                                       : CorvaneRole::SecondaryLabel);
            if (_packageRows->indexOf(view->box) != index) {
                _packageRows->removeWidget(view->box);
                _packageRows->insertWidget(index, view->box);
            }
            ++index;
        }
    }
    for (auto it = _packageViews.begin(); it != _packageViews.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->box->deleteLater();
        delete it.value();
        it = _packageViews.erase(it);
    }
}

void ActivationsPage::rebuildReasons(const care::Activations &a)
{
    const bool known = a.reasons_known();
    _reasonsUnknown->setVisible(!known);
    _reasonsNone->setVisible(known && a.removal_reasons().empty());
    qint64 total = 0;
    for (const auto &row : a.removal_reasons())
        total += row.count();
    QSet<QString> seen;
    int index = 0;
    if (known) {
        for (const auto &row : a.removal_reasons()) {
            const QString rowKey = key(row.key());
            if (seen.contains(rowKey))
                continue;
            seen.insert(rowKey);
            ReasonRowView *view = _reasonViews.value(rowKey);
            if (!view) {
                view = new ReasonRowView;
                view->box = new QWidget;
                view->box->setObjectName(QStringLiteral("reason-") + rowKey);
                auto *line = new QHBoxLayout(view->box);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(8);
                view->name = label({}, CorvaneTextStyle::Body);
                view->name->setElide(true);
                line->addWidget(view->name, 5);
                view->bar = new ShareBar;
                line->addWidget(view->bar, 6, Qt::AlignVCenter);
                view->count = label({}, CorvaneTextStyle::Body);
                view->count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                view->count->setFixedWidth(kNumberColumn);
                line->addWidget(view->count);
                _reasonViews.insert(rowKey, view);
            }
            view->name->setText(key(row.label()));
            view->bar->setFraction(reasonFraction(row.count(), total));
            view->count->setText(reasonShare(row.count(), total));
            if (_reasonRows->indexOf(view->box) != index) {
                _reasonRows->removeWidget(view->box);
                _reasonRows->insertWidget(index, view->box);
            }
            ++index;
        }
    }
    for (auto it = _reasonViews.begin(); it != _reasonViews.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->box->deleteLater();
        delete it.value();
        it = _reasonViews.erase(it);
    }
}

} // namespace corvane::ui
