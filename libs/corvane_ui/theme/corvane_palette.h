// The two constant palettes and the five tones.
#pragma once

#include <QColor>

enum class CorvaneBrightness { Light, Dark };

// In this order.
enum class CorvaneTone { Neutral, Accent, Success, Warning, Danger };

// A colour named by its role, for controls that keep a colour across an appearance switch
// (an icon in `secondaryLabel` must turn with the palette).
enum class CorvaneRole {
    Label,
    SecondaryLabel,
    TertiaryLabel,
    Accent,
    OnAccent,
    Danger,
    Success,
    Warning
};

struct CorvanePalette {
    CorvaneBrightness brightness;
    QColor windowBackground;   // window and sheet background, sign-in screen, table header
    QColor sidebar;            // sidebar background
    QColor contentBackground;  // content area of the scaffold, list rows
    QColor panelBackground;    // panels, chips, hover tips, disabled text fields
    QColor controlBackground;  // fill of secondary buttons, selects and enabled text fields
    QColor separator;          // hairlines and control borders
    QColor label;              // primary text
    QColor secondaryLabel;     // secondary text, captions, the neutral tone
    QColor tertiaryLabel;      // placeholders, disabled and faint text
    QColor accent;             // primary buttons, focus rings, selection marks, the accent tone
    QColor onAccent;           // text on the accent colour
    QColor hoverFill;          // fill under the pointer
    QColor selectionFill;      // fill of a selected row
    QColor pressedFill;        // fill while pressed; background of the segmented control
    QColor danger;             // errors, destructive actions, the danger tone
    QColor success;            // healthy states, the success tone
    QColor warning;            // degraded states, the warning tone
    QColor accentHoverShade;   // darkens a primary button's accent fill under the pointer
    QColor accentPressedShade; // darkens a primary button's accent fill while pressed
    QColor switchTrackOff;     // track of a switch that is off
    QColor segmentThumb;       // the sliding thumb under the selected segment
    QColor menuBackground;     // panel of pop-up menus and the select's menu
    QColor dialogBarrier;      // dims the window behind an alert
    QColor stillPlaceholder;   // a channel picture that has not arrived (tiles, channel sheet)
    QColor mutedChip;          // tile chip of a channel that is off or whose health is not known

    bool isDark() const { return brightness == CorvaneBrightness::Dark; }
    QColor tone(CorvaneTone tone) const;
    QColor role(CorvaneRole role) const;

    static const CorvanePalette &light();
    static const CorvanePalette &dark();
};

// The colour with its alpha multiplied by opacity (0..1).
QColor withOpacity(const QColor &color, double opacity);
