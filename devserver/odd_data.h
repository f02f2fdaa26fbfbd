#pragma once

#include "portal_data.h"

#include <google/protobuf/message.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::devserver {

// Replies and live events that are well-formed but odd, the same for the same seed and the same
// order of calls: numbers that are not finite or at their type's extremes, shares outside 0..1,
// repeated, empty and unknown ids, versions below the last one sent, enum values nobody knows,
// awkward texts, URLs and times, empty lists and (in every fourth seed) lists of 50,000 channels
// and tickets, answers out of order or after their end, and a burst of events on every Watch.
// It rewrites only what goes out: the sample data stay as they are.
class OddData {
public:
    static constexpr int kLongList = 50000; // channels and tickets in a seed with long lists
    static constexpr int kBurst = 10000;    // events of the burst every Watch gets

    explicit OddData(std::uint64_t seed);

    std::uint64_t seed() const { return _seed; }
    bool longLists() const { return _seed % 4 == 3; }

    // Rewrites the reply of `method` (a care or identity method name) in place. The token and the
    // restrictions of a sign-in stay, so that a session can still start.
    void reply(const std::string &method, google::protobuf::Message &message);
    // Rewrites one live event in place.
    void event(care::PortalEvent &event);
    // What a Watch sends before its first resync: events for records of `data`, for records
    // nobody knows and for none at all, all of them odd.
    std::vector<care::PortalEvent> opening(const PortalData &data);
    // kBurst channel and ticket events for records of `data`, sent at once.
    std::vector<care::PortalEvent> burst(const PortalData &data);
    // The chunks of an answer, odd, out of order, with some after the one that says done.
    void answer(std::vector<care::AskChunk> &chunks);

    // The texts, URLs and numbers it picks from.
    static const std::vector<std::string> &texts();
    static const std::vector<std::string> &urls();
    static const std::vector<double> &doubles();
    static const std::vector<std::int64_t> &times(); // seconds since 1970

private:
    struct Walk;
    void walk(google::protobuf::Message &message, Walk &walk, int depth);
    void walkList(google::protobuf::Message &message,
                  const google::protobuf::FieldDescriptor *field, Walk &walk, int depth);
    void oddScalar(google::protobuf::Message &message,
                   const google::protobuf::FieldDescriptor *field, Walk &walk);
    std::string nextKey(const std::string &stream);

    const std::uint64_t _seed;
    std::mutex _mutex;
    std::map<std::string, int> _counts;            // calls per method, events per stream
    std::map<std::string, std::int64_t> _versions; // the highest version sent per record
};

} // namespace corvane::devserver
