#pragma once

#include "server_signals.h"

#include <QPointer>

#include <grpcpp/channel.h>
#include <grpcpp/support/status.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <memory>
#include <stdexcept>
#include <string>

class QObject;

namespace corvane::update {

// Hears what service replies say about builds. The updater registers itself as the one receiver.
class UpdateSignalReceiver {
public:
    virtual ~UpdateSignalReceiver() = default;
    // Runs on the receiver object's thread (the GUI thread), never on a gRPC thread.
    virtual void noteSignals(const ServerSignals &hints) = 0;
};

// The client channel over which both services are reached. While a receiver is registered,
// every call carries "x-corvane-app" and hands the signals of its reply headers and trailers
// to the receiver; with none, calls go out unchanged.
class UpdateChannel {
public:
    // The options every channel of the app uses: idle 300 s, connection age 3000 s, connect
    // 10 s, the app's user agent, keep-alive pings every 30 s (acknowledged within 20 s) only
    // while calls are active, and a receive limit that fits a full load of a large tenant.
    static grpc::ChannelArguments standardArguments();
    static constexpr int kMaxReceiveBytes = 64 * 1024 * 1024;

    // A new channel to host:port; nothing is connected until the first call.
    static std::shared_ptr<grpc::Channel> create(
        const std::string &host, int port,
        const std::shared_ptr<grpc::ChannelCredentials> &credentials,
        const grpc::ChannelArguments &arguments = standardArguments());

    // TLS trusting only `caPem` (never the system's roots) and checking `serverName` in place of
    // the host name. Empty roots are refused: gRPC would read them as "use the system's".
    static std::shared_ptr<grpc::Channel> createSecure(const std::string &host, int port,
                                                       const std::string &serverName,
                                                       const std::string &caPem);
    static std::shared_ptr<grpc::Channel> createPlaintext(const std::string &host, int port);

    // `receiver` must be a QObject that implements UpdateSignalReceiver; null unregisters.
    // Calls created afterwards see the change; signals for a receiver that is no longer
    // registered are dropped. A receiver must leave (clearReceiver) before it is destroyed.
    static void setReceiver(QObject *receiver);
    // Unregisters `receiver` if it is the registered one; safe against calls on gRPC threads.
    static void clearReceiver(QObject *receiver);
    static bool hasReceiver();
};

// The status number a reply carried. gRPC keeps whatever number a peer sends in its StatusCode,
// whose named values end at 16, and reading 42 through that enum is undefined: call this instead
// of error_code() or ok() on a received status.
int statusNumber(const grpc::Status &status);

} // namespace corvane::update
