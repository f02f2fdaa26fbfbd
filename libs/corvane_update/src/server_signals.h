#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace corvane::update {

// What a service reply says about builds: a newer one exists, an older one is no longer accepted,
// or this one is refused outright. Read from reply headers and trailers.
struct ServerSignals {
    std::optional<int> latestBuild;  // build part of "x-corvane-app-latest" ("1.0.1+11" -> 11)
    std::optional<int> minimumBuild; // "x-corvane-app-minimum"
    std::optional<QString> refusal;  // text after "app-update-required:" on a status 9

    bool isEmpty() const { return !latestBuild && !minimumBuild && !refusal; }
    bool operator==(const ServerSignals &) const = default;

    // Keys are lower-case metadata names; "grpc-status" and "grpc-message" as they travel on
    // the wire (the message percent-encoded). Values that do not parse are ignored one by one.
    static ServerSignals fromMetadata(const QHash<QString, QString> &metadata);
};

// gRPC's percent-encoding of status messages, used to put a decoded status back into metadata form.
QString percentEncodeStatusMessage(const QString &message);

} // namespace corvane::update
