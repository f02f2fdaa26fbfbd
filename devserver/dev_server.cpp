/*
 * Puts one or two gRPC servers in front of one set of sample data and lets the owning program
 * change that data and inject faults while they run. The long-lived state sits in Runtime, built
 * once by the constructor; start() makes fresh services and servers over it and stop() removes the
 * servers, so data, tokens, the call log and the bound ports outlast a restart. Changes enter
 * through the model, whose callback hands events to the hub. The lifecycle mutex covers the
 * servers and the ports, not the other members.
 */
#include "dev_server.h"

#include "auth_service.h"
#include "faults.h"
#include "odd_data.h"
#include "portal_model.h"
#include "portal_service.h"
#include "sample_data.h"
#include "scheduler.h"
#include "tokens.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/security/server_credentials.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace corvane::devserver {

namespace {

// 64 MiB (67,108,864 bytes), used in both directions; gRPC's own limit for received messages is 4
// MiB.
constexpr int kMaxMessageBytes = 64 * 1024 * 1024;

// PEM text as it is, anything else is read as a file path.
std::string pemOrFile(const std::string &value, const char *what)
{
    // The marker may stand anywhere, so PEM text with leading lines still counts. An empty value
    // goes on to the file branch and ends in the exception.
    if (value.find("-----BEGIN") != std::string::npos)
        return value;
    std::ifstream file(value, std::ios::binary);
    if (!file)
        throw std::runtime_error(std::string("cannot read the ") + what + " file " + value);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// An IPv6 host needs brackets to keep its colons apart from the port: "::1" and 9600 give
// "[::1]:9600", while "[::1]" stays as it is. front() is reached only after a colon was found, so
// never on an empty host.
std::string hostPort(const std::string &host, int port)
{
    const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "channel-health ID=HEALTH[:REASON]" or "ticket-state ID=STATE" (health: ok, degraded, off-air,
// unknown; state: new, acknowledged, in-progress, waiting, resolved, not-resolved).
void applyChange(PortalModel &model, const std::string &change)
{
    static const std::map<std::string, care::Health> healths = {{"ok", care::HEALTH_OK},
                                                                {"degraded", care::HEALTH_DEGRADED},
                                                                {"off-air", care::HEALTH_OFF_AIR},
                                                                {"unknown", care::HEALTH_UNKNOWN}};
    static const std::map<std::string, care::TicketState> states
        = {{"new", care::TICKET_STATE_NEW},
           {"acknowledged", care::TICKET_STATE_ACKNOWLEDGED},
           {"in-progress", care::TICKET_STATE_IN_PROGRESS},
           {"waiting", care::TICKET_STATE_WAITING_FOR_TENANT},
           {"resolved", care::TICKET_STATE_RESOLVED},
           {"not-resolved", care::TICKET_STATE_NOT_RESOLVED}};
    const auto space = change.find(' ');
    // The first '=' after the space ends the id, so an id cannot hold '=' but a reason can.
    // "channel-health c1=off-air:No signal" gives the id "c1" and the value "off-air:No signal".
    const auto equals = change.find('=', space == std::string::npos ? 0 : space);
    if (space == std::string::npos || equals == std::string::npos)
        throw std::runtime_error("a change needs KIND ID=VALUE, not \"" + change + "\"");
    const std::string kind = change.substr(0, space);
    const std::string id = change.substr(space + 1, equals - space - 1);
    std::string value = change.substr(equals + 1);
    if (kind == "channel-health") {
        std::string reason;
        // Only the first colon splits, so a reason may contain more of them; without one it stays
        // empty.
        if (const auto colon = value.find(':'); colon != std::string::npos) {
            reason = value.substr(colon + 1);
            value = value.substr(0, colon);
        }
        const auto health = healths.find(value);
        if (health == healths.end() || !model.setChannelHealth(id, health->second, reason))
            throw std::runtime_error("cannot set the health of \"" + id + "\" to \"" + value + "\"");
        return;
    }
    if (kind == "ticket-state") {
        const auto state = states.find(value);
        bool found = false;
        if (state != states.end()) {
            // found is set inside the callback, so a bad state word and a missing ticket end in
            // the same throw below. The version rises even when the ticket already had that state.
            model.update([&](PortalData &data) {
                care::Ticket *ticket = data.ticket(id);
                if (!ticket)
                    return;
                found = true;
                ticket->set_state(state->second);
                ticket->set_version(ticket->version() + 1);
            });
        }
        if (!found)
            throw std::runtime_error("cannot set the state of ticket \"" + id + "\" to \"" + value
                                     + "\"");
        return;
    }
    throw std::runtime_error("unknown change \"" + change + "\"");
}

void applyServerSettings(grpc::ServerBuilder &builder, PingPolicy pings)
{
    switch (pings) {
    case PingPolicy::Lenient:
        // Clients ping every 30 s while a call (a quiet Watch) is open: allow that without strikes.
        builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 10000);
        builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
        break;
    case PingPolicy::Every30s:
        // What an operator's server is asked to allow; strikes as gRPC counts them by default.
        builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 30000);
        break;
    case PingPolicy::GrpcDefault:
        break; // nothing set: a server that never thought about keep-alive
    }
    // After 3,000,000 ms (50 minutes, give or take gRPC's jitter) a connection is told to go away,
    // whichever ping policy is set; calls already open on it may finish.
    builder.AddChannelArgument(GRPC_ARG_MAX_CONNECTION_AGE_MS, 3000 * 1000);
    builder.SetMaxReceiveMessageSize(kMaxMessageBytes);
    builder.SetMaxSendMessageSize(kMaxMessageBytes);
}

} // namespace

class Runtime {
public:
    // The parameter hides the member of the same name and has been moved from, hence this->options
    // throughout. Initialisers run in the order the members are declared, and the hub must exist
    // before the model, whose callback broadcasts through it.
    explicit Runtime(DevServerOptions options)
        : options(std::move(options))
        , hooks(this->options)
        , tokens(this->options.tokenPrefix)
        , odd(this->options.oddData ? std::make_unique<OddData>(*this->options.oddData) : nullptr)
        , hub({this->options.watchFirstEventMs, this->options.watchDropAfterMs,
               this->options.watchFailAfterMs, this->options.watchFailCode},
              odd.get())
        , model(makeSampleData({this->options.seed, this->options.channels, this->options.bundles,
                                this->options.now ? this->options.now : secondsNow(),
                                this->options.tickets, this->options.connection}),
                [this](const care::PortalEvent &event) { hub.broadcast(event); })
    {
        model.update([this](PortalData &data) {
            data.assistant.set_questions_left_today(this->options.questionsPerDay);
        });
        // Applied in list order: a ticket named twice keeps the later state and rises two
        // versions. The first bad entry throws out of the constructor.
        for (const auto &change : this->options.changes)
            applyChange(model, change);
        if (this->options.unknownFigures.empty() && !this->options.projection)
            return;
        model.update([this](PortalData &data) {
            if (this->options.projection)
                setProjection(data, *this->options.projection);
            for (const auto &figure : this->options.unknownFigures) {
                if (!markFigureUnknown(data, figure))
                    throw std::runtime_error("unknown figure \"" + figure + "\"");
            }
        });
    }

