// The text functions (app/ui/text_format.cpp), table-driven at their boundaries.
#include "api/api_error.h"
#include "ui/common/text_format.h"

#include <QTest>
#include <google/protobuf/timestamp.pb.h>

#include <limits>
#include <stdexcept>

using corvane::api::ApiError;
using namespace corvane::ui;

// Checks the text helpers table by table: Qt Test runs the _data slot first, then calls the slot
// of the same name once per row, and QFETCH reads that row's columns by name. Reference times are
// fixed and passed in as arguments, so the results do not depend on when the suite runs. The
// expected strings are the contract, so a change of rounding or wording in the helpers has to be
// made here too. Timestamps go through tsTime, where an empty optional means there is no time to
// show.
class tst_Format : public QObject {
    Q_OBJECT
private slots:
    void agoText_data();
    void agoText();
    void kb_data();
    void kb();
    void whenTextShowsTheTimeOnlyToday_data();
    void whenTextShowsTheTimeOnlyToday();
    void dateTextUsesTheDateFormat();
    void tsTimeOfZeroIsNone();
    void tsTimeIsLocal();
    void tsTimeBeyondTheCalendarIsNone_data();
    void tsTimeBeyondTheCalendarIsNone();
    void errorTextShowsOnlyTheMessage();
};

void tst_Format::agoText_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("expected");
    // A moment ahead of now, as a fast clock elsewhere would give, must not show as a negative
    // count.
    QTest::newRow("future") << qint64(-120) << QStringLiteral("just now");
    QTest::newRow("0 s") << qint64(0) << QStringLiteral("just now");
    QTest::newRow("59 s") << qint64(59) << QStringLiteral("just now");
    QTest::newRow("60 s") << qint64(60) << QStringLiteral("1 minute ago");
    // Units are cut, not rounded: 119 s is 1.98 minutes and still reads as 1 minute.
    QTest::newRow("119 s") << qint64(119) << QStringLiteral("1 minute ago");
    QTest::newRow("5 min") << qint64(5 * 60) << QStringLiteral("5 minutes ago");
    QTest::newRow("59 min 59 s") << qint64(3599) << QStringLiteral("59 minutes ago");
    QTest::newRow("60 min") << qint64(3600) << QStringLiteral("1 hour ago");
    QTest::newRow("2 h") << qint64(2 * 3600) << QStringLiteral("2 hours ago");
    // Hours run on past 24: 172740 s / 3600 = 47.98, cut to 47. Days begin at 172800 s, so the
    // first day text is "2 days ago".
    QTest::newRow("47 h 59 min") << qint64(47 * 3600 + 59 * 60) << QStringLiteral("47 hours ago");
    QTest::newRow("48 h") << qint64(48 * 3600) << QStringLiteral("2 days ago");
    QTest::newRow("71 h") << qint64(71 * 3600) << QStringLiteral("2 days ago");
    QTest::newRow("72 h") << qint64(72 * 3600) << QStringLiteral("3 days ago");
}

void tst_Format::agoText()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2025, 3, 5), QTime(9, 5, 30));
    // The negated offset puts the moment before now: 3600 gives 08:05:30, while -120 gives
    // 09:07:30, two minutes ahead of it.
    QCOMPARE(corvane::ui::agoText(now.addSecs(-secondsAgo), now), expected);
}

void tst_Format::kb_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 bytes");
    QTest::newRow("1") << qint64(1) << QStringLiteral("1 bytes");
    QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 bytes");
    QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.0 KB");
    QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.5 KB");
    // 10239 / 1024 = 9.999, which one decimal rounds to 10.0. One byte more reaches the range
    // shown without a decimal.
    QTest::newRow("10239") << qint64(10239) << QStringLiteral("10.0 KB");
    QTest::newRow("10240") << qint64(10240) << QStringLiteral("10 KB");
    QTest::newRow("10751") << qint64(10751) << QStringLiteral("10 KB");
    // Here the division gives exactly 10.5 and rounds up to 11; one byte less stays at 10.
    QTest::newRow("10752") << qint64(10752) << QStringLiteral("11 KB");
    // There is no step up to MB: the count of KB just grows.
    QTest::newRow("1 MB") << qint64(1048576) << QStringLiteral("1024 KB");
}

void tst_Format::kb()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(corvane::ui::kb(bytes), expected);
}

