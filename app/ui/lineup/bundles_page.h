// The Bundles section: one column per bundle with its channels in the order the person is
// building, the numbers they would get, each channel's value chip, and Save, Undo and Reset.
// Channels move by drag and drop within their own bundle, or with Alt+Up and Alt+Down. The search
// field narrows every column to the channels found, leaving order and numbers as they are.
#pragma once

#include "api/records.h"
#include "ui/common/channel_search.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CorvaneBadge;
class CorvaneBanner;
class CorvaneButton;
class CorvaneDropSlot;
class CorvaneEmpty;
class CorvaneIcon;
class CorvaneLabel;
class CorvaneTextField;
class QDrag;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;

namespace corvane::state {
class BundleEditor;
class BundlesController;
class Portal;
} // namespace corvane::state

namespace corvane::ui {

class AppPage;
class BundlesPage;
class Panel;
class ValueChip;

// What a channel row shows; rows compare it to skip unchanged updates.
struct ChannelRowState {
    api::Shared<care::Channel> channel; // name and on/off: the portal's current record
    int number = 0;                     // the number the working order gives it
    int savedNumber = 0;                // the number it has on the service
    api::Shared<care::ChannelValue> value;
    bool draggable = false;

    bool operator==(const ChannelRowState &) const = default;
};

// One channel of a bundle column: a rounded box whose border turns accent while its number is
// not saved. A draggable row carries its bundle and channel; Alt+Up/Alt+Down move it by one.
class ChannelRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    ChannelRow(QString bundleId, QString channelId, QWidget *parent = nullptr);

    void setState(const ChannelRowState &state);
    // Only the number changes (a move): the record and the score stay.
    void setNumber(int number);
    // What assistive technology reads: "102, City News", with ", off" and ", not saved".
    QString spokenName() const;
    const ChannelRowState &state() const { return _state; }
    QString channelId() const { return _channelId; }
    bool changed() const { return _state.number != _state.savedNumber; }
    bool dragging() const { return _dragging; }
    QColor borderColor() const;

    // The payload of a dragged row: the bundle and the channel.
    static QByteArray payload(const QString &bundleId, const QString &channelId);
    static std::optional<std::pair<QString, QString>> parsePayload(const QByteArray &payload);
    static QString mimeType();

signals:
    void moveRequested(const QString &channelId, int step); // -1 up, +1 down

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void startDrag(const QPoint &pointer);
    void announceName();
    QPixmap dragImage() const;

    QString _bundleId;
    QString _channelId;
    ChannelRowState _state;
    CorvaneLabel *_number;
    CorvaneLabel *_name;
    CorvaneLabel *_off;
    ValueChip *_chip = nullptr;
    QHBoxLayout *_layout;
    CorvaneIcon *_grip;
    std::optional<QPoint> _pressAt;
    bool _dragging = false;
    bool _numberStale = false; // the label waits for the row to come into view
};

// One bundle: its name, range, rows, banners and buttons. Keeps no state of its own; update()
// reads everything from the controller and skips the work when nothing it shows changed.
class BundleColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;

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

    ChannelRow *row(const QString &channelId) const { return _rows.value(channelId); }
    QList<ChannelRow *> rows() const;
    // Whether the page's search leaves this row shown.
    bool found(const ChannelRow *row) const;
    int rowBuilds() const { return _rowBuilds; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    ChannelRowState rowState(const state::BundleEditor &editor, const QString &channelId, int index,
                             bool draggable) const;
    void reorderRows(const QStringList &order, const QList<int> &numbers);
    void layoutRows();
    void showEmpty(int shown);
    std::pair<int, int> rowsInView() const; // first and last index kept shown
    bool inView(int index, const std::pair<int, int> &range, const CorvaneDropSlot &slot) const;
    void showRowsInView();
    void moveByKey(const QString &channelId, int step);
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
    QHash<QString, ChannelRow *> _rows;
    QHash<QString, CorvaneDropSlot *> _slots;
    QStringList _shownOrder;
    QList<CorvaneDropSlot *> _ordered; // the rows' slots in the order shown
    int _rowBuilds = 0;
};

class BundlesPage : public QWidget {
    Q_OBJECT
public:
    explicit BundlesPage(state::Portal *portal, QWidget *parent = nullptr);
    ~BundlesPage() override;

    state::BundlesController *controller() const { return _controller; }
    AppPage *page() const { return _page; }
    CorvaneTextField *searchField() const { return _searchField; }
    const ChannelSearch &search() const { return _search; }
    BundleColumn *column(const QString &bundleId) const { return _columns.value(bundleId); }

    // The portal's current record of a channel (name and on/off), else none.
    api::Shared<care::Channel> channel(const QString &channelId) const
    {
        return _channelIndex.value(channelId);
    }

    // How a row's drag runs; the platform's drag by default. Tests that have no platform drag
    // (offscreen) deliver the drag events themselves.
    using DragRunner = std::function<Qt::DropAction(QDrag *)>;
    static void setDragRunner(DragRunner runner);
    static Qt::DropAction runDrag(QDrag *drag);

private:
    void rebuild();
    void rebuildContent(bool force);
    void onChannelChanged(const QString &channelId);
    void indexChannels();
    void searchFor(const QString &text);

    QPointer<state::Portal> _portal;
    state::BundlesController *_controller = nullptr;
    ChannelSearch _search;

    AppPage *_page;
    QStackedWidget *_stack;
    CorvaneEmpty *_status;
    CorvaneTextField *_searchField;
    QWidget *_content;
    QWidget *_valuesLine;
    CorvaneLabel *_valuesHelp;
    CorvaneBadge *_sample;
    CorvaneLabel *_valuesNote;
    QScrollArea *_columnsScroll;
    QHBoxLayout *_columnsLayout;
    QHash<QString, BundleColumn *> _columns;
    QStringList _columnOrder;

    // What the last rebuild read: the same objects again mean nothing changed.
    api::SharedList<care::Bundle> _bundles;
    api::SharedList<care::Channel> _channels;
    QHash<QString, api::Shared<care::Channel>> _channelIndex;
    bool _shownLoaded = false;
    bool _shownReadOnly = true;
    std::optional<QString> _shownError;
};

} // namespace corvane::ui
