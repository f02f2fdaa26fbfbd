// The Bundles section: one column per bundle with its channels in the order the person is
// building, the numbers they would get, each channel's value chip, and Save, Undo and Reset.
// Channels move by drag and drop within their own bundle, or with Alt+Up and Alt+Down. The search
// field narrows every column to the channels found, leaving order and numbers as they are.
#pragma once

#include "api/records.h"
#include "ui/common/channel_search.h"
#include "ui/common/keyed_rows.h"
#include "ui/common/section_page.h"
#include "ui/lineup/bundle_column.h"
#include "ui/lineup/channel_row.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

class CorvaneBadge;
class CorvaneLabel;
class CorvaneTextField;
class QDrag;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace corvane::state {
class BundlesController;
class Portal;
class PortalFollower;
struct PortalChange;
} // namespace corvane::state

namespace corvane::ui {

class BundlesPage : public SectionPage {
    Q_OBJECT
public:
    explicit BundlesPage(state::Portal *portal, QWidget *parent = nullptr);
    ~BundlesPage() override;

    state::BundlesController *controller() const { return _controller; }
    CorvaneTextField *searchField() const { return _searchField; }
    const ChannelSearch &search() const { return _search; }
    BundleColumn *column(const QString &bundleId) const { return _columns.row(bundleId); }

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

protected:
    std::optional<Placeholder> placeholderNow() const override;
    void updateContent() override;

private:
    void buildValuesLine(QVBoxLayout *column);
    void buildColumns(QVBoxLayout *column);
    void follow(const state::PortalChange &change);
    void rebuildContent(bool force);
    void updateValuesLine();
    void rebuildColumns(const api::SharedList<care::Bundle> &bundles);
    void onChannelChanged(const QString &channelId);
    void indexChannels();
    void searchFor(const QString &text);

    QPointer<state::Portal> _portal;
    state::BundlesController *_controller = nullptr;
    state::PortalFollower *_follower = nullptr;
    ChannelSearch _search;

    CorvaneTextField *_searchField;
    QWidget *_valuesLine;
    CorvaneLabel *_valuesHelp;
    CorvaneBadge *_sample;
    CorvaneLabel *_valuesNote;
    QScrollArea *_columnsScroll;
    QHBoxLayout *_columnsLayout;
    KeyedRows<BundleColumn> _columns; // by bundle id, in the portal's order

    // What the last rebuild read: the same objects again mean nothing changed.
    api::SharedList<care::Bundle> _bundles;
    api::SharedList<care::Channel> _channels;
    QHash<QString, api::Shared<care::Channel>> _channelIndex;
};

} // namespace corvane::ui
