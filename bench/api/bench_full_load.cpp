// The six calls of a full load against the development server with 2,000 channels in 50
// bundles: through GrpcCareApi, awaited on the Qt event loop, and with the raw generated stubs
// on a blocking thread as the floor. Compare the medians: bench_full_load --benchmark_repetitions=15
#include "fakes/dev_token.h"

#include "api/grpc_care_api.h"

#include "corvane/care/v1/care.grpc.pb.h"
#include "dev_server.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <grpcpp/create_channel.h>
#include <qcoro/qcorotask.h>

namespace api = corvane::api;
namespace care = corvane::care::v1;

namespace {

const std::string kToken = corvane::testing::kDevToken.toStdString();

// Both benchmarks share this one server. Each calls here before its timed loop, so the start is
// not part of the measured time.
corvane::devserver::DevServer &server()
{
    static corvane::devserver::DevServer instance([] {
        corvane::devserver::DevServerOptions options;
        // Port 0 asks the system for a free port, so the clients read the actual one from the
        // server.
        options.port = 0;
        options.channels = 2000;
        options.bundles = 50;
        options.watchFirstEventMs = -1;
        return options;
    }());
    // A static's initialiser runs once, so later calls return the running server without starting
    // it again.
    static const int port = instance.start();
    Q_UNUSED(port);
    return instance;
}

// Makes all six calls before the first await, so that they can overlap instead of each waiting for
// the one before.
QCoro::Task<> fullLoad(api::GrpcCareApi &client, size_t &bytes, QEventLoop &loop)
{
    auto overview = client.getOverview();
    auto channels = client.listChannels();
    auto bundles = client.listBundles();
    auto configuration = client.getConfiguration();
    auto connection = client.getConnection();
    auto tickets = client.listTickets();
    // Adds up message sizes and element counts alike: the sum only gives the results a use and is
    // no measure of traffic.
    bytes = (co_await std::move(overview))->ByteSizeLong();
    bytes += (co_await std::move(channels))->channels_size();
    bytes += (co_await std::move(bundles)).size();
    bytes += (co_await std::move(configuration))->ByteSizeLong();
    bytes += (co_await std::move(connection))->ByteSizeLong();
    bytes += (co_await std::move(tickets)).size();
    // Must stay last: it lets the caller's exec() return, after which the loop and the byte count
    // held here by reference go out of scope.
    loop.quit();
}

void GrpcCareApiFullLoad(benchmark::State &state)
{
    // The app's own channel: the update channel class with the app's options.
    api::GrpcCareApi client(QByteArray(),
                            api::Endpoint{QStringLiteral("127.0.0.1"), server().port(), QString()},
                            [] {});
    client.setToken(QString::fromStdString(kToken));
    for (auto _ : state) {
        QEventLoop loop;
        size_t bytes = 0;
        fullLoad(client, bytes, loop);
        loop.exec();
        benchmark::DoNotOptimize(bytes);
    }
}

// Blocks on each call in turn, so an iteration takes the sum of the six.
void RawStubsFullLoad(benchmark::State &state)
{
    // A gRPC channel connects lazily, so the first call also carries the connection set-up.
    auto stub = care::PortalService::NewStub(
        grpc::CreateChannel(server().address(), grpc::InsecureChannelCredentials()));
    const auto call = [&](auto method, const auto &request, auto &response) {
        // A ClientContext serves a single call, so each gets a new one, with its own 20 seconds.
        grpc::ClientContext context;
        context.AddMetadata("authorization", "Bearer " + kToken);
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        // An error marks the run as failed but does not leave the iteration; its remaining calls
        // are still made.
        if (!(stub.get()->*method)(&context, request, &response).ok())
            state.SkipWithError("call failed");
    };
    for (auto _ : state) {
        care::Overview overview;
        care::ListChannelsResponse channels;
        care::ListBundlesResponse bundles;
        care::Configuration configuration;
        care::Connection connection;
        care::ListTicketsResponse tickets;
        call(&care::PortalService::Stub::GetOverview, care::GetOverviewRequest(), overview);
        call(&care::PortalService::Stub::ListChannels, care::ListChannelsRequest(), channels);
        call(&care::PortalService::Stub::ListBundles, care::ListBundlesRequest(), bundles);
        call(&care::PortalService::Stub::GetConfiguration, care::GetConfigurationRequest(),
             configuration);
        call(&care::PortalService::Stub::GetConnection, care::GetConnectionRequest(), connection);
        call(&care::PortalService::Stub::ListTickets, care::ListTicketsRequest(), tickets);
        benchmark::DoNotOptimize(channels.channels_size());
    }
}

} // namespace

// Real time is reported because the thread spends much of a call waiting, which CPU time would
// leave out.
BENCHMARK(RawStubsFullLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GrpcCareApiFullLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Has to exist before a benchmark runs its QEventLoop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
