// The base of every clickable control, in the kit and in the app. It owns what they all share:
// hover, the pressed state, activation by click, Space, Return and Enter, whether the focus came
// from the keyboard (and so shows a ring), and the rule that an inactive control (disabled, or
// busy) takes no focus and ignores the pointer, the keyboard and the accessibility press action.
// A concrete control only paints and sizes itself, and reports clicked() in its own terms.
// Its text is plain: an "&" in it (texts come from the service and from people) is shown as it
// is and never becomes an Alt shortcut.
#pragma once

#include <QAbstractButton>

class CorvaneClickable : public QAbstractButton {
    Q_OBJECT
public:
    explicit CorvaneClickable(QWidget *parent = nullptr);

    // Enabled and not busy: the control reacts to the pointer and the keyboard.
    bool isActive() const { return isEnabled() && !_busy; }
    bool isBusy() const { return _busy; }
    bool isHovered() const { return _hovered; }
    // Keyboard focus a person should see: held, and not reached by a click.
    bool showsFocusRing() const;

    // How the control takes focus while active (StrongFocus unless set); an inactive control
    // takes none. Use this in place of setFocusPolicy().
    void setActiveFocusPolicy(Qt::FocusPolicy policy);
    Qt::FocusPolicy activeFocusPolicy() const { return _activeFocusPolicy; }

    // What the keyboard and assistive technology do: click() when active, nothing otherwise.
    void activate();

    // Hides QAbstractButton::setText, which would make "&x" an Alt+X shortcut. A shortcut set
    // with setShortcut() stays.
    void setText(const QString &text);

protected:
    // While busy the control ignores input as if disabled, but keeps its enabled look and state.
    void setBusy(bool busy);

    bool event(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void updateInteractivity();

    bool _busy = false;
    bool _hovered = false;
    Qt::FocusPolicy _activeFocusPolicy = Qt::StrongFocus;
};
