/*
 * Turns one channel's value record into a tinted chip, a hover tip and the words a screen reader
 * speaks. Static helpers derive all of these from the record. The constructor and setValue() push
 * the words out to the accessible fields and the tip, while sizeHint() and paintEvent() derive
 * theirs anew on each call. The held record must not be null, as it is read unchecked.
 */
#include "ui/lineup/value_chip.h"

#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "tips/hover_tip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace corvane::ui {

namespace {

constexpr double kFillOpacity = 0.15;
constexpr int kPadX = 6;
constexpr int kPadY = 1;
constexpr int kRadius = 5;
constexpr int kTipWidth = 340;

QFont chipFont()
{
    return CorvaneText::caption(QFont::Bold);
}

// Whether `number` can be rounded to a whole one: llround of anything else is undefined.
bool roundable(double number)
{
    // The bound sits just under 2^63 (about 9.22e18), so whatever passes fits a long long once
    // rounded.
    return std::isfinite(number) && std::abs(number) < 9.0e18;
}

QString decimals(double number, int places)
{
    const double scale = std::pow(10.0, places);
    // A number so large that scaling it overflows is whole already (rounding it read "-inf").
    double rounded = std::isfinite(number * scale) ? std::round(number * scale) / scale : number;
    // To one place, -0.04 scales to -0.4 and rounds to -0.0, which equals 0 here and becomes a
    // plain zero.
    if (rounded == 0)
        rounded = 0; // no "-0.0"
    return QString::number(rounded, 'f', places);
}

// One line of the tip: `known` as the figure reads, else the figure's name said unknown, as
// the other figures pages say it.
QString figureLine(bool known, const QString &line, const QString &name)
{
    // Callers build `line` before `known` is looked at, so their expressions have to cope with NaN
    // and infinite input too.
    return known ? line : name + QStringLiteral(": not available");
}

QString accessibleNameOf(const care::ChannelValue &value)
{
    return value.label() == "Required" || roundable(value.score())
               ? QStringLiteral("Score ") + ValueChip::chipText(value)
               : QStringLiteral("Score not available");
}

// The chip reads as static text: its score, with the tip's figures as the description.
QAccessibleInterface *chipAccessible(const QString &key, QObject *object)
{
    // Qt passes the class name from the meta-object, so this string has to change together with
    // the class or its namespace. Null for other classes lets Qt try other factories.
    if (key == QLatin1String("corvane::ui::ValueChip") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StaticText);
    return nullptr;
}

} // namespace

