/*
 * Loads the viewing figures for the chosen period, grouping and bundle and turns each accepted
 * reply into chart points. A setter changes _choice and starts load(), which works from its own
 * copy and stores the reply, the choice it answers and the points together. Loads may overlap; the
 * generation number lets only the newest one store its result or error.
 */
#include "state/analytics_controller.h"

#include "api/api_error.h"

#include <QDateTime>

#include <cmath>

namespace corvane::state {

namespace {

// Any seconds the wire carries: a time beyond the calendar is an invalid QDateTime, not an
// overflow of seconds * 1000.
QDateTime localTime(const google::protobuf::Timestamp &ts)
{
    // Built in UTC and then converted, so the hour and day labels follow this machine's time zone.
    return QDateTime::fromSecsSinceEpoch(ts.seconds(), Qt::UTC)
        .addMSecs(ts.nanos() / 1000000)
        .toLocalTime();
}

} // namespace

QList<ChartPoint> analyticsChartPoints(const care::Analytics &analytics,
                                       const AnalyticsChoice &choice)
{
    QList<ChartPoint> points;
    if (choice.group == care::ANALYTICS_GROUP_HOUR_OF_DAY) {
        points.reserve(analytics.rows_size());
        for (const auto &row : analytics.rows()) {
            // A row without a label is shown under its key.
            const QString label = QString::fromStdString(row.label().empty() ? row.key()
                                                                             : row.label());
            if (std::isfinite(row.hours_watched()))
                points.append({label, row.hours_watched()});
        }
        return points;
    }
    points.reserve(analytics.total_size());
    for (const auto &point : analytics.total()) {
        const QDateTime at = localTime(point.at());
        // A point with an invalid time keeps its value under an empty label. Minutes are dropped,
        // so 14:30 reads "14:00".
        const QString label
            = !at.isValid() ? QString()
              : choice.period == care::ANALYTICS_PERIOD_DAY
                  ? QStringLiteral("%1:00").arg(at.time().hour(), 2)
                  : QStringLiteral("%1/%2").arg(at.date().day()).arg(at.date().month());
        if (std::isfinite(point.hours_watched()))
            points.append({label, point.hours_watched()});
    }
    return points;
}

AnalyticsController::AnalyticsController(api::CareApi *api, QObject *parent)
    : QObject(parent)
    , _api(api)
{}

QCoro::Task<> AnalyticsController::setPeriod(care::AnalyticsPeriod period)
{
    _choice.period = period;
    return load();
}

QCoro::Task<> AnalyticsController::setGroup(care::AnalyticsGroup group)
{
    _choice.group = group;
    return load();
}

QCoro::Task<> AnalyticsController::setBundle(QString bundleId)
{
    _choice.bundleId = std::move(bundleId);
    return load();
}

QCoro::Task<> AnalyticsController::load()
{
    const int generation = ++_generation;
    const AnalyticsChoice choice = _choice;
    _loading = true;
    _error.reset();
    emit changed();
    QPointer<AnalyticsController> self(this);
    try {
        const care::AnalyticsPeriod period = choice.period;
        const care::AnalyticsGroup group = choice.group;
        const QString bundleId = choice.bundleId;
        auto reply = co_await _api->getAnalytics(period, group, bundleId);
        // If a period change starts load 4 and a bundle change load 5, the reply to 4 ends here
        // and leaves _loading set, because 5 is still running.
        if (!alive(self) || generation != _generation)
            co_return;
        _data = std::move(reply);
        _dataChoice = choice;
        _chartPoints = analyticsChartPoints(*_data, choice);
    } catch (const std::exception &failure) {
        if (!alive(self) || generation != _generation)
            co_return;
        // The earlier reply, its choice and its points stay in place beside the error.
        _error = api::ApiError::from(failure).message;
    }
    _loading = false;
    emit changed();
}

} // namespace corvane::state
