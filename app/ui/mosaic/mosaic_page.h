// The mosaic: every channel of the network as a tile with its latest picture and a frame that
// tells its health, narrowed to one bundle or, when another page sends the user here, to one
// health, and to the channels found by name or number. A click on a tile opens the channel's
// sheet.
#pragma once

#include "api/records.h"
#include "ui/common/channel_search.h"
#include "ui/common/section_page.h"
#include "ui/mosaic/mosaic_grid.h"
#include "ui/mosaic/mosaic_selection.h"

#include <QPointer>

class CorvaneBanner;
class CorvaneEmpty;
class CorvaneSegmented;
class CorvaneSelect;
class CorvaneTextField;
class QStackedWidget;
class QVBoxLayout;

namespace corvane::state {
class Navigation;
class Portal;
class PortalFollower;
struct PortalChange;
} // namespace corvane::state

namespace corvane::ui {

class FilterClearButton;

class MosaicPage : public SectionPage {
    Q_OBJECT
public:
    static constexpr int kSegmentedLimit = 5; // more bundles than this: a select
    static constexpr int kFilterWidth = 280;

    MosaicPage(state::Portal *portal, state::Navigation *navigation, QWidget *parent = nullptr);

    QString selectedBundle() const { return _bundleId; }
    // The bundle, health and search chosen now: what the wall shows.
    MosaicSelection selection() const;
    CorvaneTextField *searchField() const { return _searchField; }
    MosaicGrid *grid() const { return _grid; }

protected:
    void paintEvent(QPaintEvent *event) override;
    std::optional<Placeholder> placeholderNow() const override;
    void updateContent() override;

private:
    void buildChoices(QVBoxLayout *column);
    void buildGrid(QVBoxLayout *column);
    // A live event touches one tile; the list is made again only when what it is made from moved.
    void follow(const state::PortalChange &change);
    // Gives the channel's tile its new record; false when the channel moves in or out of the
    // grid, or to another place in it (the list must be made again).
    bool touchTile(const QString &channelId);
    // The bundle, the health or the search changed: the list is made again.
    void showAgain();
    // Whether the channel belongs in the grid with the chosen bundle, health and search.
    bool passes(const care::Channel &channel) const;
    void updateChooser();
    void updateFilter(std::optional<care::Health> health);
    void updateGrid(std::optional<care::Health> health);
    void chooseBundle(const QString &bundleId);
    void search(const QString &text);
    void openSheet(const QString &channelId);

    QPointer<state::Portal> _portal;
    QPointer<state::Navigation> _navigation;
    state::PortalFollower *_follower;
    QString _bundleId; // empty: all bundles
    ChannelSearch _search;

    CorvaneSegmented *_segmented;
    CorvaneSelect *_select;
    CorvaneBanner *_filter;
    FilterClearButton *_clear;
    CorvaneTextField *_searchField = nullptr;
    QStackedWidget *_gridStack;
    MosaicGrid *_grid;
    CorvaneEmpty *_none;
    QList<QPair<QString, QString>> _choices;
};

} // namespace corvane::ui
