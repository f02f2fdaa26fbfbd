/*
 * Holds the colour values of the dark and light palettes and turns a tone or role into one of
 * their fields. Each palette is built on the first call that asks for it and then shared by
 * reference. tone() and role() use the enumerator's value as an index into a table of member
 * pointers and read that field from the palette they are called on, so the same role gives a
 * different colour after a switch of palette.
 */
#include "theme/corvane_palette.h"

#include "theme/metrics.h"

#include <array>

namespace {

QColor argb(unsigned value)
{
    // The value reads 0xAARRGGBB. fromRgba keeps the alpha byte, which QColor's own QRgb
    // constructor would drop: 0x26FFFFFF gives white with alpha 38 of 255, about 15 %.
    return QColor::fromRgba(value);
}

using Role = QColor CorvanePalette::*;

// The palette role of each tone, in CorvaneTone's order.
constexpr std::array<Role, 5> kToneRoles = {
    &CorvanePalette::secondaryLabel, // Neutral
    &CorvanePalette::accent,         // Accent
    &CorvanePalette::success,        // Success
    &CorvanePalette::warning,        // Warning
    &CorvanePalette::danger,         // Danger
};
// Danger is the last tone with value 4, so the table needs 5 entries. Only the count is checked
// here; the order has to be kept by hand, and a tone added after Danger must be named in this
// line.
static_assert(kToneRoles.size() == std::size_t(CorvaneTone::Danger) + 1);

// The palette role of each CorvaneRole, in its order.
constexpr std::array<Role, 8> kRoles = {
    &CorvanePalette::label,          // Label
    &CorvanePalette::secondaryLabel, // SecondaryLabel
    &CorvanePalette::tertiaryLabel,  // TertiaryLabel
    &CorvanePalette::accent,         // Accent
    &CorvanePalette::onAccent,       // OnAccent
    &CorvanePalette::danger,         // Danger
    &CorvanePalette::success,        // Success
    &CorvanePalette::warning,        // Warning
};
static_assert(kRoles.size() == std::size_t(CorvaneRole::Warning) + 1);

} // namespace

QColor CorvanePalette::tone(CorvaneTone t) const
{
    // The index is not range-checked, so t must be a named tone. Warning has value 3 and picks the
    // fourth entry.
    return this->*kToneRoles[std::size_t(t)];
}

QColor CorvanePalette::role(CorvaneRole r) const
{
    return this->*kRoles[std::size_t(r)];
}

const CorvanePalette &CorvanePalette::dark()
{
    using namespace corvane;
    // The named initialisers must follow the order of the fields in the struct. A field left out
    // would still compile but hold an invalid QColor.
    static const CorvanePalette p{
        .brightness = CorvaneBrightness::Dark,
        .windowBackground = argb(0xFF2A2A2C),
        .sidebar = argb(0xFF323235),
        .contentBackground = argb(0xFF1E1E1E),
        .panelBackground = argb(0xFF2C2C2E),
        .controlBackground = argb(0xFF3A3A3C),
        .separator = argb(0x26FFFFFF),
        .label = argb(0xFFF5F5F7),
        .secondaryLabel = argb(0x99FFFFFF),
        .tertiaryLabel = argb(0x4DFFFFFF),
        .accent = argb(0xFF0A84FF),
        .onAccent = argb(0xFFFFFFFF),
        .hoverFill = argb(0x14FFFFFF),
        .selectionFill = argb(0x4D0A84FF),
        .pressedFill = argb(0x26FFFFFF),
        .danger = argb(0xFFFF453A),
        .success = argb(0xFF32D74B),
        .warning = argb(0xFFFF9F0A),
        .accentHoverShade = QColor(0, 0, 0, kPrimaryHoverAlpha),
        .accentPressedShade = QColor(0, 0, 0, kPrimaryPressedAlpha),
        .switchTrackOff = argb(0x2EF5F5F7), // the label colour at 18 %
        .segmentThumb = argb(0xFF636366),
        .menuBackground = argb(0xFF3A3A3C),
        .dialogBarrier = argb(0x7A000000),
        .stillPlaceholder = argb(0xFF3A3A3C),
        .mutedChip = argb(0xFF636366),
    };
    return p;
}

const CorvanePalette &CorvanePalette::light()
{
    using namespace corvane;
    // Separator, hover and pressed fills are black at a low alpha here and white in the dark
    // palette, so they darken a light surface and lighten a dark one.
    static const CorvanePalette p{
        .brightness = CorvaneBrightness::Light,
        .windowBackground = argb(0xFFECECEC),
        .sidebar = argb(0xFFE3E3E5),
        .contentBackground = argb(0xFFFFFFFF),
        .panelBackground = argb(0xFFF6F6F7),
        .controlBackground = argb(0xFFFFFFFF),
        .separator = argb(0x1F000000),
        .label = argb(0xFF1D1D1F),
        .secondaryLabel = argb(0x99000000),
        .tertiaryLabel = argb(0x4D000000),
        .accent = argb(0xFF0A60FF),
        .onAccent = argb(0xFFFFFFFF),
        .hoverFill = argb(0x0F000000),
        .selectionFill = argb(0x290A60FF),
        .pressedFill = argb(0x1F000000),
        .danger = argb(0xFFD70015),
        .success = argb(0xFF248A3D),
        .warning = argb(0xFFB25000),
        .accentHoverShade = QColor(0, 0, 0, kPrimaryHoverAlpha),
        .accentPressedShade = QColor(0, 0, 0, kPrimaryPressedAlpha),
        .switchTrackOff = argb(0x1F000000), // as pressedFill
        .segmentThumb = argb(0xFFFFFFFF),
        .menuBackground = argb(0xFFF7F7F7),
        .dialogBarrier = argb(0x33000000),
        .stillPlaceholder = argb(0xFFD1D1D6),
        .mutedChip = argb(0xFF636366),
    };
    return p;
}

QColor withOpacity(const QColor &color, double opacity)
{
    QColor c = color;
    // Scales the alpha the colour already has instead of replacing it: a tertiary label at about
    // 0.30 with opacity 0.5 ends at about 0.15.
    c.setAlphaF(color.alphaF() * opacity);
    return c;
}
