#pragma once

#include <QtGlobal>

#include <chrono>

namespace corvane::state {

// The fixed durations of the app's behaviour (2 s live, 30 s stable, backoff, sign-out bound)
// pass through here, so tests can run them faster with one factor instead of sleeping.
class Timing {
public:
    static std::chrono::milliseconds scaled(std::chrono::milliseconds duration)
    {
        return std::chrono::milliseconds(qint64(double(duration.count()) * _factor));
    }
    static void setFactor(double factor) { _factor = factor; } // tests only
    static double factor() { return _factor; }

private:
    static inline double _factor = 1.0;
};

} // namespace corvane::state
