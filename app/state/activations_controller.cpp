#include "state/activations_controller.h"

#include "api/api_error.h"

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
    chart->bucketDays = a.bucket_days() > 0 ? a.bucket_days() : 1;
    chart->activeKnown = a.series_active_known();
    chart->buckets.reserve(a.series_size());
    for (const auto &point : a.series())
        chart->buckets.append({localTime(point.at()),
                               a.series_active_known() ? double(point.active()) : 0.0,
                               double(point.added()), double(point.removed())});

    const auto &trend = a.trend();
    const bool daily = chart->bucketDays == 1;
    chart->averageDays = daily ? 7 : 30;
    const auto &rates = daily ? trend.avg7() : trend.avg30();
    chart->addedAverage.reserve(rates.size());
    chart->removedAverage.reserve(rates.size());
    // A rate that is not a number (NaN or infinite from the service) is left out of its line.
    for (const auto &rate : rates) {
        const QDateTime at = localTime(rate.at());
        const double added = rate.added_per_day() * chart->bucketDays;
        const double removed = rate.removed_per_day() * chart->bucketDays;
        if (std::isfinite(added))
            chart->addedAverage.append({at, added});
        if (std::isfinite(removed))
            chart->removedAverage.append({at, removed});
    }
    if (trend.projection()) {
        chart->projection.reserve(trend.projection_points_size());
        for (const auto &p : trend.projection_points())
            chart->projection.append(
                {localTime(p.at()), double(p.active()), double(p.low()), double(p.high())});
    }
    return chart;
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
