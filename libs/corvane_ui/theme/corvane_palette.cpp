#include "theme/corvane_palette.h"

namespace {
QColor argb(unsigned value)
{
    return QColor::fromRgba(value);
}
} // namespace

QColor CorvanePalette::tone(CorvaneTone t) const
{
    switch (t) {
    case CorvaneTone::Neutral:
        return secondaryLabel;
    case CorvaneTone::Accent:
        return accent;
    case CorvaneTone::Success:
        return success;
    case CorvaneTone::Warning:
        return warning;
    case CorvaneTone::Danger:
        return danger;
    }
    return secondaryLabel;
}

QColor CorvanePalette::role(CorvaneRole r) const
{
    switch (r) {
    case CorvaneRole::Label:
        return label;
    case CorvaneRole::SecondaryLabel:
        return secondaryLabel;
    case CorvaneRole::TertiaryLabel:
        return tertiaryLabel;
    case CorvaneRole::Accent:
        return accent;
    case CorvaneRole::OnAccent:
        return onAccent;
    case CorvaneRole::Danger:
        return danger;
    case CorvaneRole::Success:
        return success;
    case CorvaneRole::Warning:
        return warning;
    }
    return label;
}

const CorvanePalette &CorvanePalette::dark()
{
    static const CorvanePalette p{CorvaneBrightness::Dark, argb(0xFF2A2A2C), argb(0xFF323235),
                                  argb(0xFF1E1E1E),        argb(0xFF2C2C2E), argb(0xFF3A3A3C),
                                  argb(0x26FFFFFF),        argb(0xFFF5F5F7), argb(0x99FFFFFF),
                                  argb(0x4DFFFFFF),        argb(0xFF0A84FF), argb(0xFFFFFFFF),
                                  argb(0x14FFFFFF),        argb(0x4D0A84FF), argb(0x26FFFFFF),
                                  argb(0xFFFF453A),        argb(0xFF32D74B), argb(0xFFFF9F0A)};
    return p;
}

const CorvanePalette &CorvanePalette::light()
{
    static const CorvanePalette p{CorvaneBrightness::Light, argb(0xFFECECEC), argb(0xFFE3E3E5),
                                  argb(0xFFFFFFFF),         argb(0xFFF6F6F7), argb(0xFFFFFFFF),
                                  argb(0x1F000000),         argb(0xFF1D1D1F), argb(0x99000000),
                                  argb(0x4D000000),         argb(0xFF0A60FF), argb(0xFFFFFFFF),
                                  argb(0x0F000000),         argb(0x290A60FF), argb(0x1F000000),
                                  argb(0xFFD70015),         argb(0xFF248A3D), argb(0xFFB25000)};
    return p;
}

QColor withOpacity(const QColor &color, double opacity)
{
    QColor c = color;
    c.setAlphaF(color.alphaF() * opacity);
    return c;
}
