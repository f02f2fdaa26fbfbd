#include "update_channel.h"

#include "app_identity.h"

#include <QMetaObject>
#include <QObject>

#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/support/client_interceptor.h>

#include <cstring>
#include <mutex>
#include <type_traits>

namespace corvane::update {
namespace {

using grpc::experimental::ClientInterceptorFactoryInterface;
using grpc::experimental::ClientRpcInfo;
using grpc::experimental::InterceptionHookPoints;
using grpc::experimental::Interceptor;
using grpc::experimental::InterceptorBatchMethods;

const std::string kTagKey = "x-corvane-app";

// The registered receiver, handed between the GUI thread (which registers it and destroys it)
// and gRPC's threads (which create calls and post what replies say). Every read, and every post
// to it, happens under the lock, and the receiver leaves under the same lock before it is
// destroyed (clearReceiver in its destructor): a post either reaches a living receiver's queue,
// where its destruction discards it, or does not happen at all.
std::mutex receiverMutex;
QObject *currentReceiver = nullptr;

QString fromRef(grpc::string_ref ref)
{
    return QString::fromUtf8(ref.data(), qsizetype(ref.size()));
}

QHash<QString, QString> toHash(const std::multimap<grpc::string_ref, grpc::string_ref> &metadata)
{
    QHash<QString, QString> hash;
    for (const auto &[key, value] : metadata)
        hash.insert(fromRef(key), fromRef(value));
    return hash;
}

// Runs on gRPC's threads: hands what it reads to the receiver's thread.
class SignalInterceptor final : public Interceptor {
public:
    explicit SignalInterceptor(QObject *receiver)
        : _receiver(receiver)
    {}

    void Intercept(InterceptorBatchMethods *methods) override
    {
        if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_SEND_INITIAL_METADATA)) {
            auto *metadata = methods->GetSendInitialMetadata();
            metadata->erase(kTagKey);
            metadata->emplace(kTagKey, AppIdentity::current().callTag().toStdString());
        }
        if (methods->QueryInterceptionHookPoint(
                InterceptionHookPoints::POST_RECV_INITIAL_METADATA)) {
            if (const auto *headers = methods->GetRecvInitialMetadata();
                headers && !headers->empty())
                deliver(toHash(*headers));
        }
        if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::POST_RECV_STATUS)) {
            // gRPC takes "grpc-status" and "grpc-message" out of the trailers it hands over;
            // put the final status back in its wire form so the trailers read as they were sent.
            QHash<QString, QString> trailers;
            if (const auto *received = methods->GetRecvTrailingMetadata())
                trailers = toHash(*received);
            if (const grpc::Status *status = methods->GetRecvStatus();
                status && statusNumber(*status) != 0) {
                trailers.insert(QStringLiteral("grpc-status"),
                                QString::number(statusNumber(*status)));
                trailers.insert(QStringLiteral("grpc-message"),
                                percentEncodeStatusMessage(
                                    QString::fromStdString(status->error_message())));
            }
            deliver(trailers);
        }
        methods->Proceed();
    }

private:
    void deliver(const QHash<QString, QString> &metadata)
    {
        const ServerSignals hints = ServerSignals::fromMetadata(metadata);
        if (hints.isEmpty())
            return;
        std::lock_guard lock(receiverMutex);
        // Only to the receiver this call was made for, and only while it is still registered
        // (so still alive). Queued onto its thread; the call runs there with it alive.
        if (!_receiver || _receiver != currentReceiver)
            return;
        QObject *target = _receiver;
        QMetaObject::invokeMethod(
            target,
            [target, hints] {
                if (auto *r = dynamic_cast<UpdateSignalReceiver *>(target))
                    r->noteSignals(hints);
            },
            Qt::QueuedConnection);
    }

    QObject *const _receiver; // an identity only: never touched off its own thread
};

class SignalInterceptorFactory final : public ClientInterceptorFactoryInterface {
public:
    Interceptor *CreateClientInterceptor(ClientRpcInfo *) override
    {
        std::lock_guard lock(receiverMutex);
        if (!currentReceiver)
            return nullptr; // no updater: the call goes out unchanged
        return new SignalInterceptor(currentReceiver);
    }
};

