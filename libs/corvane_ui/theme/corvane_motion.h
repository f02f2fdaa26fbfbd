// Whether the person asked the system for less motion. Qt 6.4 does not tell, so the kit asks the
// desktop's own setting; anything that moves on its own (a pulse, a running highlight) stands
// still instead while it is on.
#pragma once

#include <optional>

class CorvaneMotion {
public:
    // Read afresh on every call (a short query of the desktop's settings): ask when an animation
    // is about to start, not on every frame.
    static bool reduced();
    // Tests and the tour force an answer; nullopt goes back to asking the system.
    static void setReducedOverride(std::optional<bool> reduced);

private:
    static inline std::optional<bool> _override;
};
