/*
 * Reads a service's hints about builds out of gRPC reply metadata. fromMetadata takes two headers
 * and, on a FAILED_PRECONDITION status, the refusal in the status message; each part is read by
 * itself, so a bad one leaves the others standing. percentEncodeStatusMessage is the counterpart
 * of percentDecode, for callers that hold an already decoded status.
 */
#include "server_signals.h"

#include <grpcpp/support/status_code_enum.h>

#include <QByteArray>
#include <QStringDecoder>

namespace corvane::update {
namespace {

const QString kRefusalPrefix = QStringLiteral("app-update-required:");

// Decimal integer without sign tricks or white space inside; anything else is not a build.
std::optional<int> strictInt(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Undoes gRPC's percent-encoding; nullopt when the text is not validly encoded UTF-8.
std::optional<QString> percentDecode(const QString &text)
{
    const QByteArray raw = text.toUtf8();
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out.append(raw[i]);
            continue;
        }
        // An escape needs two more characters, so "a%4" is refused.
        if (i + 2 >= raw.size())
            return std::nullopt;
        bool ok = false;
        const int byte = raw.mid(i + 1, 2).toInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        out.append(char(byte));
        i += 2;
    }
    // Decoded in one go after the loop, since one character can span several escapes: "%C3%A9" is
    // a single é.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace

ServerSignals ServerSignals::fromMetadata(const QHash<QString, QString> &metadata)
{
    ServerSignals result;

    const QString latest = metadata.value(QStringLiteral("x-corvane-app-latest")).trimmed();
    const qsizetype plus = latest.lastIndexOf(u'+');
    // Needs text before the '+': "+11" gives none. Of several '+' the last counts.
    if (plus > 0)
        result.latestBuild = strictInt(latest.mid(plus + 1));

    result.minimumBuild = strictInt(
        metadata.value(QStringLiteral("x-corvane-app-minimum")).trimmed());

    const QString failedPrecondition = QString::number(int(grpc::StatusCode::FAILED_PRECONDITION));
    if (metadata.value(QStringLiteral("grpc-status")) == failedPrecondition) {
        const QString raw = metadata.value(QStringLiteral("grpc-message"));
        // A message that does not decode is used as it came, so a refusal in it is not lost.
        QString message = percentDecode(raw).value_or(raw);
        qsizetype start = 0;
        while (start < message.size() && message.at(start).isSpace())
            ++start;
        message = message.mid(start);
        // The prefix alone gives an empty refusal, not none; decide then uses its own wording.
        if (message.startsWith(kRefusalPrefix))
            result.refusal = message.mid(kRefusalPrefix.size()).trimmed();
    }
    return result;
}

QString percentEncodeStatusMessage(const QString &message)
{
    // gRPC leaves printable ASCII other than '%' as it is and encodes every other byte.
    const QByteArray utf8 = message.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // '%' has to be escaped as well, or percentDecode would read it as the start of an escape:
        // "100%" becomes "100%25".
        if (byte >= 0x20 && byte < 0x7f && byte != '%')
            out.append(QLatin1Char(char(byte)));
        else
            out.append(QStringLiteral("%%1").arg(byte, 2, 16, QChar(u'0')).toUpper());
    }
    return out;
}

} // namespace corvane::update
