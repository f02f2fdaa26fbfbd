// Quick open: one field over the sections, every channel and every ticket. Results follow the
// typing (state/quick_open_index.h); arrow keys choose, Enter opens, Escape closes.
#pragma once

#include "state/quick_open_index.h"

#include <QPointer>
#include <QWidget>

class CorvaneLabel;
class CorvaneRoute;
class CorvaneTextField;
class QScrollArea;
class QVBoxLayout;

namespace corvane::state {
class Navigation;
class Portal;
} // namespace corvane::state

namespace corvane::ui {

// One result (key "quick-open-result-<index>"): the kind's symbol, the title and what it is.
class QuickOpenRow : public QWidget {
    Q_OBJECT
public:
    explicit QuickOpenRow(QWidget *parent = nullptr);
    void setResult(const state::QuickOpenResult &result, const QString &detail);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    const state::QuickOpenResult &result() const { return _result; }
    QSize sizeHint() const override;

signals:
    void chosen();
    void hovered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    state::QuickOpenResult _result;
    QString _detail;
    bool _selected = false;
};

// The panel (key "quick-open"): the field ("quick-open-field"), the results and a line that
// says what the keys do, or that nothing matches ("quick-open-empty").
class QuickOpenPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 600;

    QuickOpenPanel(state::Portal *portal, QWidget *parent = nullptr);

    CorvaneTextField *field() const { return _field; }
    // The rows showing results now, best first.
    QList<QuickOpenRow *> shownRows() const;
    int selectedIndex() const { return _selected; }
    const QList<state::QuickOpenResult> &results() const { return _results; }
    // The height the panel wants for its results, at most `room`.
    int heightFor(int room) const;

signals:
    void chosen(const corvane::state::AppLink &link);
    void resized(); // the number of results changed; the route places the panel again

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(const QString &text);
    void select(int index);
    void choose(int index);
    QString detailOf(const state::QuickOpenResult &result) const;

    QPointer<state::Portal> _portal;
    state::QuickOpenIndex _index;
    QList<state::QuickOpenResult> _results;
    int _selected = -1;

    CorvaneTextField *_field;
    QScrollArea *_scroll;
    QWidget *_list;
    QList<QuickOpenRow *> _rows;
    CorvaneLabel *_empty;
    CorvaneLabel *_hint;
};

// Opens quick open over `context`'s window (key of the route: "quick-open-route"); what is
// chosen opens as a link does. Nothing opens while another sheet or dialog is open.
CorvaneRoute *showQuickOpen(QWidget *context, state::Portal *portal, state::Navigation *navigation);

} // namespace corvane::ui
