/*
 * Streams one HTTPS GET as coroutines on the event loop: open() sends the request and yields the
 * status, then next() is called until it yields nothing. Both look at the reply's state first and
 * sleep in waitForEvent() only when there is nothing to act on. The watcher folds the reply's
 * signals into a single wake-up, which says only that something changed, so the callers look
 * again. Cancellation and the overall deadline are enforced in that same wait.
 */
#include "http_stream.h"

#include "update_errors.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace corvane::update {

namespace detail {

void ReplyWatcher::watch(QNetworkReply *reply)
{
    // Recorded even while unarmed, because open() asks for it later through connected().
    connect(reply, &QNetworkReply::encrypted, this, [this] {
        _connected = true;
        poke();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatcher::poke);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyWatcher::poke);
    connect(reply, &QNetworkReply::finished, this, &ReplyWatcher::poke);
    connect(reply, &QNetworkReply::errorOccurred, this, &ReplyWatcher::poke);
}

// Signals that arrive while nobody waits are dropped. Nothing is lost, since open() and next()
// examine the reply itself before each wait.
void ReplyWatcher::poke()
{
    if (!_armed)
        return;
    // Cleared before the signal goes out: the resumed coroutine may arm the watcher again at once,
    // and clearing it afterwards would swallow the next event.
    _armed = false;
    emit woke(0);
}

} // namespace detail

namespace {
constexpr qint64 kReadBuffer = 64 * 1024; // what Qt may hold ahead of us; limits are counted by us
}

HttpStream::HttpStream(QUrl url, HttpTimeouts timeouts, QString noun, HttpTransport transport)
    : _url(std::move(url))
    , _timeouts(timeouts)
    , _noun(std::move(noun))
    , _transport(std::move(transport))
{}

HttpStream::~HttpStream()
{
    if (_reply) {
        // Disconnected first, so that the signals abort() emits do not reach the watcher during
        // destruction.
        _reply->disconnect();
        if (!_reply->isFinished())
            _reply->abort();
        _reply->deleteLater();
    }
    if (_manager)
        _manager.release()->deleteLater(); // the reply may still be delivering events
}

// Sleeps for the shorter of the step's time-out and what is left of the whole transfer. With a 60
// s step and 20 s left, it waits 20 s and then throws; with 90 s left, it waits 60 s and returns
// false, and the caller words the error.
QCoro::Task<bool> HttpStream::waitForEvent(std::chrono::milliseconds timeout)
{
    if (_cancelled)
        throw UpdateCancelled();
    const auto left = std::chrono::milliseconds(_deadline.remainingTime());
    // A deadline that never expires reports -1 ms remaining, which would pass the comparison,
    // hence the separate isForever() test.
    const bool overall = !_deadline.isForever() && left <= timeout;
    if (overall && left.count() <= 0) {
        abortReply();
        throw UpdateException(
            QStringLiteral("The update %1 is sending too slowly; the transfer was stopped.")
                .arg(_noun));
    }
    _watcher->arm();
    const auto woke = co_await qCoro(_watcher.get(), &detail::ReplyWatcher::woke,
                                     overall ? left : timeout);
    _watcher->disarm();
    // Tested before the result, because cancel() wakes the wait just as a network event does and
    // only the flag tells them apart.
    if (_cancelled) {
        abortReply();
        throw UpdateCancelled();
    }
    if (!woke && overall) {
        abortReply();
        throw UpdateException(
            QStringLiteral("The update %1 is sending too slowly; the transfer was stopped.")
                .arg(_noun));
    }
    co_return woke.has_value();
}

void HttpStream::cancel()
{
    // Set before the wake-up, since the waiting coroutine may resume inside wake() and must find
    // the flag. Without a waiter, the next wait throws instead.
    _cancelled = true;
    if (_watcher)
        _watcher->wake(); // a waiting open() or next() resumes and throws
}

void HttpStream::abortReply()
{
    if (_reply) {
        _reply->disconnect();
        _reply->abort();
    }
}

void HttpStream::failTimeout()
{
    abortReply();
    throw UpdateException(QStringLiteral("The update %1 did not answer in time.").arg(_noun));
}

void HttpStream::failFromReply()
{
    const QString text = _reply ? _reply->errorString()
                                : QStringLiteral("the request was cancelled");
    // Without a reply, this code falls to the default branch and leaves as std::runtime_error,
    // like other errors with no wording of their own.
    const auto error = _reply ? _reply->error() : QNetworkReply::OperationCanceledError;
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        throw UpdateException(
            QStringLiteral("The update %1 could not be trusted (%2).").arg(_noun, text));
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        throw UpdateException(QStringLiteral("Cannot reach the update %1 (%2).").arg(_noun, text));
    default:
        throw std::runtime_error(text.toStdString());
    }
}

QCoro::Task<int> HttpStream::open()
{
    // The clock for the whole transfer starts here and keeps running through the next() calls; a
    // total of zero leaves the deadline at forever.
    if (_timeouts.total.count() > 0)
        _deadline = QDeadlineTimer(_timeouts.total);
    _manager = std::make_unique<QNetworkAccessManager>();
    _manager->setAutoDeleteReplies(false);
    QNetworkRequest request(_url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A 3xx answer is an answer like any other status: never followed to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (_transport.tlsForTests)
        request.setSslConfiguration(*_transport.tlsForTests);
    _watcher = std::make_unique<detail::ReplyWatcher>();
    _reply = _manager->get(request);
    // With a full buffer Qt stops reading from the socket, so a slow consumer holds the sender
    // back instead of filling memory.
    _reply->setReadBufferSize(kReadBuffer);
    _watcher->watch(_reply);

    // A finished reply counts too, otherwise a request that failed without a response would keep
    // the loops below waiting.
    const auto headArrived = [this] {
        return _reply->isFinished()
               || _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    };
    // The connection (TCP and TLS) first, then the head.
    // (No co_await inside conditions: GCC 12 miscompiles some of them.)
    while (!_watcher->connected() && !headArrived()) {
        const bool woke = co_await waitForEvent(_timeouts.connect);
        if (!woke) {
            abortReply();
            throw UpdateException(
                QStringLiteral("Cannot reach the update %1 (Connection timed out).").arg(_noun));
        }
    }
    while (!headArrived()) {
        const bool woke = co_await waitForEvent(_timeouts.head);
        if (!woke)
            failTimeout();
    }
    const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status wins over the reply's error: Qt also reports a 404 as an error, yet the caller gets
    // 404 as the result. Only a reply without a head fails here.
    if (!status.isValid())
        failFromReply();
    co_return status.toInt();
}

QCoro::Task<std::optional<QByteArray>> HttpStream::next()
{
    while (true) {
        if (_cancelled) {
            abortReply();
            throw UpdateCancelled();
        }
        // Buffered bytes go out before the end or an error is considered, so a reply that has
        // already finished is still drained in pieces of at most 64 KiB.
        if (_reply->bytesAvailable() > 0)
            co_return _reply->read(kReadBuffer);
        if (_reply->isFinished()) {
            if (_reply->error() != QNetworkReply::NoError)
                failFromReply();
            co_return std::nullopt;
        }
        const bool woke = co_await waitForEvent(_timeouts.chunk);
        if (!woke)
            failTimeout();
    }
}

} // namespace corvane::update
