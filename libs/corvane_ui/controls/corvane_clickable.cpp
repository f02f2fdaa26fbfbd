/*
 * Gives QAbstractButton a single gate, isActive(): the key and mouse handlers ask it first, then
 * either ignore the event or hand it to the base class, which keeps the pressed state and emits
 * the signals. A change of busy, enabled or focus policy ends in updateInteractivity(), which
 * brings the focus policy and cursor into line with the gate. Hover and the focus reason are
 * recorded separately, whether or not the control is active.
 */
#include "controls/corvane_clickable.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_theme.h"

#include <QKeyEvent>

using namespace corvane;

CorvaneClickable::CorvaneClickable(QWidget *parent)
    : QAbstractButton(parent)
{
    CorvaneTheme::instance(); // installs the kit's accessibility roles
    updateInteractivity();
}

bool CorvaneClickable::showsFocusRing() const
{
    return focusVisible(this);
}

void CorvaneClickable::setActiveFocusPolicy(Qt::FocusPolicy policy)
{
    _activeFocusPolicy = policy;
    updateInteractivity();
}

void CorvaneClickable::activate()
{
    // click() itself refuses only a disabled button, so busy has to be checked here.
    if (isActive())
        click();
}

void CorvaneClickable::setText(const QString &text)
{
    // Must be read before the base call, which replaces the shortcut with the new text's mnemonic.
    // With Ctrl+K set, "R&D" would register Alt+D and the last line puts Ctrl+K back; a shortcut
    // that only came from the old text is dropped.
    const QKeySequence kept = shortcut();
    const bool fromText = kept == QKeySequence::mnemonic(this->text());
    QAbstractButton::setText(text); // registers the text's mnemonic, if any
    setShortcut(fromText ? QKeySequence() : kept);
}

void CorvaneClickable::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    // Lifts a press in progress, because the release that would end it is ignored while busy.
    if (busy)
        setDown(false);
    updateInteractivity();
    update();
}

void CorvaneClickable::updateInteractivity()
{
    const bool active = isActive();
    setFocusPolicy(active ? _activeFocusPolicy : Qt::NoFocus);
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // NoFocus only stops the control from gaining focus; focus it already holds has to be given up
    // explicitly.
    if (!active && hasFocus())
        clearFocus();
}

void CorvaneClickable::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CorvaneClickable::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CorvaneClickable::focusInEvent(QFocusEvent *event)
{
    rememberFocusReason(this, event->reason());
    QAbstractButton::focusInEvent(event);
}

void CorvaneClickable::keyPressEvent(QKeyEvent *event)
{
    if (!isActive()) {
        // An ignored event goes on to the parent widget.
        event->ignore();
        return;
    }
    // Space is QAbstractButton's own key (down on press, a click on release); Return and Enter
    // click at once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CorvaneClickable::keyReleaseEvent(QKeyEvent *event)
{
    if (!isActive()) {
        event->ignore();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void CorvaneClickable::mousePressEvent(QMouseEvent *event)
{
    if (!isActive()) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void CorvaneClickable::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isActive()) {
        event->ignore();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CorvaneClickable::mouseMoveEvent(QMouseEvent *event)
{
    if (!isActive()) {
        event->ignore();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

bool CorvaneClickable::hitButton(const QPoint &pos) const
{
    return isActive() && rect().contains(pos);
}

bool CorvaneClickable::event(QEvent *event)
{
    // A shortcut would start QAbstractButton's animated click: not while inactive, and never for
    // a mnemonic of the text (one set through a QAbstractButton pointer, which bypasses setText).
    if (event->type() == QEvent::Shortcut
        && (!isActive()
            || static_cast<QShortcutEvent *>(event)->key() == QKeySequence::mnemonic(text()))) {
        event->accept();
        return true;
    }
    return QAbstractButton::event(event);
}

void CorvaneClickable::changeEvent(QEvent *event)
{
    // Also covers a disabled ancestor, since Qt sends each affected child its own EnabledChange.
    if (event->type() == QEvent::EnabledChange)
        updateInteractivity();
    QAbstractButton::changeEvent(event);
}
