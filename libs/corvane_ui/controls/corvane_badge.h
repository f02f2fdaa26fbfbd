// A short text coloured by tone, for status next to a title or inside a row.
#pragma once

#include "theme/corvane_palette.h"

#include <QWidget>

class CorvaneBadge : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneBadge(const QString &text = {}, CorvaneTone tone = CorvaneTone::Neutral,
                          QWidget *parent = nullptr);
    void setText(const QString &text);
    void setTone(CorvaneTone tone);
    QString text() const { return _text; }
    CorvaneTone tone() const { return _tone; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Paints a badge into `box` (the table paints badges in cells without widgets).
    static void paint(QPainter &painter, const QRectF &box, const QString &text, CorvaneTone tone);
    static QSize sizeFor(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    CorvaneTone _tone;
};
