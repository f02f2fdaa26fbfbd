#include "state/activations_controller.h"

#include "api/api_error.h"

#include <algorithm>
#include <cmath>

namespace corvane::state {

namespace {

// Any seconds the wire carries: a time beyond the calendar is an invalid QDateTime, not an
// overflow of seconds * 1000.
QDateTime localTime(const google::protobuf::Timestamp &ts)
{
    return QDateTime::fromSecsSinceEpoch(ts.seconds(), Qt::UTC)
        .addMSecs(ts.nanos() / 1000000)
        .toLocalTime();
}

// A series as the chart can place it: each time valid and once, in time order. The service may
// send odd times (year 1, year 9999, out of order); left as they came they would fold the time
// axis back or stretch it without end.
template<class T>
void inTimeOrder(QList<T> &values)
{
    values.removeIf([](const T &v) { return !v.at.isValid(); });
    std::stable_sort(values.begin(), values.end(),
                     [](const T &a, const T &b) { return a.at < b.at; });
    values.erase(std::unique(values.begin(), values.end(),
                             [](const T &a, const T &b) { return a.at == b.at; }),
                 values.end());
}

// The longest bucket the chart draws; a length beyond it (or none) is taken as a day.
constexpr int kLongestBucketDays = 366;

QString failureText(const std::exception &failure)
{
    return api::ApiError::from(failure).message;
}

} // namespace

const ChartDataPtr &ActivationsChartData::empty()
{
    static const ChartDataPtr chart = std::make_shared<const ActivationsChartData>();
    return chart;
}

ChartDataPtr ActivationsChartData::from(const care::Activations &a)
{
    if (!a.history_known() || a.series().empty())
        return empty();
    auto chart = std::make_shared<ActivationsChartData>();
    chart->bucketDays = a.bucket_days() > 0 && a.bucket_days() <= kLongestBucketDays
                            ? a.bucket_days()
                            : 1;
    chart->activeKnown = a.series_active_known();
    chart->buckets.reserve(a.series_size());
    for (const auto &point : a.series())
        chart->buckets.append({localTime(point.at()),
                               a.series_active_known() ? double(point.active()) : 0.0,
                               double(point.added()), double(point.removed())});
    inTimeOrder(chart->buckets);
    if (chart->buckets.isEmpty())
        return empty();

    const auto &trend = a.trend();
    if (trend.projection()) {
        chart->projection.reserve(trend.projection_points_size());
        for (const auto &p : trend.projection_points())
            chart->projection.append(
                {localTime(p.at()), double(p.active()), double(p.low()), double(p.high())});
        inTimeOrder(chart->projection);
        // A projection looks ahead of the last bucket.
        const QDateTime last = chart->buckets.last().at;
        chart->projection.removeIf([&last](const ProjectedHomes &p) { return p.at <= last; });
    }

    // The averages lie on the chart's time axis: from the first bucket to the end of the last
    // one or, when later, the day after the projection's last point.
    const QDateTime start = chart->buckets.first().at;
    const QDateTime end = chart->timeAxisEnd();
    const bool daily = chart->bucketDays == 1;
    chart->averageDays = daily ? 7 : 30;
    const auto &rates = daily ? trend.avg7() : trend.avg30();
    chart->addedAverage.reserve(rates.size());
    chart->removedAverage.reserve(rates.size());
    // A rate that is not a number (NaN or infinite from the service), or below 0, is left out
    // of its line: the bars' scale holds counts of homes.
    for (const auto &rate : rates) {
        const QDateTime at = localTime(rate.at());
        if (!at.isValid() || at < start || at > end)
            continue;
        const double added = rate.added_per_day() * chart->bucketDays;
        const double removed = rate.removed_per_day() * chart->bucketDays;
        if (std::isfinite(added) && added >= 0)
            chart->addedAverage.append({at, added});
        if (std::isfinite(removed) && removed >= 0)
            chart->removedAverage.append({at, removed});
    }
    inTimeOrder(chart->addedAverage);
    inTimeOrder(chart->removedAverage);
    return chart;
}

QDateTime ActivationsChartData::timeAxisEnd() const
{
    if (buckets.isEmpty())
        return {};
    const QDateTime last = buckets.last().at.addSecs(qint64(bucketDays) * 24 * 3600);
    if (projection.isEmpty())
        return last;
    return std::max(last, projection.last().at.addSecs(24 * 3600));
}

ActivationsController::ActivationsController(api::CareApi *api, QObject *parent)
    : QObject(parent)
    , _api(api)
{}

QCoro::Task<> ActivationsController::setPeriod(care::ActivationsPeriod period)
{
    _period = period;
    return load();
}

QCoro::Task<> ActivationsController::load()
{
    const int generation = ++_generation;
    const care::ActivationsPeriod period = _period;
    _loading = true;
    _error.reset();
    emit changed();
    QPointer<ActivationsController> self(this);
    try {
        auto reply = co_await _api->getActivations(period);
        if (!alive(self) || generation != _generation)
            co_return;
        _data = std::move(reply);
        _dataPeriod = period;
        _chart = ActivationsChartData::from(*_data);
    } catch (const std::exception &failure) {
        if (!alive(self) || generation != _generation)
            co_return;
        _error = failureText(failure);
    }
    _loading = false;
    emit changed();
}

QCoro::Task<> ActivationsController::loadBenchmarks()
{
    _benchmarksError.clear();
    emit changed();
    QPointer<ActivationsController> self(this);
    try {
        auto reply = co_await _api->getBenchmarks();
        if (!alive(self))
            co_return;
        _benchmarks = std::move(reply);
    } catch (const std::exception &failure) {
        if (!alive(self))
            co_return;
        _benchmarksError = failureText(failure);
    }
    emit changed();
}

} // namespace corvane::state
