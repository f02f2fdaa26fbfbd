#pragma once

#include <QStringView>

namespace corvane::identity {

// Whether `token` can travel in an "authorization" header: printable ASCII only. gRPC aborts the
// whole process when a header value holds any other byte, so every token is checked before a call
// carries it, whoever made it (the identity service, a saved session, a development identity).
inline bool isSendableToken(QStringView token)
{
    for (const QChar c : token) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

} // namespace corvane::identity
