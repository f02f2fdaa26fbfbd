// Reply metadata with hostile values: the input is split at line feeds into the values of
// "x-corvane-app-latest", "x-corvane-app-minimum", "grpc-status" and "grpc-message".
#include "server_signals.h"

#include <QList>

#include <cstddef>
#include <cstdint>

using namespace corvane::update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> values = bytes.split('\n');
    static const char *const keys[] = {"x-corvane-app-latest", "x-corvane-app-minimum",
                                       "grpc-status", "grpc-message"};
    QHash<QString, QString> metadata;
    for (qsizetype i = 0; i < values.size() && i < 4; ++i)
        metadata.insert(QString::fromLatin1(keys[i]), QString::fromUtf8(values[i]));
    const ServerSignals hints = ServerSignals::fromMetadata(metadata);
    if (hints.refusal && metadata.value(QStringLiteral("grpc-status")) != QLatin1String("9"))
        __builtin_trap(); // only status 9 refuses
    if (hints.latestBuild && !metadata.value(QStringLiteral("x-corvane-app-latest")).contains(u'+'))
        __builtin_trap();
    // Encoding a decoded refusal and reading it back gives the same refusal.
    if (hints.refusal) {
        QHash<QString, QString> again{{QStringLiteral("grpc-status"), QStringLiteral("9")},
                                      {QStringLiteral("grpc-message"),
                                       percentEncodeStatusMessage(
                                           QStringLiteral("app-update-required: ")
                                           + *hints.refusal)}};
        if (ServerSignals::fromMetadata(again).refusal != hints.refusal)
            __builtin_trap();
    }
    return 0;
}
