#include "state/session_store.h"

#include <QTimer>

#include <nlohmann/json.hpp>

#include <coroutine>
#include <deque>

namespace corvane::state {

struct KeychainSessionStore::Line {
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiting;
};

namespace {

using Line = KeychainSessionStore::Line;

// Awaited at the start of an operation: goes on once every earlier operation has finished.
class Turn {
public:
    explicit Turn(std::shared_ptr<Line> line)
        : _line(std::move(line))
    {}
    bool await_ready()
    {
        if (_line->busy)
            return false;
        _line->busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { _line->waiting.push_back(waiter); }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<Line> _line;
};

// Held for the length of an operation; hands the line to the next one when it goes, on a later
// turn of the event loop (the finishing operation is still unwinding).
class Holding {
public:
    explicit Holding(std::shared_ptr<Line> line)
        : _line(std::move(line))
    {}
    Holding(const Holding &) = delete;
    Holding &operator=(const Holding &) = delete;
    ~Holding()
    {
        if (_line->waiting.empty()) {
            _line->busy = false;
            return;
        }
        const std::coroutine_handle<> next = _line->waiting.front();
        _line->waiting.pop_front();
        QTimer::singleShot(0, [next] { next.resume(); }); // the line stays busy: it is next's
    }

private:
    std::shared_ptr<Line> _line;
};

} // namespace

KeychainSessionStore::KeychainSessionStore()
    : _line(std::make_shared<Line>())
{}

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
    const std::shared_ptr<Line> line = _line;
    Turn turn(line);
    co_await turn;
    const Holding holding(line);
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
    const std::shared_ptr<Line> line = _line;
    Turn turn(line);
    co_await turn;
    const Holding holding(line);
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
    const std::shared_ptr<Line> line = _line;
    Turn turn(line);
    co_await turn;
    const Holding holding(line);
    try {
        KeychainItem where = item();
        co_await KeychainChannel::remove(std::move(where));
    } catch (...) {
        // Nothing to clear, or the keychain is locked: either way there is nothing to restore.
    }
}

} // namespace corvane::state
