/*
 * Shows how a network compares with similar ones: a row per metric with a verdict badge, the
 * figures in words and a band chart. BenchmarksPanel builds its fixed widgets once and afterwards
 * changes their text and visibility. setBenchmarks receives the data, or the reason there is none,
 * and decides which of spinner, error, explanation or rows is seen. Only when there are rows to
 * show does it call setRows, which gets a BenchmarkRowView for each metric and fills it through
 * setRow. The palette is passed down on each update because the band painter takes its colours
 * from it.
 */
#include "ui/insight/benchmarks_panel.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_label.h"
#include "controls/corvane_spinner.h"
#include "ui/common/text_format.h"
#include "ui/insight/activations_page.h"
#include "ui/insight/chart_painters.h"
#include "ui/insight/insight_layout.h"
#include "ui/insight/insight_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

constexpr int kBenchRowGap = 14;

// The wording is matched exactly, case included. Any other text, an empty one too, gets the
// Warning tone, so a change of wording shows up here as a changed colour, not as an error.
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

} // namespace

// The metric goes into the object names only. The visible title, badge and figures stay empty
// until setRow is called.
BenchmarkRowView::BenchmarkRowView(const QString &metric, QWidget *parent)
    : QWidget(parent)
    , _title(insightLabel({}, CorvaneTextStyle::BodySemibold))
    , _position(new CorvaneBadge)
    , _lowerIsBetter(insightLabel(QStringLiteral("lower is better"), CorvaneTextStyle::Caption))
    , _values(insightLabel({}, CorvaneTextStyle::Body, QStringLiteral("bench-text-") + metric))
    , _band(new ChartView(QStringLiteral("Where you stand")))
    , _cohort(insightLabel({}, CorvaneTextStyle::Caption))
{
    setObjectName(QStringLiteral("bench-") + metric);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(_title);
    _position->setObjectName(QStringLiteral("bench-pos-") + metric);
    line->addWidget(_position);
    line->addWidget(_lowerIsBetter);
    line->addStretch(1);
    layout->addLayout(line);
    _values->setWordWrap(true);
    layout->addWidget(_values);
    _band->setFixedSize(ActivationsPage::kBandWidth, ActivationsPage::kBandHeight);
    layout->addWidget(_band);
    layout->addWidget(_cohort);
}

// Can be called again on the same view: each text, tone and visibility is set anew, so nothing
// shown is left over from the previous row.
void BenchmarkRowView::setRow(const care::BenchmarkRow &row, const CorvanePalette &palette)
{
    const QString unit = text(row.unit());
    _title->setText(text(row.label()));
    _position->setText(QStringLiteral("You are in the ") + text(row.position()));
    _position->setTone(positionTone(text(row.position())));
    _lowerIsBetter->setVisible(row.lower_is_better());
    // Reads for example "You 12 · middle 10 · middle half 8 to 15", with each figure formatted for
    // the row's unit.
    _values->setText(QStringLiteral("You ") + benchmarkValue(unit, row.own())
                     + QStringLiteral("  ·  middle ") + benchmarkValue(unit, row.cohort_median())
                     + QStringLiteral("  ·  middle half ") + benchmarkValue(unit, row.cohort_p25())
                     + QStringLiteral(" to ") + benchmarkValue(unit, row.cohort_p75()));
    // Without every value there is no place to stand: the band is left out.
    const BandPainter band = BandPainter::of(row, palette);
    _band->setVisible(band.known());
    _band->setAccessibleName(text(row.label()) + QStringLiteral(": where you stand"));
    // An incomplete row leaves the old painter in place, which is not seen because the band was
    // hidden above.
    if (band.known())
        _band->setPainter(band);
    _cohort->setText(QString::number(row.cohort_size()) + QLatin1Char(' ')
                     + text(row.cohort_label()));
}

