// corvane-devserver: the development server as a program. Prints "listening on HOST:PORT" as its
// first line and runs until SIGINT or SIGTERM.
#include "dev_server.h"
#include "faults.h"
#include "sample_data.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using corvane::devserver::DevServer;
using corvane::devserver::DevServerOptions;

// The literal ends at the first closing bracket followed by a double quote, so the text must not
// contain that pair. The defaults named here are written by hand and have to follow
// DevServerOptions; the 7 for tickets is its 0, which leaves the sample's own seven.
const char *const kHelp = R"(Usage: corvane-devserver [options]

The Corvane Network development server: the care service (and on request the identity service)
with sample data, on this machine.

Address and security:
  --host HOST               address to listen on (default 127.0.0.1)
  --port PORT               care service port; 0 picks a free port (default 9600)
  --tls-cert FILE           serve with TLS using this certificate (PEM); needs --tls-key
  --tls-key FILE            the certificate's private key (PEM)
  --identity-port PORT      also serve the identity service on PORT (TLS only; 0 picks a port)
  --ping-policy POLICY      keep-alive pings the server accepts on a quiet call: lenient (every
                            10 s, default), 30s (every 30 s, gRPC's strike rule) or grpc-default
                            (gRPC's server defaults: every 5 minutes)

Sample data:
  --seed N                  seed of the sample data (default 1)
  --channels N              number of channels (default 24)
  --bundles N               number of bundles (default 4)
  --now SECONDS             time the sample data is built around, in seconds since 1970 (default: now)
  --tickets N               that many tickets in all, the sample's seven first (default 7)
  --connection STATE[,...]  put the connection in these states: stale, relay-down, relay-never-seen,
                            cert-expiring, cert-expired, cert-unknown, maintenance-now,
                            no-announcements; repeatable

Odd data (every reply and event well-formed but odd, to run the app through what a service can send):
  --odd-data SEED           odd numbers, ids, versions, enum values, texts, URLs, times and lists,
                            answers out of order and a burst of 10,000 events on every Watch, the
                            same for the same seed and order of calls; every fourth seed (3, 7, ...)
                            has 50,000 channels and tickets

Changes to the sample data, applied in order at start (a restarted server comes back with them):
  --channel-health ID=HEALTH[:REASON]  a channel's health: ok, degraded, off-air, unknown; repeatable
  --ticket-state ID=STATE   a ticket's state (its version rises by one): new, acknowledged,
                            in-progress, waiting, resolved, not-resolved; repeatable
  --log-calls               print "call METHOD" for every call as it arrives

Faults (METHOD is a method name such as GetOverview, Watch, Ask, Login):
  --fail METHOD=CODE[:MSG]  answer METHOD with status CODE (number or name) and MSG; repeatable
  --delay METHOD=MS         answer METHOD MS milliseconds late; repeatable
  --watch-first-event MS    send a resync event MS after a Watch opens; -1 sends none (default 0)
  --watch-drop-after MS     end every Watch with status 14 after MS milliseconds
  --watch-fail-after MS:CODE  end every Watch with status CODE after MS milliseconds
  --ask-chunk-delay MS      pause between the chunks of an Ask answer (default 40)
  --questions N             the assistant's daily allowance of questions (default 20)

Figures (to see every "not available" branch of the app):
  --unknown NAME[,NAME]     the service does not know these figures: active-now, devices,
                            paused, history, series-active, growth, churn, trend, packages,
                            package-added, package-removed, reasons, watching-now; repeatable
  --projection on|off       every period's trend with or without a projection

Updates:
  --update-latest VERSION   send "x-corvane-app-latest: VERSION" with every reply (e.g. 1.0.1+11)
  --update-minimum BUILD    send "x-corvane-app-minimum: BUILD" with every reply (e.g. 11)
  --refuse-build TEXT       fail every call with status 9 "app-update-required: TEXT"

  --help                    show this text

Identity accounts (password "corvane-dev"): nell (plain), otto (second factor 123456),
newbie (must change password), enrol (needs enrolment), viewer (read only), outsider (no access).
Development tokens: "dev:" + name + ":" + roles + "@" + tenant, e.g. dev:Nell Ostrand:network-owner@demo-b
)";

// Status 2 marks a bad command line, while main() returns 1 when the server cannot start. As this
// never returns, callers may rely on the checked value right after it.
[[noreturn]] void usageError(const std::string &message)
{
    std::cerr << "corvane-devserver: " << message << "\nTry --help.\n";
    std::exit(2);
}

// Lets -1 through because some options use it for "none", and at most 1,000,000,000, which fits an
// int. Port, channels, bundles and tickets get narrower checks at the end of parse().
int number(const std::string &flag, const std::string &text)
{
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        // stoll() stops at the first character it cannot use: "12x" gives 12 with used at 2 of 3,
        // so it is refused. The throw joins stoll()'s own exceptions in the catch below.
        if (used != text.size() || value < -1 || value > 1'000'000'000)
            throw std::out_of_range(text);
        return static_cast<int>(value);
    } catch (const std::exception &) {
        usageError(flag + " needs a number, not \"" + text + "\"");
    }
}

// Goes through the arguments once, left to right. A single-valued option given twice keeps the
// last value; repeatable ones add to a list or to the faults map. Input refused here ends the
// program, so the caller has no error to handle.
DevServerOptions parse(int argc, char **argv)
{
    DevServerOptions options;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only: "--fail=Watch=14" becomes the flag "--fail" and the value
        // "Watch=14". An argument without leading dashes is not split.
        if (const auto equals = flag.find('=');
            flag.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = flag.substr(equals + 1);
            flag = flag.substr(0, equals);
        }
        if (flag == "--help" || flag == "-h") {
            std::cout << kHelp;
            std::exit(0);
        }
        // Moves i on when the value is a separate argument, so a branch must call it once at most
        // and keep the result. The next argument is taken even when it starts with a dash, which
        // lets "--watch-first-event -1" work.
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                usageError(flag + " needs a value");
            return args[++i];
        };
        if (flag == "--host") {
            options.host = value();
        } else if (flag == "--port") {
            options.port = number(flag, value());
        } else if (flag == "--tls-cert") {
            options.tlsCert = value();
        } else if (flag == "--tls-key") {
            options.tlsKey = value();
        } else if (flag == "--identity-port") {
            options.identityPort = number(flag, value());
        } else if (flag == "--ping-policy") {
            const std::string policy = value();
            if (policy == "lenient")
                options.pingPolicy = corvane::devserver::PingPolicy::Lenient;
            else if (policy == "30s")
                options.pingPolicy = corvane::devserver::PingPolicy::Every30s;
            else if (policy == "grpc-default")
                options.pingPolicy = corvane::devserver::PingPolicy::GrpcDefault;
            else
                usageError("--ping-policy needs lenient, 30s or grpc-default");
        } else if (flag == "--seed") {
            options.seed = static_cast<std::uint64_t>(number(flag, value()));
        } else if (flag == "--channels") {
            options.channels = number(flag, value());
        } else if (flag == "--bundles") {
            options.bundles = number(flag, value());
        } else if (flag == "--now") {
            // number() will not do here: times since 2001 lie above its limit of 1,000,000,000.
            try {
                options.now = std::stoll(value());
            } catch (const std::exception &) {
                usageError("--now needs seconds since 1970");
            }
        } else if (flag == "--tickets") {
            options.tickets = number(flag, value());
        } else if (flag == "--connection") {
            std::string text = value();
            std::size_t start = 0;
            // With <= an empty text or a trailing comma still yields an empty name, which is
            // looked up like the rest. For "stale,relay-down" start goes from 0 to 6.
            while (start <= text.size()) {
                const auto comma = text.find(',', start);
                const std::string state = text.substr(start, comma - start);
                const auto &known = corvane::devserver::connectionStates();
                if (std::find(known.begin(), known.end(), state) == known.end())
                    usageError("unknown connection state \"" + state + "\"");
                options.connection.push_back(state);
                // Without this break, comma + 1 would wrap to 0 and the loop would start over. In
                // the substr() above, npos simply takes the rest of the text.
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (flag == "--fail") {
            std::string method, message;
            int code = 0;
            // Only the form is checked, not whether a method of that name exists.
            if (!corvane::devserver::parseFault(value(), method, code, message))
                usageError("--fail needs METHOD=CODE[:message] with a code from 1 to 16");
            // Fields are set one by one so that --fail and --delay for one method add up in either
            // order: Watch=14 and Watch=500 give code 14 with a delay of 500 ms.
            options.faults[method].code = code;
            options.faults[method].message = message;
        } else if (flag == "--delay") {
            std::string method;
            int ms = 0;
            if (!corvane::devserver::parseDelay(value(), method, ms))
                usageError("--delay needs METHOD=MILLISECONDS");
            // Unless --fail names the method too, its code stays 0 and the call is answered
            // normally, only late.
            options.faults[method].delayMs = ms;
        } else if (flag == "--watch-first-event") {
            options.watchFirstEventMs = number(flag, value());
        } else if (flag == "--watch-drop-after") {
            options.watchDropAfterMs = number(flag, value());
        } else if (flag == "--watch-fail-after") {
            const std::string text = value();
            const auto colon = text.find(':');
            // "5000:UNAVAILABLE" gives 5000 ms and code 14. A missing colon counts as a missing
            // code, so one check covers both; 0 is refused because it would end the Watch as a
            // success.
            const auto code = colon == std::string::npos
                                  ? std::nullopt
                                  : corvane::devserver::parseStatusCode(text.substr(colon + 1));
            if (!code || *code == 0)
                usageError("--watch-fail-after needs MILLISECONDS:CODE");
            options.watchFailAfterMs = number(flag, text.substr(0, colon));
            options.watchFailCode = *code;
        } else if (flag == "--ask-chunk-delay") {
            options.askChunkDelayMs = number(flag, value());
        } else if (flag == "--questions") {
            options.questionsPerDay = number(flag, value());
        } else if (flag == "--unknown") {
            std::string list = value();
            std::size_t from = 0;
            while (from <= list.size()) {
                // Here a missing comma becomes the length, so the loop ends by itself: for
                // "growth,churn", 12 characters long, from goes 0, 7, 13.
                const std::size_t comma = std::min(list.find(',', from), list.size());
                const std::string figure = list.substr(from, comma - from);
                const auto &names = corvane::devserver::unknownFigureNames();
                if (std::find(names.begin(), names.end(), figure) == names.end())
                    usageError("--unknown does not know the figure \"" + figure + "\"");
                options.unknownFigures.push_back(figure);
                from = comma + 1;
            }
        } else if (flag == "--projection") {
            const std::string on = value();
            if (on != "on" && on != "off")
                usageError("--projection needs on or off");
            // Without the option this stays unset, which keeps the sample's own projections; "off"
            // is a value of its own.
            options.projection = on == "on";
        } else if (flag == "--odd-data") {
            options.oddData = static_cast<std::uint64_t>(number(flag, value()));
        } else if (flag == "--channel-health") {
            // Builds the text that applyChange() reads. The id and value are checked in the
            // DevServer constructor, so a mistake there ends with status 1, not 2.
            options.changes.push_back("channel-health " + value());
        } else if (flag == "--ticket-state") {
            options.changes.push_back("ticket-state " + value());
        } else if (flag == "--log-calls") {
            // Calls can arrive on several threads at once; the mutex keeps the lines whole and
            // endl flushes each one for a reader on a pipe. The lambda captures nothing, so it can
            // outlive parse().
            options.onCall = [](const std::string &method) {
                static std::mutex printing;
                std::lock_guard lock(printing);
                std::cout << "call " << method << std::endl;
            };
        } else if (flag == "--update-latest") {
            options.updateLatest = value();
        } else if (flag == "--update-minimum") {
            options.updateMinimum = value();
        } else if (flag == "--refuse-build") {
            options.refuseBuild = value();
        } else {
            usageError("unknown option " + args[i]);
        }
    }
    // number() accepts -1 and values far above 65535, so the port needs its own range check.
    if (options.port < 0 || options.port > 65535)
        usageError("--port must be between 0 and 65535");
    if (options.channels < 0 || options.bundles < 1)
        usageError("--channels must be 0 or more and --bundles at least 1");
    if (options.tickets < 0)
        usageError("--tickets must be 0 or more");
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    const DevServerOptions options = parse(argc, argv);

    // Block the stop signals before gRPC starts its threads, then wait for them here.
    sigset_t stopSignals;
    // New threads inherit this mask, so a stop signal cannot end the process through a gRPC
    // thread, and one sent during start-up stays pending for sigwait().
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared outside the try so that the server outlives it; a DevServer cannot be copied or
    // moved out.
    std::unique_ptr<DevServer> made;
    try {
        // The constructor applies the changes, and start() reads the TLS files and binds the
        // ports. A failure in either ends with status 1.
        made = std::make_unique<DevServer>(options);
        made->start();
    } catch (const std::exception &e) {
        std::cerr << "corvane-devserver: " << e.what() << '\n';
        return 1;
    }
    DevServer &server = *made;
    if (options.host != "127.0.0.1" && options.host != "::1" && options.host != "[::1]"
        && options.host != "localhost")
        std::cerr << "corvane-devserver: warning: anyone who reaches " << options.host
                  << " can sign in with a development token\n";
    // Shows the bound port, even with --port 0. endl flushes, so a waiting parent process sees the
    // line at once.
    std::cout << "listening on " << server.address() << std::endl;
    if (server.identityPort() >= 0)
        std::cout << "identity service (TLS) on port " << server.identityPort() << std::endl;

    int signal = 0;
    // Both signals stay blocked after this returns, so a second one does not cut stop() short.
    sigwait(&stopSignals, &signal);
    // The destructor calls stop() again when made goes out of scope; it finds no server then and
    // returns.
    server.stop();
    return 0;
}
