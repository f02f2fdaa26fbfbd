#pragma once

#include "corvane/care/v1/care.pb.h"
#include "portal_data.h"

#include <google/protobuf/message.h>
#include <grpcpp/support/status.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::devserver {

// A refusal or slow reply injected for one method ("GetOverview", "Watch", "Login", ...).
struct Fault {
    int code = 0; // gRPC status code; 0 answers normally (after the delay)
    std::string message;
    int delayMs = 0;
};

// One call as the server received it.
struct ReceivedCall {
    std::string method; // e.g. "SetChannelNumbers"
    std::shared_ptr<const google::protobuf::Message> request;
    std::multimap<std::string, std::string> metadata; // request headers, lower-case names

    template<typename T>
    const T *requestAs() const
    {
        return dynamic_cast<const T *>(request.get());
    }
    std::string header(const std::string &name) const; // first value or empty
};

// An account of the identity service.
struct Account {
    std::string username;
    std::string password;
    std::string displayName;
    std::string roles; // comma-separated, as in development tokens
    std::string tenant;
    std::string secondFactorCode; // empty: none asked
    bool mustChangePassword = false;
    bool needsEnrolment = false;
};

std::vector<Account> defaultAccounts();

// How the server treats keep-alive pings from clients on a connection with calls open but no data.
enum class PingPolicy {
    Lenient,     // a ping every 10 s or more, strikes never counted (the default)
    Every30s,    // gRPC's strike rule, with pings allowed every 30 s
    GrpcDefault, // gRPC's own server defaults: one ping per 5 minutes, the third early one drops
};

struct DevServerOptions {
    std::string host = "127.0.0.1";
    int port = 9600;     // 0: any free port (start() returns it)
    std::string tlsCert; // PEM text or a file path; empty: plaintext care service
    std::string tlsKey;
    int identityPort = -1; // -1: no identity service; 0: any free port. Needs TLS.

    std::uint64_t seed = 1;
    int channels = 24;
    int bundles = 4;
    std::int64_t now = 0;                // sample data time (seconds since the epoch); 0: now
    int tickets = 0;                     // more than the sample's seven: that many tickets in all
    std::vector<std::string> connection; // connection states (sample_data.h) applied at start

    std::map<std::string, Fault> faults;
    int watchFirstEventMs = 0; // a resync event this long after a Watch opens; -1: none
    int watchDropAfterMs = 0;  // end every Watch with status 14 after this long; 0: never
    int watchFailAfterMs = 0;  // end every Watch with watchFailCode after this long; 0: never
    int watchFailCode = 14;
    int askChunkDelayMs = 40;  // pause between the chunks of an Ask answer
    int questionsPerDay = 20;  // the assistant's daily allowance; each answered question uses one
    std::string updateLatest;  // "x-corvane-app-latest" on every reply when set
    std::string updateMinimum; // "x-corvane-app-minimum" on every reply when set
    std::string refuseBuild;   // when set, every call fails: 9 "app-update-required: " + text
    std::vector<Account> accounts = defaultAccounts();
    PingPolicy pingPolicy = PingPolicy::Lenient;
    std::string tokenPrefix = "idt."; // the start of every token the identity service issues
    // Figures the service says it does not know (names: unknownFigureNames() in sample_data.h).
    std::vector<std::string> unknownFigures;
    std::optional<bool> projection; // every period's projection forced on or off
    // Every reply and live event well-formed but odd, the same for the same seed (odd_data.h).
    std::optional<std::uint64_t> oddData;
    // Changes to the sample data made before the first start, in order, each as a live change
    // would make it (a ticket's version rises): "channel-health ID=HEALTH[:REASON]",
    // "ticket-state ID=STATE". A restarted program passes them again to come back changed.
    std::vector<std::string> changes;
    // Called with the method name of every call as it arrives (any thread).
    std::function<void(const std::string &)> onCall;
};

class Runtime;

// The development server: the care service (and on request the identity service) on one host,
// with sample data that survive stop() and start(). Every member is thread-safe.
class DevServer {
public:
    explicit DevServer(DevServerOptions options = {});
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Starts both services and gives the bound care port. After the first start the server keeps
    // that port, so stop() and start() come back on the same address. Throws std::runtime_error.
    int start();
    void stop();
    bool running() const;

    int port() const;            // bound care port (0 before the first start)
    int identityPort() const;    // bound identity port, or -1
    std::string address() const; // "host:port" of the care service

    // Calls received so far, oldest first (all or of one method).
    std::vector<ReceivedCall> calls() const;
    std::vector<ReceivedCall> calls(const std::string &method) const;
    void clearCalls();
    // Streams of one method ("Ask", "Watch") that the client cancelled.
    int cancelledCount(const std::string &method) const;

    void setFault(const std::string &method, Fault fault);
    void clearFault(const std::string &method);
    void clearFaults();
    void setUpdateHints(const std::string &latest, const std::string &minimum);
    void setRefuseBuild(const std::string &text); // empty: accept every build

    // Live events.
    void pushEvent(const care::PortalEvent &event);
    bool setChannelHealth(const std::string &channelId, care::Health health,
                          const std::string &reason);
    // Puts the connection into one more state (sample_data.h) and pushes it; false if unknown.
    bool setConnectionState(const std::string &state);
    void dropWatches(grpc::StatusCode code, const std::string &message);
    void setWatchFirstEvent(int delayMs); // -1: send no first event
    void setWatchDropAfter(int ms);
    void setWatchFailAfter(int ms, int code);
    int openWatchCount() const;

    // The data: a copy, or a change made in place (no event is pushed; use pushEvent for that).
    PortalData data() const;
    void update(const std::function<void(PortalData &)> &change);

    // A token the care service accepts, as the identity service would hand it out.
    std::string issueToken(const Account &account);
    void revokeToken(const std::string &token);

private:
    std::unique_ptr<Runtime> _runtime;
};

// "dev:" + name + ":" + roles + "@" + tenant
std::string devToken(const std::string &name, const std::string &roles, const std::string &tenant);

} // namespace corvane::devserver