    // The files are read at each start, not at construction, so a certificate replaced on disk is
    // picked up after stop() and start(). The pair takes the key first, then the certificate.
    std::shared_ptr<grpc::ServerCredentials> tlsCredentials() const
    {
        grpc::SslServerCredentialsOptions ssl;
        ssl.pem_key_cert_pairs.push_back(
            {pemOrFile(options.tlsKey, "TLS key"), pemOrFile(options.tlsCert, "TLS certificate")});
        return grpc::SslServerCredentials(ssl);
    }

    // port goes in as the port wanted and comes out as the port bound, changed only on success: 0
    // in might give 50123 out. The server keeps a pointer to the service, which must therefore
    // outlive it.
    std::unique_ptr<grpc::Server> build(grpc::Service &service, int &port,
                                        const std::shared_ptr<grpc::ServerCredentials> &credentials)
    {
        grpc::ServerBuilder builder;
        applyServerSettings(builder, options.pingPolicy);
        int bound = 0;
        builder.AddListeningPort(hostPort(options.host, port), credentials, &bound);
        builder.RegisterService(&service);
        auto server = builder.BuildAndStart();
        if (!server || bound == 0)
            throw std::runtime_error("cannot listen on " + hostPort(options.host, port));
        port = bound;
        return server;
    }

