#include "ui/insight/insight_text.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace corvane::ui {

namespace {

const QLocale &usLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// `value` rounded to `decimals`, with a negative zero made plain. A value so large that scaling
// it overflows is whole already: it stays as it is (rounding it read "-inf").
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    if (!std::isfinite(scaled))
        return value;
    const double r = std::round(scaled) / scale;
    return r == 0 ? 0.0 : r;
}

// Whether llround() can take `value`: it is undefined beyond 64 bits.
bool roundable(double value)
{
    return std::isfinite(value) && std::abs(value) < 9.0e18;
}

QString fixed(double value, int decimals)
{
    return QString::number(rounded(value, decimals), 'f', decimals);
}

QString notAvailable()
{
    return QStringLiteral("not available");
}

} // namespace

bool isKnown(double value)
{
    return std::isfinite(value);
}

QString wholeNumber(qint64 value)
{
    return usLocale().toString(qlonglong(value));
}

QString signedNumber(qint64 value)
{
    return value >= 1 ? QLatin1Char('+') + wholeNumber(value) : wholeNumber(value);
}

QString percentText(double value)
{
    if (!isKnown(value))
        return notAvailable();
    const double r = rounded(value, 1);
    return (r > 0 ? QStringLiteral("+") : QString()) + fixed(r, 1) + QLatin1Char('%');
}

QString shareText(double value)
{
    if (!isKnown(value))
        return notAvailable();
    return fixed(value, 1) + QLatin1Char('%');
}

QString benchmarkValue(const QString &unit, double value)
{
    if (!isKnown(value))
        return notAvailable();
    const bool money = unit == QLatin1String("PHP");
    const QString number = fixed(value, money ? 0 : 1);
    if (unit == QLatin1String("%"))
        return number + QLatin1Char('%');
    if (unit == QLatin1String("% a month"))
        return number + QStringLiteral("% a month");
    if (money)
        return QStringLiteral("PHP ") + number;
    return number + QLatin1Char(' ') + unit;
}

QString periodPhrase(care::ActivationsPeriod period)
{
    switch (period) {
    case care::ACTIVATIONS_PERIOD_DAYS_90:
        return QStringLiteral("the last 90 days");
    case care::ACTIVATIONS_PERIOD_MONTHS_12:
        return QStringLiteral("the last 12 months");
    case care::ACTIVATIONS_PERIOD_ALL:
        return QStringLiteral("all time");
    default:
        return QStringLiteral("the last 30 days");
    }
}

bool trendKnown(const care::ActivationTrend &trend)
{
    // Said in whole homes: each figure must round to one.
    return trend.known() && roundable(trend.net_per_month()) && roundable(trend.added_per_month())
           && roundable(trend.removed_per_month());
}

QString unknownTrendText()
{
    return QStringLiteral("There is not enough history yet to show a trend.");
}

QString trendSentence(const care::ActivationTrend &trend)
{
    // llround of a value that is not finite is undefined (it printed -9,223,372,036,854,775,808).
    if (!roundable(trend.net_per_month()) || !roundable(trend.added_per_month())
        || !roundable(trend.removed_per_month()))
        return unknownTrendText();
    const qint64 net = std::llround(trend.net_per_month());
    return QStringLiteral("Lately your network is ")
           + (net >= 0 ? QStringLiteral("growing") : QStringLiteral("shrinking"))
           + QStringLiteral(" by about ") + wholeNumber(std::abs(net))
           + QStringLiteral(" homes a month: ") + wholeNumber(std::llround(trend.added_per_month()))
           + QStringLiteral(" new and ") + wholeNumber(std::llround(trend.removed_per_month()))
           + QStringLiteral(" leaving each month.");
}

QString reasonShare(qint64 count, qint64 total)
{
    // Counts times 100 overflow 32 bits on a large network: 64-bit throughout, rounded half up.
    const qint64 percent = total <= 0 ? 0 : (count * 200 + total) / (2 * total);
    return QStringLiteral("%1 (%2%)").arg(count).arg(percent);
}

double reasonFraction(qint64 count, qint64 total)
{
    return total <= 0 ? 0.0 : std::clamp(double(count) / double(total), 0.0, 1.0);
}

QString hoursText(double hours)
{
    if (!isKnown(hours))
        return QStringLiteral("n/a");
    // Not llround: hours beyond 64 bits would print as its undefined result.
    return hours >= 100 ? QString::number(std::round(hours), 'f', 0) : fixed(hours, 1);
}

} // namespace corvane::ui
