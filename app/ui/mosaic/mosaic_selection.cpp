/*
 * Decides which channels belong to a selection, in one static test that the mosaic page and the
 * wall share, so both narrow alike.
 */
#include "ui/mosaic/mosaic_selection.h"

#include "state/portal.h"

namespace corvane::ui {

bool MosaicSelection::passes(const care::Channel &channel, const QString &bundleId,
                             std::optional<care::Health> health, const ChannelSearch &search)
{
    if (!bundleId.isEmpty() && QString::fromStdString(channel.bundle_id()) != bundleId)
        return false;
    // Channels that are off never pass a health filter.
    if (health && (!channel.active() || channel.health() != *health))
        return false;
    return !search.isActive()
           || search.matches(QString::fromStdString(channel.name()), channel.number());
}

api::SharedList<care::Channel> MosaicSelection::channelsIn(const state::Portal &portal) const
{
    api::SharedList<care::Channel> channels = portal.channelsOf(bundleId);
    // With neither health nor search the bundle's list is already the answer, so the test per
    // channel is skipped.
    if (health || search.isActive())
        channels.removeIf([this](const api::Shared<care::Channel> &c) { return !passes(*c); });
    return channels;
}

} // namespace corvane::ui
