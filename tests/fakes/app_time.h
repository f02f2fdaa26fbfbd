// Waits measured in the app's own time: the durations of its behaviour pass through
// state::Timing, so a test that checks that nothing more happens waits a scaled span of it.
#pragma once

#include "state/timing.h"

#include <QTest>

#include <chrono>

namespace corvane::testing {

// Runs the event loop for `appTime` as the app's timers see it (scaled by the test's factor).
inline void letAppTimePass(std::chrono::milliseconds appTime)
{
    QTest::qWait(int(state::Timing::scaled(appTime).count()));
}

} // namespace corvane::testing
