// A channel's value score as a small tinted chip beside the channel, with the figures behind the
// score in a hover tip.
#pragma once

#include "api/records.h"
#include "theme/corvane_palette.h"

#include <QWidget>

class HoverTip;

namespace corvane::ui {

class ValueChip : public QWidget {
    Q_OBJECT
public:
    explicit ValueChip(api::Shared<care::ChannelValue> value, QWidget *parent = nullptr);

    // Shows another score; the same record again changes nothing.
    void setValue(api::Shared<care::ChannelValue> value);
    const api::Shared<care::ChannelValue> &value() const { return _value; }
    QString text() const { return chipText(*_value); }
    CorvaneTone tone() const { return toneFor(*_value); }
    HoverTip *tip() const { return _tip; }

    static CorvaneTone toneFor(const care::ChannelValue &value);
    static QString chipText(const care::ChannelValue &value);
    // The hover tip's lines, one per figure the service knows.
    static QString tipText(const care::ChannelValue &value);
    // Whole numbers, halves away from zero ("73" for 72.5, "-3" for -2.5; never "-0"); "n/a" for
    // a figure that is not a number or too large to round.
    static QString wholeText(double number);
    // "1st", "2nd", "3rd", "4th", "11th", "92nd".
    static QString ordinal(long long number);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    api::Shared<care::ChannelValue> _value;
    HoverTip *_tip;
};

} // namespace corvane::ui