// gRPC shares one callback queue, with threads of its own, among all channels that make
// callback calls, and tears it down when the last of them goes. In gRPC 1.51 that tear-down can
// race with a call completing on those threads and abort the process (seen when a session's
// channel is released while nothing else is open). One channel that is never released keeps
// the queue for the life of the process.
void holdCallbackQueue()
{
    struct Anchor {
        std::shared_ptr<grpc::Channel> channel
            = grpc::CreateChannel("unix:/nonexistent/corvane-anchor",
                                  grpc::InsecureChannelCredentials());
        grpc::GenericStub stub{channel};
        grpc::ClientContext context;
        grpc::Slice empty{std::string()};
        grpc::ByteBuffer request{&empty, 1};
        grpc::ByteBuffer response;

        Anchor()
        {
            context.set_deadline(std::chrono::system_clock::now());
            stub.UnaryCall(&context, "/corvane.Anchor/Hold", grpc::StubOptions(), &request,
                           &response, [](grpc::Status) {});
        }
    };
    static Anchor *anchor = new Anchor; // deliberately never destroyed
    Q_UNUSED(anchor);
}

} // namespace

grpc::ChannelArguments UpdateChannel::standardArguments()
{
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, 300 * 1000);
    // The smallest time gRPC allows for establishing a connection (TCP and TLS).
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 10 * 1000);
    // Ours first: the prefix goes before gRPC's own tokens ("grpc-c++/…"), which follow it.
    args.SetUserAgentPrefix(AppIdentity::current().userAgent().toStdString());
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 30 * 1000);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20 * 1000);
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    // A quiet Watch stream sends no data for hours; without this gRPC stops pinging after two
    // pings and a dead connection would go unnoticed.
    args.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    args.SetMaxReceiveMessageSize(kMaxReceiveBytes);
    return args;
}

std::shared_ptr<grpc::Channel> UpdateChannel::create(
    const std::string &host, int port, const std::shared_ptr<grpc::ChannelCredentials> &credentials,
    const grpc::ChannelArguments &arguments)
{
    holdCallbackQueue();
    std::vector<std::unique_ptr<ClientInterceptorFactoryInterface>> interceptors;
    interceptors.push_back(std::make_unique<SignalInterceptorFactory>());
    const bool bracketed = host.find(':') != std::string::npos && !host.starts_with('[');
    const std::string target = (bracketed ? "[" + host + "]" : host) + ":" + std::to_string(port);
    return grpc::experimental::CreateCustomChannelWithInterceptors(target, credentials, arguments,
                                                                   std::move(interceptors));
}

std::shared_ptr<grpc::Channel> UpdateChannel::createSecure(const std::string &host, int port,
                                                           const std::string &serverName,
                                                           const std::string &caPem)
{
    if (caPem.find_first_not_of(" \t\r\n") == std::string::npos)
        throw std::invalid_argument("empty certificate authority");
    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = caPem;
    grpc::ChannelArguments arguments = standardArguments();
    arguments.SetSslTargetNameOverride(serverName);
    return create(host, port, grpc::SslCredentials(tls), arguments);
}

std::shared_ptr<grpc::Channel> UpdateChannel::createPlaintext(const std::string &host, int port)
{
    return create(host, port, grpc::InsecureChannelCredentials());
}

void UpdateChannel::setReceiver(QObject *receiver)
{
    Q_ASSERT(!receiver || dynamic_cast<UpdateSignalReceiver *>(receiver));
    std::lock_guard lock(receiverMutex);
    currentReceiver = receiver;
}

void UpdateChannel::clearReceiver(QObject *receiver)
{
    std::lock_guard lock(receiverMutex);
    if (currentReceiver == receiver)
        currentReceiver = nullptr;
}

bool UpdateChannel::hasReceiver()
{
    std::lock_guard lock(receiverMutex);
    return currentReceiver != nullptr;
}

int statusNumber(const grpc::Status &status)
{
    // The code is Status's first member, and a standard-layout object shares its address with
    // that member: its bytes are copied as the int they are, never loaded as the enum.
    static_assert(std::is_standard_layout_v<grpc::Status>);
    static_assert(sizeof(grpc::StatusCode) == sizeof(int));
    const auto *code = reinterpret_cast<const grpc::StatusCode *>(&status);
    int number = 0;
    std::memcpy(&number, code, sizeof number);
    return number;
}

} // namespace corvane::update
