// The application's frame for its sections. AppPage: a header (title, subtitle, actions
// at the right) above the body, with the page margins (24, 18, 24, 24); Panel: the rounded box
// that groups content; SectionTitle: a headline heading a group within a page.
#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <optional>

class CorvaneLabel;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace corvane::ui {

class AppPage : public QWidget {
    Q_OBJECT
public:
    // `scroll`: the body scrolls vertically as a whole (tall pages); pages with their own scrolling
    // parts (tables, lists) pass false and fill the height.
    AppPage(const QString &title, QWidget *body, bool scroll = true, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);        // empty: none
    void setActions(const QList<QWidget *> &actions); // takes ownership; replaces the previous ones
    void setPadding(const QMargins &padding);
    QWidget *body() const { return _body; }
    QScrollArea *scrollArea() const { return _scroll; }
    QMargins padding() const { return _padding; }

    static QMargins defaultPadding() { return {24, 18, 24, 24}; }

private:
    void applyPadding();

    QMargins _padding = defaultPadding();
    CorvaneLabel *_title;
    CorvaneLabel *_subtitle;
    QHBoxLayout *_header;
    QHBoxLayout *_actions;
    QVBoxLayout *_bodyLayout;
    QWidget *_body;
    QScrollArea *_scroll = nullptr;
};

class Panel : public QWidget {
    Q_OBJECT
public:
    // The padding of the panels that group a page's figures.
    static constexpr QMargins kPadding{14, 12, 14, 14};

    Panel(QWidget *child, const QMargins &padding, QWidget *parent = nullptr);
    // Fill; none is panelBackground (follows the appearance).
    void setColor(const std::optional<QColor> &color);
    QWidget *child() const { return _child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_child;
    std::optional<QColor> _color;
};

class SectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitle(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

private:
    CorvaneLabel *_label;
};

} // namespace corvane::ui
