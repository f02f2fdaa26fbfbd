// A portal over the in-memory care client, for controllers and pages tested without the
// development server. The portal is not started: a test calls reload() or start() when it needs to.
#pragma once

#include "fakes/fake_care_api.h"

#include "state/portal.h"

#include <memory>

namespace corvane::testing {

struct FakePortal {
    FakeCareApi *api = new FakeCareApi; // owned by `portal`
    int expired = 0;                    // the times the portal said the session ended
    state::Portal portal{std::unique_ptr<corvane::api::CareApi>(api), [this] { ++expired; }};
};

} // namespace corvane::testing
