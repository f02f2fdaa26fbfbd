// A row across the available width with a text coloured by tone and an optional
// trailing control (a button or a link at the right end).
#pragma once

#include "theme/corvane_palette.h"

#include <QPointer>
#include <QWidget>

class CorvaneLabel;
class QHBoxLayout;

class CorvaneBanner : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneBanner(const QString &text = {}, CorvaneTone tone = CorvaneTone::Neutral,
                           QWidget *parent = nullptr);
    void setText(const QString &text);
    void setTone(CorvaneTone tone);
    // Takes ownership; replaces (and deletes) the previous trailing control; nullptr removes it.
    void setTrailing(QWidget *control);
    QString text() const;
    CorvaneTone tone() const { return _tone; }
    QWidget *trailing() const { return _trailing; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CorvaneTone _tone;
    CorvaneLabel *_label;
    QHBoxLayout *_layout;
    QPointer<QWidget> _trailing;
};
