// The push button in four kinds. clicked() is onPressed; a disabled or busy button
// takes neither focus, clicks nor keys.
#pragma once

#include <QAbstractButton>
#include <QBasicTimer>

enum class CorvaneButtonKind { Primary, Secondary, Destructive, Plain };

class CorvaneButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CorvaneButton(const QString &label = {},
                           CorvaneButtonKind kind = CorvaneButtonKind::Secondary,
                           QWidget *parent = nullptr);

    void setKind(CorvaneButtonKind kind);
    void setCompact(bool compact);
    void setBusy(bool busy);
    CorvaneButtonKind kind() const { return _kind; }
    bool isCompact() const { return _compact; }
    bool isBusy() const { return _busy; }
    bool isHovered() const { return _hovered; }
    // Enabled and not busy: the button reacts to the pointer and the keyboard.
    bool isActive() const { return isEnabled() && !_busy; }

    // The fill the button shows now (kind, hover and pressed overlays), for tests and the gallery.
    QColor currentFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void updateInteractivity();

    CorvaneButtonKind _kind;
    bool _compact = false;
    bool _busy = false;
    bool _hovered = false;
    int _spinnerPhase = 0;
    QBasicTimer _spinnerTimer;
};
