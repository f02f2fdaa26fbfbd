// The documented sizes, radii, opacities and timings of the kit,
// written once. Everything is in logical pixels unless the name says otherwise.
#pragma once

namespace corvane {

// Text styles
inline constexpr int kBodySize = 13;
inline constexpr int kCaptionSize = 11;
inline constexpr int kHeadlineSize = 15;
inline constexpr int kTitleSize = 22;
inline constexpr double kLineHeight = 1.25;
inline constexpr double kBodyLetterSpacing = -0.1;
inline constexpr double kTitleLetterSpacing = 0.2;

// Focus ring shared by every focusable control
inline constexpr int kFocusRingWidth = 2;

// Button
inline constexpr int kButtonRadius = 6;
inline constexpr int kButtonPadX = 12;
inline constexpr int kButtonPadY = 5;
inline constexpr int kButtonCompactPadX = 8;
inline constexpr int kButtonCompactPadY = 3;
inline constexpr int kButtonSpinnerRadius = 6;
inline constexpr int kButtonSpinnerGap = 6;
// Black shades over a primary button's accent fill, of 255 (the palette's accentHoverShade and
// accentPressedShade).
inline constexpr int kPrimaryHoverAlpha = 26;
inline constexpr int kPrimaryPressedAlpha = 51;
inline constexpr double kDisabledOpacity = 0.4;

// Chip: a topic chip (a choice among others) and a starter chip (a prompt to send)
inline constexpr int kTopicChipRadius = 12;
inline constexpr int kTopicChipPadX = 10;
inline constexpr int kTopicChipPadY = 4;
inline constexpr int kTopicChipMaxWidth = 240;
inline constexpr int kStarterChipRadius = 14;
inline constexpr int kStarterChipPadX = 12;
inline constexpr int kStarterChipPadY = 6;
inline constexpr int kStarterChipMaxWidth = 420;
inline constexpr int kStarterChipMaxLines = 3;
// Text beyond this many characters is never laid out: it would lie past the last line anyway.
inline constexpr int kChipLaidOutChars = 1000;

// Switch
inline constexpr int kSwitchWidth = 42;
inline constexpr int kSwitchHeight = 26;
inline constexpr int kSwitchTrackInset = 2; // the track inside the box; the focus ring's room
inline constexpr int kSwitchKnobInset = 2;
inline constexpr int kSwitchAnimationMs = 140;
inline constexpr unsigned kSwitchKnobShadow = 0x28000000;

// Segmented control
inline constexpr int kSegmentPadX = 10;
inline constexpr int kSegmentPadY = 2;
inline constexpr int kSegmentedRadius = 7;
inline constexpr int kSegmentedInset = 2;
inline constexpr int kSegmentedAnimationMs = 160;

// Select and text field
inline constexpr int kFieldRadius = 6;
inline constexpr int kFieldPadX = 8;
inline constexpr int kFieldPadY = 5;
inline constexpr int kSelectChevronSize = 11;
inline constexpr int kSelectChevronGap = 6;
inline constexpr int kSelectMenuOffset = 2; // menu top sits this far below the box
inline constexpr int kCursorWidth = 2;

// Badge and banner
inline constexpr int kBadgeRadius = 8;
inline constexpr int kBadgePadX = 6;
inline constexpr int kBadgePadY = 1;
inline constexpr double kBadgeFillOpacity = 0.15;
inline constexpr int kBannerRadius = 6;
inline constexpr int kBannerPadX = 10;
inline constexpr int kBannerPadY = 7;
inline constexpr double kBannerFillOpacity = 0.12;
inline constexpr double kBannerBorderOpacity = 0.4;

// Spinner and empty state
inline constexpr int kSpinnerRowRadius = 7;
inline constexpr int kSpinnerTitleRadius = 9;
inline constexpr int kEmptySpinnerRadius = 10;
inline constexpr int kEmptySpinnerGap = 8;
inline constexpr int kSpinnerSpokes = 12;
inline constexpr int kSpinnerPeriodMs = 1000;

// Overlays
inline constexpr unsigned kSheetBarrier = 0x66000000;
inline constexpr int kSheetAnimationMs = 120;
inline constexpr double kSheetStartScale = 0.97;
inline constexpr int kSheetRadius = 12;
inline constexpr int kSheetVerticalReserve = 80; // window height minus this is the tallest sheet
inline constexpr unsigned kSheetShadow = 0x55000000;
inline constexpr int kSheetShadowOffset = 10;
inline constexpr int kSheetShadowBlur = 30;
inline constexpr int kSheetPadX = 20;
inline constexpr int kSheetTitleTop = 16;
inline constexpr int kSheetTitleBottom = 8;
inline constexpr int kSheetSubtitleGap = 2;
inline constexpr int kSheetBodyTop = 4;
inline constexpr int kSheetBodyBottom = 12;
inline constexpr int kSheetActionsTop = 4;
inline constexpr int kSheetActionsBottom = 16;
inline constexpr int kSheetActionGap = 8;
inline constexpr int kDialogWidth = 300;

inline constexpr int kMenuEdgeMargin = 4;
inline constexpr int kMenuMaxWidth = 360;
inline constexpr int kMenuRadius = 8;
inline constexpr unsigned kMenuShadow = 0x40000000;
inline constexpr int kMenuShadowOffset = 6;
inline constexpr int kMenuShadowBlur = 16;
inline constexpr int kMenuInnerMargin = 4;
inline constexpr int kMenuRowRadius = 4;
inline constexpr int kMenuRowPadX = 8;
inline constexpr int kMenuRowPadY = 4;
inline constexpr int kMenuIconSize = 13;
inline constexpr int kMenuIconGap = 6;

// Scaffold, split view, sidebar, form row
inline constexpr int kSidebarMinWidth = 140;
inline constexpr int kSidebarMaxWidth = 360;
inline constexpr double kSidebarMaxFraction = 0.35;
inline constexpr int kDividerWidth = 7;
inline constexpr int kSidebarRowRadius = 6;
inline constexpr int kSidebarRowMarginY = 1;
inline constexpr int kSidebarRowPadX = 8;
inline constexpr int kSidebarRowPadY = 5;
inline constexpr int kSidebarIconSize = 15;
inline constexpr int kSidebarIconGap = 8;
inline constexpr int kSidebarListMarginX = 8; // the rows' inset from the sidebar's edges
inline constexpr int kFormRowMarginY = 5;
inline constexpr int kFormLabelWidth = 80;
inline constexpr int kFormLabelTop = 5;
inline constexpr int kFormLabelGap = 10;
inline constexpr int kFormHelpGap = 3;

// Table
inline constexpr int kTableRowHeight = 28;
inline constexpr int kTableHeaderHeight = 26;
inline constexpr int kTableCellPadX = 8;
inline constexpr int kTableChevronSize = 9;
inline constexpr int kTableChevronGap = 4;
inline constexpr int kTablePageStep = 10;
inline constexpr double kZebraOpacity = 0.4; // of hoverFill's own opacity

// Drop slots
inline constexpr int kInsertionLineHeight = 6;
inline constexpr int kInsertionDot = 6;
inline constexpr int kInsertionBar = 2;
inline constexpr int kInsertionOutset = 3; // the line reaches this far outside the row

// Hover tips
inline constexpr int kTipGap = 4;
inline constexpr int kTipMaxWidth = 340;
inline constexpr int kTipPadX = 10;
inline constexpr int kTipPadY = 8;
inline constexpr int kTipRadius = 8;
inline constexpr unsigned kTipShadow = 0x33000000;
inline constexpr int kTipShadowOffset = 3;
inline constexpr int kTipShadowBlur = 10;

} // namespace corvane
