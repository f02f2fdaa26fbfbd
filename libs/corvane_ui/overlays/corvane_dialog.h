// The alert dialog. Modal; a click outside does not close it; Escape closes it with no
// value. Await the future from a coroutine (co_await, QCoro) or continue it with .then().
#pragma once

#include <QFuture>
#include <QString>
#include <QList>
#include <optional>

class QWidget;

template<class T>
struct CorvaneDialogAction {
    QString label;
    T value;
    bool destructive = false;
};

namespace corvane::detail {
struct DialogActionView {
    QString label;
    bool destructive;
};
// Completes with the chosen action's index, or -1 when the dialog closed otherwise.
QFuture<int> showDialogIndex(QWidget *context, const QString &title, const QString &message,
                             const QList<DialogActionView> &actions);
} // namespace corvane::detail

// The chosen action's value, or none if the dialog was closed otherwise.
template<class T>
QFuture<std::optional<T>> showCorvaneDialog(QWidget *context, const QString &title,
                                            const QString &message,
                                            const QList<CorvaneDialogAction<T>> &actions)
{
    QList<corvane::detail::DialogActionView> views;
    QList<T> values;
    for (const auto &a : actions) {
        views.append({a.label, a.destructive});
        values.append(a.value);
    }
    return corvane::detail::showDialogIndex(context, title, message, views).then([values](int index) {
        return index >= 0 && index < values.size() ? std::optional<T>(values.at(index))
                                                   : std::optional<T>();
    });
}

// "Cancel" (false) and the confirm label (true, destructive): true only when confirmed.
QFuture<bool> showCorvaneConfirm(QWidget *context, const QString &confirmLabel,
                                 const QString &message, const QString &title);
