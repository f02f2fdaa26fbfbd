#pragma once

#include "corvane/care/v1/care.pb.h"

#include <QList>

#include <memory>

// `care::Channel` and friends in every layer of the app.
namespace corvane::api {
namespace care = ::corvane::care::v1;
}
namespace corvane::state {
namespace care = ::corvane::care::v1;
}
namespace corvane::ui {
namespace care = ::corvane::care::v1;
}

namespace corvane::api {

// Records are the wire messages, shared and never modified once received: a change replaces the
// record with a changed copy, so lists copy pointers, not messages.
template<typename T>
using Shared = std::shared_ptr<const T>;

template<typename T>
using SharedList = QList<Shared<T>>;

} // namespace corvane::api
