// The text functions every page uses for times, sizes and failures, in en_US with the
// 24-hour clock ("HH:mm", "d MMM HH:mm", "d MMM yyyy").
#pragma once

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace google::protobuf {
class Timestamp;
}
namespace corvane::api {
class ApiError;
}

namespace corvane::ui {

// The id of a record (a channel, bundle, ticket...) as a QString.
template<typename Record>
QString idOf(const Record &record)
{
    return QString::fromStdString(record.id());
}

// Local time of a timestamp; none when it is absent, both its seconds and nanos are 0, or it lies
// beyond the calendar QDateTime holds.
std::optional<QDateTime> tsTime(const google::protobuf::Timestamp *timestamp);
std::optional<QDateTime> tsTime(const google::protobuf::Timestamp &timestamp);
std::optional<QDateTime> tsTime(qint64 seconds, int nanos);

// The time of day when `when` is today by the local clock, else day and time ("5 Mar 09:05").
QString whenText(const QDateTime &when, const QDateTime &now = QDateTime::currentDateTime());
// "just now", "1 minute ago", "5 hours ago", "2 days ago" (whole units; the future is "just now").
QString agoText(const QDateTime &when, const QDateTime &now = QDateTime::currentDateTime());
// "5 Mar 2025".
QString dateText(const QDateTime &when);
// "1023 bytes", "1.5 KB", "10 KB".
QString kb(qint64 bytes);

// The message of an ApiError (never its code); any other failure's own text.
QString errorText(const api::ApiError &error);
QString errorText(const std::exception &error);
QString errorText(const std::exception_ptr &error);

// A text of a record (UTF-8) as a QString.
inline QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

} // namespace corvane::ui