// `_value` is declared before `_tip` in the header and so is set first; the tip text reads it
// because the parameter has been moved from by then.
ValueChip::ValueChip(api::Shared<care::ChannelValue> value, QWidget *parent)
    : QWidget(parent)
    , _value(std::move(value))
    , _tip(new HoverTip(this, tipText(*_value), kTipWidth))
{
    // The factory serves the whole process, so the static's initialiser installs it once, with the
    // first chip.
    static const bool accessible = [] {
        QAccessible::installFactory(chipAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("value-") + QString::fromStdString(_value->channel_id()));
    setAccessibleName(accessibleNameOf(*_value));
    setAccessibleDescription(tipText(*_value));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ValueChip::setValue(api::Shared<care::ChannelValue> value)
{
    // Ignoring null keeps the chip on its last record.
    if (!value || value == _value)
        return;
    // Compared before the old record is let go. A score going from 72.6 to 73.4 reads "73" both
    // times, so the layout is left alone.
    const bool resize = chipText(*value) != chipText(*_value);
    _value = std::move(value);
    setObjectName(QStringLiteral("value-") + QString::fromStdString(_value->channel_id()));
    setAccessibleName(accessibleNameOf(*_value));
    setAccessibleDescription(tipText(*_value));
    _tip->setMessage(tipText(*_value));
    if (resize)
        updateGeometry();
    // Needed even when the text stays the same, since another label can change the tint.
    update();
}

CorvaneTone ValueChip::toneFor(const care::ChannelValue &value)
{
    // Labels are matched whole; one not listed here, an empty one included, gets the Warning tone.
    const std::string &label = value.label();
    if (label == "Required")
        return CorvaneTone::Neutral;
    if (label == "Keep")
        return CorvaneTone::Success;
    if (label == "Keep, watch")
        return CorvaneTone::Accent;
    if (label == "Candidate to remove")
        return CorvaneTone::Danger;
    return CorvaneTone::Warning;
}

QString ValueChip::chipText(const care::ChannelValue &value)
{
    return value.label() == "Required" ? QStringLiteral("Req") : wholeText(value.score());
}

QString ValueChip::wholeText(double number)
{
    if (!roundable(number))
        return QStringLiteral("n/a");
    const long long rounded = std::llround(number); // halves away from zero
    return QString::number(rounded);
}

QString ValueChip::ordinal(long long number)
{
    // Two digits decide the suffix: 111 gives 11 and stays "th", while 121 gives 21, whose last
    // digit makes it "st".
    const long long last2 = std::llabs(number) % 100;
    const long long last = last2 % 10;
    const char *suffix = "th";
    if (last2 < 11 || last2 > 13) {
        if (last == 1)
            suffix = "st";
        else if (last == 2)
            suffix = "nd";
        else if (last == 3)
            suffix = "rd";
    }
    return QString::number(number) + QLatin1String(suffix);
}

QString ValueChip::tipText(const care::ChannelValue &value)
{
    // A figure that is not a number (NaN or infinite from the service) is said in words.
    QStringList lines;
    lines << QString::fromStdString(value.label())
                 + (roundable(value.score()) ? QStringLiteral(": score ") + wholeText(value.score())
                                                   + QStringLiteral(" of 100")
                                             : QStringLiteral(": score not available"));
    lines << figureLine(roundable(value.reach_pct()),
                        QStringLiteral("Reach ") + wholeText(value.reach_pct())
                            + QStringLiteral("% of homes"),
                        QStringLiteral("Reach"));
    lines << figureLine(std::isfinite(value.hours_share_pct()),
                        decimals(value.hours_share_pct(), 1)
                            + QStringLiteral("% of the bundle's viewing hours"),
                        QStringLiteral("Share of the bundle's viewing hours"));
    lines << figureLine(std::isfinite(value.depth_hours_per_week()),
                        decimals(value.depth_hours_per_week(), 1)
                            + QStringLiteral(" hours a week per home that watches"),
                        QStringLiteral("Hours a week per home that watches"));
    // An anchor not known drops its line altogether; one flagged known but not finite still gets a
    // "not available" line.
    if (value.anchor_known())
        lines << figureLine(std::isfinite(value.anchor_pct()),
                            QStringLiteral("Anchor for ") + decimals(value.anchor_pct(), 1)
                                + QStringLiteral("% of homes (top 3 channels)"),
                            QStringLiteral("Anchor for homes (top 3 channels)"));
    // The sign follows the rounded figure: a trend of -0.004 is "+0%", never "-0%".
    const bool trendKnown = roundable(value.trend() * 100);
    // The trend is a fraction: 0.034 becomes 3.4 and reads "+3%". The zero only fills in where
    // figureLine() discards the text.
    const long long trend = trendKnown ? std::llround(value.trend() * 100) : 0;
    lines << figureLine(trendKnown,
                        QStringLiteral("Trend ") + (trend >= 0 ? QStringLiteral("+") : QString())
                            + QString::number(trend) + QStringLiteral("%"),
                        QStringLiteral("Trend"));
    if (value.cross_tenant_known()) {
        const double percentile = value.cross_tenant_percentile() * 100;
        // Tested again inside the argument because arguments are evaluated before figureLine() can
        // choose, and llround must not see an unroundable value. A percentile of 0.92 reads
        // "92nd".
        lines << figureLine(roundable(percentile),
                            QStringLiteral("Similar networks: ")
                                + (roundable(percentile) ? ordinal(std::llround(percentile))
                                                         : QString())
                                + QStringLiteral(" percentile in this bundle"),
                            QStringLiteral("Similar networks"));
    }
    if (value.must_carry())
        lines << QStringLiteral("Must-carry: the score is for information.");
    lines << QStringLiteral("A score ranks channels inside their bundle.");
    return lines.join(QLatin1Char('\n'));
}

QSize ValueChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    // Measured in the font paintEvent() uses; were the two to differ, the text could outgrow the
    // chip.
    return {metrics.horizontalAdvance(chipText(*_value)) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void ValueChip::paintEvent(QPaintEvent *)
{
    const QColor tone = CorvaneTheme::of(this).tone(toneFor(*_value));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tone, kFillOpacity));
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setPen(tone);
    painter.setFont(chipFont());
    painter.drawText(rect(), Qt::AlignCenter, chipText(*_value));
}

} // namespace corvane::ui
