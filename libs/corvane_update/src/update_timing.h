#pragma once

#include <chrono>

namespace corvane::update {

// Every fixed duration of the updater (network time-outs) goes through here, so tests can
// shrink them all with one factor instead of waiting real seconds. The shipping factor is 1.
class UpdateTiming {
public:
    static double factor();
    static void setFactor(double factor);
    static std::chrono::milliseconds scaled(std::chrono::milliseconds duration);
};

} // namespace corvane::update
