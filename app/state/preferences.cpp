/*
 * Keeps a few values in QSettings and fits a saved window rectangle to the screens at hand. Each
 * getter and setter goes through a fresh settings object, so no state is shared between calls.
 * Readers replace a missing or unusable value with a default or nullopt. The screen fitting
 * touches no settings: the caller passes in both the rectangle and the screens.
 */
#include "state/preferences.h"

#include <QSettings>

#include <algorithm>
#include <iterator>

namespace corvane::state {

namespace {

const QString kNotifications = QStringLiteral("notifications/on");
const QString kSection = QStringLiteral("window/section");
const QString kGeometry = QStringLiteral("window/geometry");
const QString kMaximized = QStringLiteral("window/maximized");
const QString kWallTurn = QStringLiteral("wall/turnSeconds");

bool isWallTurnChoice(int seconds)
{
    return std::find(std::begin(Preferences::kWallTurnChoices),
                     std::end(Preferences::kWallTurnChoices), seconds)
           != std::end(Preferences::kWallTurnChoices);
}

// QSettings cannot be copied; returning the temporary works because C++17 builds it directly in
// the caller's place.
QSettings settings()
{
    return QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane Network"));
}

// A stored name is looked up in this list alone: a section left out of it could be saved but would
// read back as nullopt.
constexpr Section kSections[] = {Section::Mosaic,      Section::Bundles, Section::Analytics,
                                 Section::Activations, Section::News,    Section::Ai,
                                 Section::Status,      Section::Tickets, Section::Configuration};

} // namespace

bool Preferences::notificationsOn()
{
    return settings().value(kNotifications, true).toBool();
}

void Preferences::setNotificationsOn(bool on)
{
    settings().setValue(kNotifications, on);
}

std::optional<Section> Preferences::section()
{
    const QString name = settings().value(kSection).toString();
    for (Section section : kSections) {
        if (Navigation::sectionName(section) == name)
            return section;
    }
    return std::nullopt;
}

void Preferences::setSection(Section section)
{
    settings().setValue(kSection, Navigation::sectionName(section));
}

int Preferences::wallTurnSeconds()
{
    // A missing or non-numeric value converts to 0, which is itself a valid choice (never turn);
    // only `ok` tells the two apart.
    bool ok = false;
    const int seconds = settings().value(kWallTurn).toInt(&ok);
    return ok && isWallTurnChoice(seconds) ? seconds : kWallTurnDefault;
}

void Preferences::setWallTurnSeconds(int seconds)
{
    if (isWallTurnChoice(seconds))
        settings().setValue(kWallTurn, seconds);
}

std::optional<WindowPlacement> Preferences::window()
{
    const QSettings s = settings();
    const QRect geometry = s.value(kGeometry).toRect();
    // A missing value reads as a null rectangle, which is not valid either.
    if (!geometry.isValid())
        return std::nullopt;
    return WindowPlacement{geometry, s.value(kMaximized, false).toBool()};
}

void Preferences::setWindow(const WindowPlacement &placement)
{
    QSettings s = settings();
    s.setValue(kGeometry, placement.geometry);
    s.setValue(kMaximized, placement.maximized);
}

QRect Preferences::clampToScreens(const QRect &saved, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return saved;
    QRect screen = screens.first();
    // Starting at 0 with a strict comparison leaves the first screen chosen when nothing overlaps,
    // and the earlier one on a tie.
    qint64 best = 0;
    for (const QRect &candidate : screens) {
        const QRect overlap = candidate.intersected(saved);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > best) {
            best = area;
            screen = candidate;
        }
    }
    // The size must be cut before the moves: std::clamp needs its lower bound not above its upper.
    // On a screen 1920 wide at 0, a window 800 wide saved at left 1800 has the upper bound 1919 -
    // 800 + 1 = 1120 and lands there.
    QRect out(saved.topLeft(), saved.size().boundedTo(screen.size()));
    out.moveLeft(std::clamp(out.left(), screen.left(), screen.right() - out.width() + 1));
    out.moveTop(std::clamp(out.top(), screen.top(), screen.bottom() - out.height() + 1));
    return out;
}

} // namespace corvane::state
