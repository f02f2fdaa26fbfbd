// The body on a background (contentBackground unless given), body text style inside.
#pragma once

#include <QWidget>
#include <optional>

class CorvaneScaffold : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneScaffold(QWidget *body = nullptr, QWidget *parent = nullptr);
    void setBody(QWidget *body); // takes ownership; deletes the previous body
    void setColor(const std::optional<QColor> &color);
    QWidget *body() const { return _body; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_body = nullptr;
    std::optional<QColor> _color;
};
