// The sliding segmented control. Segments appear in the given order; when the selected
// value is not among them no segment is selected. setSelected() never emits; changed(value) fires
// when the user picks a segment (click, or Left/Right while focused).
#pragma once

#include "controls/corvane_clickable.h"

#include <QPair>
#include <QVariantAnimation>

class CorvaneSegment : public CorvaneClickable {
    Q_OBJECT
public:
    CorvaneSegment(const QString &value, const QString &label, QWidget *parent);
    QString value() const { return _value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _value;
};

class CorvaneSegmented : public QWidget {
    Q_OBJECT
public:
    using Segments = QList<QPair<QString, QString>>; // value, label

    explicit CorvaneSegmented(const Segments &segments = {}, const QString &selected = {},
                              QWidget *parent = nullptr);
    void setSegments(const Segments &segments);
    void setSelected(const QString &value);
    QString selected() const { return _selected; }
    // The index of the selected segment, -1 when the value is not among the segments.
    int selectedIndex() const;
    QList<CorvaneSegment *> segments() const { return _segments; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void layoutSegments();
    QRectF thumbRect(int index) const;
    void moveThumb(bool animate);
    void choose(int index);

    Segments _items;
    QString _selected;
    QList<CorvaneSegment *> _segments;
    QVariantAnimation _thumb; // animates a QRectF
};
