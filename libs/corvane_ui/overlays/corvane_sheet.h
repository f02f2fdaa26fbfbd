// The sheet. showCorvaneSheet() pushes a modal route with a kSheetBarrier barrier; Escape and a
// click on the barrier close it with no value. The builder makes the content, as a rule a
// CorvaneSheet, and closes the route with a value through CorvaneRoute::pop().
#pragma once

#include "overlays/corvane_route.h"

#include <QFuture>
#include <QWidget>
#include <functional>
#include <optional>

class CorvaneLabel;
class QHBoxLayout;
class QScrollArea;

// The frame: title and subtitle on top, the body in a vertical scroll view, actions at the right.
class CorvaneSheet : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneSheet(const QString &title, QWidget *body, int width = 480,
                          QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle); // empty hides it
    // Takes ownership; replaces the previous actions.
    void setActions(const QList<QWidget *> &actions);
    void setSheetWidth(int width);

    QWidget *body() const { return _body; }
    QScrollArea *scrollArea() const { return _scroll; }
    int sheetWidth() const { return _width; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _width;
    CorvaneLabel *_title;
    CorvaneLabel *_subtitle;
    QWidget *_body;
    QScrollArea *_scroll;
    QWidget *_actionsRow;
    QHBoxLayout *_actions;
};

using CorvaneSheetBuilder = std::function<QWidget *(CorvaneRoute *route)>;

namespace corvane::detail {
QFuture<QVariant> showSheet(QWidget *context, const CorvaneSheetBuilder &builder);
}

// The value the sheet was closed with (route->pop(QVariant::fromValue(value))), or none.
template<class T = QVariant>
QFuture<std::optional<T>> showCorvaneSheet(QWidget *context, const CorvaneSheetBuilder &builder)
{
    return corvane::detail::showSheet(context, builder).then([](const QVariant &result) {
        if (!result.isValid())
            return std::optional<T>();
        if constexpr (std::is_same_v<T, QVariant>)
            return std::optional<T>(result);
        else
            return std::optional<T>(qvariant_cast<T>(result));
    });
}