// _rows is given the layout of _rowsBox, so _rowsBox has to stay declared before _rows in the
// class: members are initialised in that order.
BenchmarksPanel::BenchmarksPanel(QWidget *parent)
    : Panel(new QWidget, kPadding, parent)
    , _sample(new CorvaneBadge(QStringLiteral("SAMPLE"), CorvaneTone::Warning))
    , _spinner(new CorvaneSpinner(kInsightSpinnerRadius))
    , _error(insightLabel({}, CorvaneTextStyle::Secondary, QStringLiteral("bench-error")))
    , _suppressed(insightLabel({}, CorvaneTextStyle::Body, QStringLiteral("bench-suppressed")))
    , _rowsBox(new QWidget)
    , _rows(new QVBoxLayout(_rowsBox))
    , _unavailable(insightLabel({}, CorvaneTextStyle::Caption, QStringLiteral("bench-unavailable")))
    , _footnote(insightLabel(QStringLiteral("The middle is the median of the networks; the band is "
                                            "the middle half of them. No network is named. Based "
                                            "on networks that agreed to be compared."),
                             CorvaneTextStyle::Caption))
{
    setObjectName(QStringLiteral("act-benchmarks"));
    auto *content = new QVBoxLayout(child());
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(insightLabel(QStringLiteral("Compared to similar networks"),
                                   CorvaneTextStyle::BodySemibold));
    _sample->setObjectName(QStringLiteral("bench-sample"));
    header->addWidget(_sample);
    header->addStretch(1);
    content->addLayout(header);
    _spinner->setAccessibleName(QStringLiteral("Loading"));
    content->addWidget(_spinner);
    _error->setWordWrap(true);
    content->addWidget(_error);
    _suppressed->setWordWrap(true);
    content->addWidget(_suppressed);
    // The cast holds because the initialiser list installed a QVBoxLayout on _rowsBox.
    auto *rows = static_cast<QVBoxLayout *>(_rowsBox->layout());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kBenchRowGap);
    content->addWidget(_rowsBox);
    _unavailable->setWordWrap(true);
    content->addWidget(_unavailable);
    _footnote->setRole(CorvaneRole::TertiaryLabel);
    _footnote->setWordWrap(true);
    content->addWidget(_footnote);
}

// Data wins over a failure: with both, the rows or the explanation show and the error stays
// hidden. With neither, the spinner shows.
void BenchmarksPanel::setBenchmarks(const api::Shared<care::Benchmarks> &bench,
                                    const QString &failure, const CorvanePalette &palette)
{
    _sample->setVisible(bench && bench->sample());
    _spinner->setVisible(!bench && failure.isEmpty());
    _error->setVisible(!bench && !failure.isEmpty());
    _error->setText(failure);
    // An empty list of rows counts as suppressed, so the panel explains itself instead of showing
    // an empty box.
    const bool suppressed = bench && (bench->suppressed() || bench->rows().empty());
    const bool rows = bench && !suppressed;
    _suppressed->setVisible(suppressed);
    if (suppressed)
        _suppressed->setText(bench->suppressed_reason().empty()
                                 ? QStringLiteral("Not enough networks yet to compare (needs 5).")
                                 : text(bench->suppressed_reason()));
    _rowsBox->setVisible(rows);
    _unavailable->setVisible(rows && !bench->unavailable().empty());
    _footnote->setVisible(rows);
    // Otherwise the earlier rows are left as they were, inside the hidden box.
    if (rows)
        setRows(*bench, palette);
}

void BenchmarksPanel::setRows(const care::Benchmarks &bench, const CorvanePalette &palette)
{
    QStringList unavailable;
    for (const auto &u : bench.unavailable())
        unavailable << text(u);
    // With nothing unavailable this would read "Not shown: .", but setBenchmarks hides the label
    // in that case.
    _unavailable->setText(QStringLiteral("Not shown: ") + unavailable.join(QStringLiteral("; "))
                          + QLatin1Char('.'));
    for (const auto &row : bench.rows()) {
        const QString metric = text(row.metric());
        // The metric is the row's key, so it should be unique within the list. The lambda holds it
        // by reference and is valid only during this pass of the loop.
        _rows.take(metric, [&metric] { return new BenchmarkRowView(metric); })->setRow(row, palette);
    }
    // Has to follow the loop, once every metric of the new data has been taken.
    _rows.finish();
}

} // namespace corvane::ui
