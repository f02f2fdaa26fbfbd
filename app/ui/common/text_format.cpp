/*
 * Turns timestamps, ages, byte counts and failures into the texts shown to the user. The tsTime()
 * overloads all end in the one taking seconds and nanos, which decides what counts as no time. The
 * formatters convert to local time themselves, so a caller may pass a time in any zone. The
 * errorText() overloads narrow a failure step by step, from exception pointer to exception to
 * ApiError.
 */
#include "ui/common/text_format.h"

#include "api/api_error.h"

#include <QLocale>
#include <google/protobuf/timestamp.pb.h>

namespace corvane::ui {

namespace {

// The formats are created on first use and kept.
const QLocale &usLocale()
{
    // The locale is fixed, so month names stay English whatever the system's language.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
const QString &hm()
{
    static const QString f = QStringLiteral("HH:mm");
    return f;
}
const QString &dm()
{
    static const QString f = QStringLiteral("d MMM HH:mm");
    return f;
}
const QString &d()
{
    static const QString f = QStringLiteral("d MMM yyyy");
    return f;
}

QString plural(qint64 n, const char *unit)
{
    return QStringLiteral("%1 %2%3 ago")
        .arg(n)
        .arg(QLatin1String(unit))
        .arg(n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// Zero in both fields is what an unset protobuf timestamp holds, so it means no time rather than 1
// January 1970. Nanos are cut to whole milliseconds: 1,999,999 gives 1 ms.
std::optional<QDateTime> tsTime(qint64 seconds, int nanos)
{
    if (seconds == 0 && nanos == 0)
        return std::nullopt;
    // Any seconds the wire carries: beyond the calendar is no time, not an overflow.
    const QDateTime time
        = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).addMSecs(nanos / 1000000).toLocalTime();
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<QDateTime> tsTime(const google::protobuf::Timestamp *timestamp)
{
    if (!timestamp)
        return std::nullopt;
    return tsTime(timestamp->seconds(), timestamp->nanos());
}

std::optional<QDateTime> tsTime(const google::protobuf::Timestamp &timestamp)
{
    return tsTime(&timestamp);
}

QString whenText(const QDateTime &when, const QDateTime &now)
{
    // Both times are made local before their dates are compared; in different zones the same day
    // could otherwise look like two.
    const QDateTime local = when.toLocalTime();
    if (local.date() == now.toLocalTime().date())
        return usLocale().toString(local, hm());
    return usLocale().toString(local, dm());
}

QString agoText(const QDateTime &when, const QDateTime &now)
{
    const qint64 seconds = when.msecsTo(now) / 1000; // cut to whole seconds, towards zero
    if (seconds < 60)
        return QStringLiteral("just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return plural(minutes, "minute");
    const qint64 hours = seconds / 3600;
    // Hours run up to 47, so the day count below starts at 172800 / 86400 = 2 and needs no
    // singular.
    if (hours < 48)
        return plural(hours, "hour");
    // Whole days are cut, not rounded: 71 hours is still "2 days ago".
    return QStringLiteral("%1 days ago").arg(seconds / 86400);
}

QString dateText(const QDateTime &when)
{
    return usLocale().toString(when.toLocalTime(), d());
}

QString kb(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    // One decimal below 10 KB, whole numbers from there on: 1536 gives "1.5 KB", 10239 gives "10.0
    // KB" and 10240 gives "10 KB". There is no larger unit, so 5 MB reads "5120 KB".
    if (bytes < 10240)
        return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(qRound64(bytes / 1024.0)) + QStringLiteral(" KB");
}

QString errorText(const api::ApiError &error)
{
    return error.message;
}

QString errorText(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const api::ApiError *>(&error))
        return api->message;
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null pointer is undefined, so it is tested first. Null and exceptions not
        // derived from std::exception both end at "Unknown error".
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

} // namespace corvane::ui
