// Keeps one quiet Watch open the way the app does (the app's channel options, reconnecting one
// second after an end) and prints every open and end with the seconds since the start:
//   keepalive_probe PORT SECONDS
// bench/keepalive/run.sh runs it against the development server's ping policies.
#include "api/api_error.h"
#include "api/grpc_care_api.h"

#include "update_channel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <cstdio>

namespace {

QElapsedTimer since;

void say(const char *what, const QString &detail = {})
{
    std::printf("%8.1f %s %s\n", double(since.elapsed()) / 1000.0, what,
                detail.toUtf8().constData());
    std::fflush(stdout);
}

QCoro::Task<> watchForever(corvane::api::GrpcCareApi *api)
{
    using namespace std::chrono_literals;
    for (;;) {
        auto stream = api->watch();
        say("open");
        try {
            while (auto event = co_await stream->next())
                say("event");
            say("end", QStringLiteral("(no error)"));
        } catch (const corvane::api::ApiError &error) {
            say("end", QStringLiteral("%1 %2").arg(error.code).arg(error.message));
        }
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(1s);
        co_await pause;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: keepalive_probe PORT SECONDS\n");
        return 2;
    }
    const int port = QByteArray(argv[1]).toInt();
    const int seconds = QByteArray(argv[2]).toInt();
    since.start();
    auto channel = corvane::update::UpdateChannel::createPlaintext("127.0.0.1", port);
    corvane::api::GrpcCareApi api(channel, [] { say("expired"); });
    api.setToken(QStringLiteral("dev:Probe:network-owner@demo-b"));
    watchForever(&api);
    QTimer::singleShot(seconds * 1000, &app, [] {
        say("done");
        QCoreApplication::exit(0);
    });
    return app.exec();
}
