#include "state/session_store.h"

#include <nlohmann/json.hpp>

namespace corvane::state {

KeychainItem KeychainSessionStore::item()
{
    KeychainItem item;
    item.account = QStringLiteral("Corvane Network");
    item.key = QStringLiteral("session.v1");
    return item;
}

QString KeychainSessionStore::encode(const SavedSession &session)
{
    // ordered_json keeps the members in insertion order; dump() without indent is compact and
    // escapes quotes, backslashes and control characters, leaving other letters as UTF-8.
    nlohmann::ordered_json json;
    json["username"] = session.username.toStdString();
    json["token"] = session.token.toStdString();
    json["identity"] = session.identity;
    return QString::fromStdString(json.dump());
}

std::optional<SavedSession> KeychainSessionStore::decode(const QString &text)
{
    const nlohmann::json json = nlohmann::json::parse(text.toStdString(), nullptr,
                                                      /*allow_exceptions=*/false);
    if (!json.is_object())
        return std::nullopt; // also what a parse error gives (discarded value)
    const auto username = json.find("username");
    const auto token = json.find("token");
    if (username == json.end() || !username->is_string() || token == json.end()
        || !token->is_string())
        return std::nullopt;
    const auto identity = json.find("identity");
    SavedSession session;
    session.username = QString::fromStdString(username->get<std::string>());
    session.token = QString::fromStdString(token->get<std::string>());
    session.identity = identity != json.end() && identity->is_boolean() && identity->get<bool>();
    return session;
}

QCoro::Task<> KeychainSessionStore::write(SavedSession session) const
{
    // Arguments are named locals: temporaries inside a co_await expression are not safe with every
    // compiler we build with.
    try {
        KeychainItem where = item();
        QString text = encode(session);
        co_await KeychainChannel::write(std::move(where), std::move(text));
    } catch (...) {
        // The next start simply shows the sign-in screen.
    }
}

QCoro::Task<std::optional<SavedSession>> KeychainSessionStore::read() const
{
    std::optional<QString> text;
    try {
        KeychainItem where = item();
        text = co_await KeychainChannel::read(std::move(where));
    } catch (...) {
        co_return std::nullopt;
    }
    if (!text)
        co_return std::nullopt;
    co_return decode(*text);
}

QCoro::Task<> KeychainSessionStore::clear() const
{
    try {
        KeychainItem where = item();
        co_await KeychainChannel::remove(std::move(where));
    } catch (...) {
        // Nothing to clear, or the keychain is locked: either way there is nothing to restore.
    }
}

} // namespace corvane::state
