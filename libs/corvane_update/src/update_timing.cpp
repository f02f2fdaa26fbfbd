/*
 * Holds one process-wide factor and applies it to the durations passed in.
 */
#include "update_timing.h"

#include <algorithm>
#include <cmath>

namespace corvane::update {
namespace {
double currentFactor = 1.0; // GUI thread only
}

double UpdateTiming::factor()
{
    return currentFactor;
}

void UpdateTiming::setFactor(double factor)
{
    // Zero, negative and NaN factors fall back to 1.
    currentFactor = factor > 0 ? factor : 1.0;
}

std::chrono::milliseconds UpdateTiming::scaled(std::chrono::milliseconds duration)
{
    const auto ms = std::llround(double(duration.count()) * currentFactor);
    // At factor 0.01, 20 ms rounds to 0 and is raised to 1.
    return std::chrono::milliseconds(std::max<long long>(1, ms));
}

} // namespace corvane::update
