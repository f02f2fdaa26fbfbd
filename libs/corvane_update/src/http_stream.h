#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace corvane::update {

// How the updater reaches the update store. The shipping updater uses the system's trusted
// roots; tests give a configuration that also trusts their own certificate authority.
struct HttpTransport {
    std::optional<QSslConfiguration> tlsForTests;
};

struct HttpTimeouts {
    std::chrono::milliseconds connect; // TCP and TLS
    std::chrono::milliseconds head;    // from the connection to the response head
    std::chrono::milliseconds chunk;   // between two pieces of the body
    // From the request to the end of the body; zero: none. A server that trickles its bytes
    // just within `chunk` cannot keep the transfer going beyond this.
    std::chrono::milliseconds total{0};
};

namespace detail {
// Turns the reply's many signals into one, emitted once per arm() so an awaiting coroutine
// resumes exactly once.
class ReplyWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void watch(QNetworkReply *reply);
    void arm() { _armed = true; }
    void disarm() { _armed = false; }
    bool connected() const { return _connected; }
    void wake() { poke(); }
signals:
    void woke(int);

private:
    void poke();
    bool _armed = false;
    bool _connected = false;
};
} // namespace detail

// One streamed HTTPS GET. `noun` is the word for the other side in messages ("store" for the
// manifest, "server" for the archive). Every failure is an UpdateException with its message,
// except failures of no known kind, which pass on as std::runtime_error.
class HttpStream {
public:
    HttpStream(QUrl url, HttpTimeouts timeouts, QString noun, HttpTransport transport);
    ~HttpStream(); // closes the client on every path
    HttpStream(const HttpStream &) = delete;
    HttpStream &operator=(const HttpStream &) = delete;

    // Connects, sends the request and waits for the head; returns the status code.
    QCoro::Task<int> open();
    // The next piece of the body; none at its end.
    QCoro::Task<std::optional<QByteArray>> next();
    // Stops the transfer: a waiting open() or next() throws UpdateCancelled. Any thread-free
    // caller on the same loop may call it at any time.
    void cancel();

private:
    // False on a time-out; throws when cancelled or past the overall deadline.
    QCoro::Task<bool> waitForEvent(std::chrono::milliseconds timeout);
    void abortReply();
    [[noreturn]] void failTimeout();
    [[noreturn]] void failFromReply();

    QUrl _url;
    HttpTimeouts _timeouts;
    QString _noun;
    HttpTransport _transport;
    std::unique_ptr<QNetworkAccessManager> _manager;
    QPointer<QNetworkReply> _reply;
    std::unique_ptr<detail::ReplyWatcher> _watcher;
    QDeadlineTimer _deadline = QDeadlineTimer::Forever;
    bool _cancelled = false;
};

} // namespace corvane::update
