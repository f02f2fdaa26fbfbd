// The figures of the activations page: the homes on the network for the chosen period, the
// comparison with similar networks, and the chart-ready form of the series.
#pragma once

#include "api/care_api.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace corvane::state {

struct ActivationBucket {
    QDateTime at; // local start of the bucket
    double active = 0;
    double added = 0;
    double removed = 0;
};

struct DatedValue {
    QDateTime at; // local
    double value = 0;
};

struct ProjectedHomes {
    QDateTime at; // local
    double active = 0;
    double low = 0;
    double high = 0;
};

// The series of one Activations reply as the chart draws it. Built once per reply and shared.
// Every time in it is valid; buckets, averages and projection are each in time order without
// repeats; the averages lie on the time axis and the projection after the last bucket, so
// whatever times the service sends, every point is drawn inside the chart.
struct ActivationsChartData {
    QList<ActivationBucket> buckets;
    int bucketDays = 1;
    bool activeKnown = false;
    QList<DatedValue> addedAverage;   // homes per bucket
    QList<DatedValue> removedAverage; // homes per bucket
    int averageDays = 7;
    QList<ProjectedHomes> projection; // empty: none

    // Where the time axis ends: the end of the last bucket or, when later, the day after the
    // projection's last point. Invalid without buckets.
    QDateTime timeAxisEnd() const;

    // The one empty chart; every reader without a series gets this same object.
    static const std::shared_ptr<const ActivationsChartData> &empty();
    static std::shared_ptr<const ActivationsChartData> from(const care::Activations &activations);
};

using ChartDataPtr = std::shared_ptr<const ActivationsChartData>;

class ActivationsController : public QObject {
    Q_OBJECT
public:
    explicit ActivationsController(api::CareApi *api, QObject *parent = nullptr);

    // The period the next load asks for (what the selector shows).
    care::ActivationsPeriod period() const { return _period; }
    // The figures of the last successful load, and the period they were asked for: texts that
    // name a period name this one, not the one just chosen.
    const api::Shared<care::Activations> &data() const { return _data; }
    care::ActivationsPeriod dataPeriod() const { return _dataPeriod; }
    // The chart of `data`, derived when the data arrived; the shared empty chart without data.
    const ChartDataPtr &chart() const { return _chart; }
    const api::Shared<care::Benchmarks> &benchmarks() const { return _benchmarks; }
    const QString &benchmarksError() const { return _benchmarksError; }
    const std::optional<QString> &error() const { return _error; }
    bool loading() const { return _loading; }

    QCoro::Task<> load();
    QCoro::Task<> setPeriod(care::ActivationsPeriod period);
    QCoro::Task<> loadBenchmarks();
    void dispose() { _disposed = true; } // late results change nothing after this

signals:
    void changed();

private:
    static bool alive(const QPointer<ActivationsController> &self)
    {
        return self && !self->_disposed;
    }

    api::CareApi *_api;
    care::ActivationsPeriod _period = care::ACTIVATIONS_PERIOD_DAYS_30;
    api::Shared<care::Activations> _data;
    care::ActivationsPeriod _dataPeriod = care::ACTIVATIONS_PERIOD_DAYS_30;
    ChartDataPtr _chart = ActivationsChartData::empty();
    api::Shared<care::Benchmarks> _benchmarks;
    QString _benchmarksError;
    std::optional<QString> _error;
    bool _loading = false;
    bool _disposed = false;
    int _generation = 0;
};

} // namespace corvane::state
