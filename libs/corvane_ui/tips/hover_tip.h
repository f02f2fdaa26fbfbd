// A note shown while the pointer is over a widget. The note (key "hover-tip") floats in
// the window above everything, its top-left kTipGap below the child's bottom-left, at most
// kTipMaxWidth wide, and ignores the pointer. Only entering and leaving the child show and hide it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class CorvaneLabel;

// The note's box: caption text in `label` on panelBackground with a shadow.
class HoverTipNote : public QWidget {
    Q_OBJECT
public:
    HoverTipNote(const QString &message, int maxWidth, QWidget *parent);
    void setMessage(const QString &message);
    QString message() const;
    // The visible box (without the room for its shadow), in the window's coordinates.
    QRect boxGeometry() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _maxWidth;
    CorvaneLabel *_text;
};

class HoverTip : public QObject {
    Q_OBJECT
public:
    // Attaches to `child` and goes with it. The child keeps its cursor and its clicks.
    HoverTip(QWidget *child, const QString &message, int maxWidth = 340);
    ~HoverTip() override;

    void setMessage(const QString &message);
    QString message() const { return _message; }
    bool isShown() const { return _note && _note->isVisible(); }
    HoverTipNote *note() const { return _note; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();
    void hide();
    void follow();

    QPointer<QWidget> _child;
    QString _message;
    int _maxWidth;
    QPointer<HoverTipNote> _note;
};
