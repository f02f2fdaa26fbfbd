// A plain-text label in one of the kit's text styles, coloured by a palette role or a tone so that
// it follows the appearance. It never interprets markup (texts from the service are shown as is).
#pragma once

#include "theme/corvane_palette.h"

#include <QLabel>
#include <optional>

enum class CorvaneTextStyle {
    Body,
    BodySemibold,
    Secondary,
    Caption,
    CaptionSemibold,
    Headline,
    Title
};

class CorvaneLabel : public QLabel {
    Q_OBJECT
public:
    explicit CorvaneLabel(const QString &text = {}, CorvaneTextStyle style = CorvaneTextStyle::Body,
                          QWidget *parent = nullptr);

    void setText(const QString &text); // returns early if unchanged
    void setTextStyle(CorvaneTextStyle style);
    void setRole(CorvaneRole role); // clears a tone or fixed colour
    void setTone(CorvaneTone tone);
    void setColor(const QColor &color); // a fixed colour (does not follow the appearance)
    // Cut with an ellipsis on one line instead of wrapping.
    void setElide(bool elide);

    QColor color() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CorvaneTextStyle _style;
    CorvaneRole _role;
    std::optional<CorvaneTone> _tone;
    std::optional<QColor> _color;
    bool _elide = false;
};

QFont corvaneFont(CorvaneTextStyle style);
