// The development server's token for the person the tests and benchmarks act as.
#pragma once

#include <QString>

namespace corvane::testing {

// A network owner of the sample tenant "demo-b": may change everything.
inline const QString kDevToken = QStringLiteral("dev:Nell Ostrand:network-owner@demo-b");

} // namespace corvane::testing
