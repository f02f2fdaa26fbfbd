#pragma once

#include "state/keychain_channel.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace corvane::state {

// The one signed-in session kept across runs.
struct SavedSession {
    QString username;      // trimmed
    QString token;         // secret: kept only in the keychain, never logged or shown
    bool identity = false; // signed in through the identity service: sign-out must reach it too

    bool operator==(const SavedSession &) const = default;
};

// Keeps SavedSession as compact JSON in one keychain item. Only remembers: every storage failure
// is swallowed and reads as an empty store. A damaged entry is left alone until cleared.
// Operations run one at a time in the order they were asked for, across all copies of a store:
// a write nobody waits for still lands before a later clear or read. Copies are cheap.
class KeychainSessionStore {
public:
    KeychainSessionStore();

    static KeychainItem item(); // "session.v1" under "Corvane Network"

    // {"username":...,"token":...,"identity":true|false}, members in this order, no spaces.
    static QString encode(const SavedSession &session);
    // None unless an object whose "username" and "token" are strings; `identity` only for true.
    static std::optional<SavedSession> decode(const QString &text);

    QCoro::Task<> write(SavedSession session) const;
    QCoro::Task<std::optional<SavedSession>> read() const;
    QCoro::Task<> clear() const;

    // One at a time: the operation in progress and those waiting for their turn.
    struct Line;

private:
    std::shared_ptr<Line> _line;
};

} // namespace corvane::state