void tst_Format::whenTextShowsTheTimeOnlyToday_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");
    QTest::newRow("today 00:01") << QDateTime(QDate(2025, 3, 5), QTime(0, 1))
                                 << QStringLiteral("00:01");
    QTest::newRow("today 09:05") << QDateTime(QDate(2025, 3, 5), QTime(9, 5))
                                 << QStringLiteral("09:05");
    // The calendar day decides, not the time passed: this is only 12 h 1 min before the noon used
    // as now, yet it gets its date.
    QTest::newRow("yesterday 23:59")
        << QDateTime(QDate(2025, 3, 4), QTime(23, 59)) << QStringLiteral("4 Mar 23:59");
    // Day and month match today but the year does not, so the date shows. The text carries no
    // year.
    QTest::newRow("a year ago, same day")
        << QDateTime(QDate(2024, 3, 5), QTime(9, 5)) << QStringLiteral("5 Mar 09:05");
    QTest::newRow("afternoon, 24-hour clock")
        << QDateTime(QDate(2025, 2, 14), QTime(17, 30)) << QStringLiteral("14 Feb 17:30");
}

void tst_Format::whenTextShowsTheTimeOnlyToday()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2025, 3, 5), QTime(12, 0));
    QCOMPARE(whenText(when, now), expected);
}

void tst_Format::dateTextUsesTheDateFormat()
{
    QCOMPARE(dateText(QDateTime(QDate(2025, 3, 5), QTime(9, 5))), QStringLiteral("5 Mar 2025"));
    QCOMPARE(dateText(QDateTime(QDate(2024, 12, 31), QTime(23, 59))),
             QStringLiteral("31 Dec 2024"));
}

void tst_Format::tsTimeOfZeroIsNone()
{
    google::protobuf::Timestamp zero;
    QVERIFY(!tsTime(zero).has_value());
    QVERIFY(!tsTime(nullptr).has_value());
    google::protobuf::Timestamp nanosOnly;
    // Zero stands for an unset time only when both fields are zero; a few nanoseconds already make
    // it a real one.
    nanosOnly.set_nanos(5);
    QVERIFY(tsTime(nanosOnly).has_value());
}

void tst_Format::tsTimeIsLocal()
{
    google::protobuf::Timestamp ts;
    ts.set_seconds(1741165500); // 2025-03-05 09:05:00 UTC
    ts.set_nanos(250000000);
    const std::optional<QDateTime> local = tsTime(ts);
    QVERIFY(local.has_value());
    // The instant alone would also match a UTC value, so the time spec is compared separately.
    QCOMPARE(local->timeSpec(), Qt::LocalTime);
    // 1741165500 s * 1000 + 250000000 ns / 1000000 = 1741165500250 ms. The count is the same in
    // every time zone, so the machine's zone does not matter.
    QCOMPARE(local->toMSecsSinceEpoch(), qint64(1741165500250));
}

void tst_Format::tsTimeBeyondTheCalendarIsNone_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("nanos");
    QTest::addColumn<bool>("shown");
    QTest::newRow("int64 maximum") << std::numeric_limits<qint64>::max() << 0 << false;
    QTest::newRow("int64 minimum") << std::numeric_limits<qint64>::min() << 999999999 << false;
    // Times 1000 this is 9223372036854776000, just 193 above the largest signed 64-bit value, so
    // the seconds fit but the milliseconds do not.
    QTest::newRow("past milliseconds") << qint64(9223372036854776) << 0 << false;
    QTest::newRow("year 9999") << qint64(253402300799) << 0 << true;
    // Times before the epoch are real times, with both fields negative.
    QTest::newRow("before 1970") << qint64(-86400) << -5 << true;
}

void tst_Format::tsTimeBeyondTheCalendarIsNone()
{
    QFETCH(qint64, seconds);
    QFETCH(int, nanos);
    const std::optional<QDateTime> time = tsTime(seconds, nanos);
    // QTEST compares with the "shown" column of the current row, so that column needs no QFETCH.
    QTEST(time.has_value(), "shown");
    if (time)
        QVERIFY(time->isValid());
}

void tst_Format::errorTextShowsOnlyTheMessage()
{
    const ApiError error(14, QStringLiteral("Service unavailable"));
    QCOMPARE(errorText(error), QStringLiteral("Service unavailable"));
    // Overloads are chosen by static type, so this covers a caller that caught the error as a
    // plain std::exception.
    const std::exception &asException = error;
    QCOMPARE(errorText(asException), QStringLiteral("Service unavailable"));
    QCOMPARE(errorText(std::runtime_error("disk full")), QStringLiteral("disk full"));
    // An exception_ptr hides the type until it is rethrown; the message must survive that path
    // too.
    QCOMPARE(errorText(std::make_exception_ptr(
                 ApiError(ApiError::Aborted, QStringLiteral("Changed elsewhere")))),
             QStringLiteral("Changed elsewhere"));
}

QTEST_MAIN(tst_Format) // a QGuiApplication: ctest passes -platform offscreen
#include "tst_format.moc"
