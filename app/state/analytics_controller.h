// The viewing figures of the analytics page: the choices (period, grouping, bundle), the last
// reply with the choices that produced it, and the chart points derived from it.
#pragma once

#include "api/care_api.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace corvane::state {

struct ChartPoint {
    QString label;
    double value = 0;
    bool operator==(const ChartPoint &) const = default;
};

// What one load asked for.
struct AnalyticsChoice {
    care::AnalyticsPeriod period = care::ANALYTICS_PERIOD_WEEK;
    care::AnalyticsGroup group = care::ANALYTICS_GROUP_BUNDLE;
    QString bundleId; // empty: all bundles
    bool operator==(const AnalyticsChoice &) const = default;
};

// The chart's points of a reply, as asked for by `choice`: one per row when grouped by hour of
// day, else one per point of the total, labelled " 7:00" by the hour for a day, else "7/3". A
// point whose hours are not a number (NaN or infinite) is left out.
QList<ChartPoint> analyticsChartPoints(const care::Analytics &analytics,
                                       const AnalyticsChoice &choice);

class AnalyticsController : public QObject {
    Q_OBJECT
public:
    explicit AnalyticsController(api::CareApi *api, QObject *parent = nullptr);

    // The choices of the next load (what the selectors show).
    const AnalyticsChoice &choice() const { return _choice; }
    care::AnalyticsPeriod period() const { return _choice.period; }
    care::AnalyticsGroup group() const { return _choice.group; }
    const QString &bundleId() const { return _choice.bundleId; }
    // The last reply and the choices it answered; titles and chart shape follow these.
    const api::Shared<care::Analytics> &data() const { return _data; }
    const AnalyticsChoice &dataChoice() const { return _dataChoice; }
    // Derived once per reply.
    const QList<ChartPoint> &chartPoints() const { return _chartPoints; }
    const std::optional<QString> &error() const { return _error; }
    bool loading() const { return _loading; }

    QCoro::Task<> load();
    QCoro::Task<> setPeriod(care::AnalyticsPeriod period);
    QCoro::Task<> setGroup(care::AnalyticsGroup group);
    QCoro::Task<> setBundle(QString bundleId);
    void dispose() { _disposed = true; }

signals:
    void changed();

private:
    static bool alive(const QPointer<AnalyticsController> &self)
    {
        return self && !self->_disposed;
    }

    api::CareApi *_api;
    AnalyticsChoice _choice;
    api::Shared<care::Analytics> _data;
    AnalyticsChoice _dataChoice;
    QList<ChartPoint> _chartPoints;
    std::optional<QString> _error;
    bool _loading = false;
    bool _disposed = false;
    int _generation = 0;
};

} // namespace corvane::state
