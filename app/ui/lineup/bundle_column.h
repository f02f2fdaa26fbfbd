// One bundle on the Bundles page: its name and range, its channels in the working order (only the
// rows in view are placed and shown), its banners and Save, Undo and Reset.
#pragma once

#include "api/records.h"
#include "ui/common/keyed_rows.h"

#include <QBasicTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class CorvaneBadge;
class CorvaneBanner;
class CorvaneButton;
class CorvaneDropSlot;
class CorvaneLabel;
class QScrollArea;
class QVBoxLayout;

namespace corvane::state {
class BundleEditor;
class BundlesController;
} // namespace corvane::state

namespace corvane::ui {

class BundlesPage;
class ChannelRow;
class Panel;
struct ChannelRowState;

// One bundle: its name, range, rows, banners and buttons. Keeps no state of its own; refresh()
// reads everything from the controller and skips the work when nothing it shows changed.
class BundleColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    // A row dragged within this far of the list's top or bottom edge scrolls the list, faster
    // nearer the edge, up to kAutoScrollMaxStep pixels a frame.
    static constexpr int kAutoScrollZone = 48;
    static constexpr int kAutoScrollMaxStep = 40;
    static constexpr int kAutoScrollFrameMs = 16;

    BundleColumn(state::BundlesController *controller, api::Shared<care::Bundle> bundle,
                 BundlesPage *page, QWidget *parent = nullptr);

    void setBundle(api::Shared<care::Bundle> bundle) { _bundle = std::move(bundle); }
    // Re-reads the controller. `force` also refreshes rows whose editor did not change (the
    // portal's channel records or the scores moved on).
    void refresh(bool force);
    // One channel's record changed (a live event): only its row changes.
    void updateChannel(const QString &channelId);
    // Repaints the visible rows at once (for measuring).
    void repaintRows();
    // The page's search changed: only the rows it finds stay shown.
    void applySearch() { layoutRows(); }

    ChannelRow *row(const QString &channelId) const; // the first of a repeated id
    QList<ChannelRow *> rows() const;
    // Whether the page's search leaves this row shown.
    bool found(const ChannelRow *row) const;
    int rowBuilds() const { return _rowBuilds; }
    // Pixels the list scrolls each frame while a drag hovers near an edge (negative: up).
    int autoScrollStep() const { return _autoScroll.isActive() ? _autoScrollStep : 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Inputs {
        quint64 editor = 0; // the editor's serial
        int revision = -1;
        bool busy = false;
        std::optional<QString> message;
        std::optional<QString> error;
        bool readOnly = true;
        bool valuesLoaded = false;
        bool operator==(const Inputs &) const = default;
    };
    void buildTitle(QVBoxLayout *column);
    void buildList(QVBoxLayout *column);
    void buildButtons(QVBoxLayout *column);
    Inputs inputsNow(const state::BundleEditor *editor) const;
    void rebuildRows(const state::BundleEditor &editor, bool draggable);
    CorvaneDropSlot *makeRow(const QString &id);
    void updateFooter(const state::BundleEditor &editor, const Inputs &inputs);
    ChannelRowState rowState(const state::BundleEditor &editor, const QString &channelId, int index,
                             bool draggable) const;
    void reorderRows(const QStringList &order, const QList<int> &numbers);
    void layoutRows();
    void showEmpty(int shown);
    std::pair<int, int> rowsInView() const; // first and last index kept shown
    bool inView(int index, const std::pair<int, int> &range, const CorvaneDropSlot &slot) const;
    void showRowsInView();
    void moveByKey(const QString &channelId, int step);
    // A row of this bundle dragged over the list at `y` (the viewport's coordinates).
    void dragOver(int y);
    void stopAutoScroll();
    QCoro::Task<> confirmReset();

    QPointer<state::BundlesController> _controller;
    api::Shared<care::Bundle> _bundle;
    BundlesPage *_page;
    QString _bundleId;
    Inputs _inputs;

    Panel *_panel;
    CorvaneLabel *_name;
    CorvaneBadge *_customBadge;
    CorvaneLabel *_range;
    CorvaneLabel *_customNote;
    QScrollArea *_scroll;
    QWidget *_list;
    CorvaneLabel *_none;
    CorvaneBanner *_error;
    CorvaneBanner *_saved;
    QWidget *_buttons;
    CorvaneButton *_save;
    CorvaneButton *_undo;
    CorvaneButton *_reset;
    KeyedRows<CorvaneDropSlot> _slots; // by channel id, each holding its row; placed by this
    QStringList _shownOrder;
    QList<CorvaneDropSlot *> _ordered; // the rows' slots in the order shown
    int _rowBuilds = 0;
    QBasicTimer _autoScroll;
    int _autoScrollStep = 0;
};

} // namespace corvane::ui
