#pragma once

#include "state/navigation.h"

#include <QList>
#include <QRect>

#include <optional>

namespace corvane::state {

// Where and how the window stood when it was last closed.
struct WindowPlacement {
    QRect geometry; // the normal (not maximised) geometry of the content, in screen pixels
    bool maximized = false;
};

// What the app remembers between runs, in the user's settings (QSettings: under the XDG config
// home on Linux). Read and written on every call; nothing is cached, so every reader agrees.
class Preferences {
public:
    static bool notificationsOn(); // true until turned off
    static void setNotificationsOn(bool on);

    static std::optional<Section> section();
    static void setSection(Section section);

    // How often the wall turns its page, in seconds: one of kWallTurnChoices, 0 for never.
    static constexpr int kWallTurnChoices[] = {0, 10, 30, 60};
    static constexpr int kWallTurnDefault = 30;
    static int wallTurnSeconds(); // kWallTurnDefault until chosen, or when the stored value is odd
    static void setWallTurnSeconds(int seconds); // not one of the choices: ignored

    static std::optional<WindowPlacement> window();
    static void setWindow(const WindowPlacement &placement);

    // `saved` moved, and cut where it is larger, so that it lies within one of `screens` (their
    // available areas): the one it overlaps most, else the first. No screens: `saved` as it is.
    static QRect clampToScreens(const QRect &saved, const QList<QRect> &screens);
};

} // namespace corvane::state
