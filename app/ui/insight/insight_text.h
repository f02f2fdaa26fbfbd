// The texts of the figures pages (activations and analytics), in en_US. Every value is rounded
// first; its sign and any word that depends on it follow the rounded value, so a figure never
// reads "+0.0%", "-0" or "shrinking by about 0". A figure that is not a number (NaN or infinite,
// as the service may send) is said in words like any unknown figure, never as "nan" or "inf".
#pragma once

#include "api/records.h"

#include <QString>

namespace corvane::ui {

// 12,345; -1,200.
QString wholeNumber(qint64 value);
// "+5" for 1 or more; 0 and negative numbers as the whole number.
QString signedNumber(qint64 value);
// Whether a figure from the service is a number at all.
bool isKnown(double value);
// One decimal and "%", "+" when the rounded value is above 0: +2.5%, 0.0%, -1.3%;
// "not available" when it is not finite.
QString percentText(double value);
// One decimal and "%" without a sign (a share that is never negative); "not available".
QString shareText(double value);
// A benchmark value in its unit: "1.4%", "0.6% a month", "PHP 123", "123.5 homes";
// "not available".
QString benchmarkValue(const QString &unit, double value);
// "the last 30 days", "the last 90 days", "the last 12 months", "all time".
QString periodPhrase(care::ActivationsPeriod period);
// Whether the trend is known and its three figures are numbers of whole homes.
bool trendKnown(const care::ActivationTrend &trend);
// "Lately your network is growing by about 12 homes a month: 30 new and 18 leaving each month.";
// the unknown trend's sentence when it is not known.
QString trendSentence(const care::ActivationTrend &trend);
// "There is not enough history yet to show a trend."
QString unknownTrendText();
// The count of one removal reason and its share of all: "12 (34%)"; 0% when the total is 0.
QString reasonShare(qint64 count, qint64 total);
// The fraction of a bar that one count takes, 0 when the total is 0.
double reasonFraction(qint64 count, qint64 total);
// Hours watched in the analytics table: whole from 100 up, else one decimal; "n/a" when not
// finite, as the other tables write an unknown figure.
QString hoursText(double hours);

} // namespace corvane::ui