    // Declaration order matters twice. Members are built downwards, so options comes before what
    // reads it; they are destroyed upwards, so the servers go before the services, and the
    // services before the model, hub and hooks they were given.
    DevServerOptions options;
    // Held for the whole of start() and stop(), so running() and the port getters wait until a
    // start or shutdown has finished.
    mutable std::mutex lifecycle;
    Scheduler scheduler;
    CallHooks hooks;
    TokenBook tokens;
    std::unique_ptr<OddData> odd;
    WatchHub hub;
    PortalModel model;
    // Made afresh for every start: a service belongs to one server.
    std::unique_ptr<PortalService> portal;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<grpc::Server> careServer;
    std::unique_ptr<grpc::Server> identityServer;
    int carePort = 0;
    int boundIdentityPort = -1;
};

DevServer::DevServer(DevServerOptions options)
    : _runtime(std::make_unique<Runtime>(std::move(options)))
{}

DevServer::~DevServer()
{
    // Calls still running use Runtime, so they have to end before it is destroyed.
    stop();
}

// On a running server this changes nothing and returns the port. Either every requested server
// comes up or none is kept, as the members are set only after the last one is built.
int DevServer::start()
{
    auto &r = *_runtime;
    std::lock_guard lock(r.lifecycle);
    if (r.careServer)
        return r.carePort;
    const bool tls = !r.options.tlsCert.empty() || !r.options.tlsKey.empty();
    if (tls && (r.options.tlsCert.empty() || r.options.tlsKey.empty()))
        throw std::runtime_error("TLS needs both a certificate and a key");
    if (r.options.identityPort >= 0 && !tls)
        throw std::runtime_error("the identity service needs a TLS certificate and key");
    const auto credentials = tls ? r.tlsCredentials() : grpc::InsecureServerCredentials();

    r.scheduler.resume();
    r.portal = std::make_unique<PortalService>(r.model, r.hooks, r.tokens, r.hub, r.scheduler,
                                               r.options.askChunkDelayMs, r.odd.get());
    r.auth = std::make_unique<AuthService>(r.options.accounts, r.hooks, r.tokens, r.scheduler,
                                           r.odd.get());
    // With options.port 0 and 50123 bound the first time, later starts ask for 50123 again; a
    // stored 0 means no start has succeeded yet.
    int carePort = r.carePort ? r.carePort : r.options.port;
    auto careServer = r.build(*r.portal, carePort, credentials);
    std::unique_ptr<grpc::Server> identityServer;
    int identityPort = r.boundIdentityPort >= 0 ? r.boundIdentityPort : r.options.identityPort;
    if (r.options.identityPort >= 0) {
        // The care server is already listening here. If the identity server fails, the care server
        // is shut down before the exception goes on; it was never stored, so running() stays
        // false.
        try {
            identityServer = r.build(*r.auth, identityPort, credentials);
        } catch (...) {
            careServer->Shutdown();
            careServer->Wait();
            throw;
        }
        r.boundIdentityPort = identityPort;
    }
    r.carePort = carePort;
    r.careServer = std::move(careServer);
    r.identityServer = std::move(identityServer);
    return r.carePort;
}

void DevServer::stop()
{
    auto &r = *_runtime;
    std::lock_guard lock(r.lifecycle);
    if (!r.careServer)
        return;
    // Open streams and delayed replies would otherwise hold the shutdown up.
    r.hub.endAll(grpc::Status(grpc::StatusCode::UNAVAILABLE, "The server is shutting down."));
    r.scheduler.drain();
    // One absolute deadline for both servers: Shutdown() blocks until the calls are done or the
    // time is up, then cancels the rest, so the two share 2 seconds instead of getting 2 each.
    const auto deadline = std::chrono::system_clock::now() + std::chrono::seconds(2);
    for (auto *server : {r.careServer.get(), r.identityServer.get()})
        if (server)
            server->Shutdown(deadline);
    for (auto *server : {r.careServer.get(), r.identityServer.get()})
        if (server)
            server->Wait();
    r.careServer.reset();
    r.identityServer.reset();
}

bool DevServer::running() const
{
    std::lock_guard lock(_runtime->lifecycle);
    return _runtime->careServer != nullptr;
}

int DevServer::port() const
{
    std::lock_guard lock(_runtime->lifecycle);
    return _runtime->carePort;
}

int DevServer::identityPort() const
{
    std::lock_guard lock(_runtime->lifecycle);
    return _runtime->boundIdentityPort;
}

std::string DevServer::address() const
{
    // The host is read without the lock because options does not change after construction; port()
    // takes the lock itself. Before the first start the result ends in ":0".
    return hostPort(_runtime->options.host, port());
}

std::vector<ReceivedCall> DevServer::calls() const
{
    return _runtime->hooks.calls(nullptr);
}

std::vector<ReceivedCall> DevServer::calls(const std::string &method) const
{
    return _runtime->hooks.calls(&method);
}

void DevServer::clearCalls()
{
    _runtime->hooks.clearCalls();
}

int DevServer::cancelledCount(const std::string &method) const
{
    return _runtime->hooks.cancelledCount(method);
}

void DevServer::setFault(const std::string &method, Fault fault)
{
    _runtime->hooks.setFault(method, std::move(fault));
}

void DevServer::clearFault(const std::string &method)
{
    _runtime->hooks.clearFault(method);
}

void DevServer::clearFaults()
{
    _runtime->hooks.clearFaults();
}

void DevServer::setUpdateHints(const std::string &latest, const std::string &minimum)
{
    _runtime->hooks.setUpdateHints(latest, minimum);
}

void DevServer::setRefuseBuild(const std::string &text)
{
    _runtime->hooks.setRefuseBuild(text);
}

void DevServer::pushEvent(const care::PortalEvent &event)
{
    _runtime->model.publish(event);
}

bool DevServer::setChannelHealth(const std::string &channelId, care::Health health,
                                 const std::string &reason)
{
    return _runtime->model.setChannelHealth(channelId, health, reason);
}

bool DevServer::setConnectionState(const std::string &state)
{
    return _runtime->model.setConnectionState(state);
}

// Ends the streams as stop() does, but the servers stay up, so a client's reconnect can be tried
// out.
void DevServer::dropWatches(grpc::StatusCode code, const std::string &message)
{
    _runtime->hub.endAll(grpc::Status(code, message));
}

// This setter and the two below read the current timing, change their own fields and write it
// back, so the other delays keep their values.
void DevServer::setWatchFirstEvent(int delayMs)
{
    auto timing = _runtime->hub.timing();
    timing.firstEventMs = delayMs;
    _runtime->hub.setTiming(timing);
}

void DevServer::setWatchDropAfter(int ms)
{
    auto timing = _runtime->hub.timing();
    timing.dropAfterMs = ms;
    _runtime->hub.setTiming(timing);
}

void DevServer::setWatchFailAfter(int ms, int code)
{
    auto timing = _runtime->hub.timing();
    timing.failAfterMs = ms;
    timing.failCode = code;
    _runtime->hub.setTiming(timing);
}

int DevServer::openWatchCount() const
{
    return _runtime->hub.count();
}

PortalData DevServer::data() const
{
    return _runtime->model.data();
}

void DevServer::update(const std::function<void(PortalData &)> &change)
{
    _runtime->model.update(change);
}

// Takes over just the display name, roles and tenant. The password, second factor and the two
// flags are not looked at.
std::string DevServer::issueToken(const Account &account)
{
    Caller caller;
    caller.displayName = account.displayName;
    caller.roles = splitRoles(account.roles);
    caller.tenant = account.tenant;
    return _runtime->tokens.issue(caller);
}

void DevServer::revokeToken(const std::string &token)
{
    _runtime->tokens.revoke(token);
}

// The parts are joined unescaped: "Nell", "viewer" and "demo-b" give "dev:Nell:viewer@demo-b".
std::string devToken(const std::string &name, const std::string &roles, const std::string &tenant)
{
    return "dev:" + name + ":" + roles + "@" + tenant;
}

} // namespace corvane::devserver
