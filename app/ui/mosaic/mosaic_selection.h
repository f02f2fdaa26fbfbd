// What the mosaic narrows its channels to: one bundle (empty: all), one health and a search. The
// wall shows the same channels as the mosaic it was opened from.
#pragma once

#include "api/records.h"
#include "ui/common/channel_search.h"

#include <optional>

namespace corvane::state {
class Portal;
} // namespace corvane::state

namespace corvane::ui {

struct MosaicSelection {
    QString bundleId;
    std::optional<care::Health> health;
    ChannelSearch search;

    bool passes(const care::Channel &channel) const
    {
        return passes(channel, bundleId, health, search);
    }
    static bool passes(const care::Channel &channel, const QString &bundleId,
                       std::optional<care::Health> health, const ChannelSearch &search);
    // The portal's channels that pass, in the mosaic's order (by bundle, then by number).
    api::SharedList<care::Channel> channelsIn(const state::Portal &portal) const;
};

} // namespace corvane::ui
