// The theme holder. The palette follows the system appearance, which Qt 6.4 only shows
// through the application palette: a dark window colour means the dark appearance.
#pragma once

#include "theme/corvane_palette.h"

#include <QObject>
#include <QPalette>
#include <optional>

class QWidget;

// The family of controls to imitate; the application uses the only one.
enum class CorvaneLook { Native };

struct CorvaneThemeData {
    CorvaneLook look = CorvaneLook::Native;
};

class CorvaneTheme : public QObject {
    Q_OBJECT
public:
    // The one instance; created on first use, lives as long as the application.
    static CorvaneTheme *instance();

    // The palette of the current appearance. Both palettes are constants: nothing is allocated.
    static const CorvanePalette &palette();
    // The same, for a widget; every kit control repaints when the appearance switches, so
    // nothing needs registering.
    static const CorvanePalette &of(const QWidget *widget);
    static CorvaneBrightness brightness();

    // The data of the nearest widget above (or at) `widget` that carries a theme, else the default.
    static CorvaneThemeData dataOf(const QWidget *widget);
    // Places a theme with `data` on `widget` (the application root does this once). Does not
    // notify: the palette depends on the appearance, not on this holder.
    static void install(QWidget *widget, const CorvaneThemeData &data);

    // Tests and the gallery force an appearance; nullopt goes back to following the system.
    static void setBrightnessOverride(std::optional<CorvaneBrightness> brightness);

    // A QPalette with the kit's colours, for the plain Qt widgets inside kit controls
    // (scroll bars, editors).
    static QPalette qtPalette(const CorvanePalette &palette);

signals:
    // After the appearance switched; every widget has been scheduled for repainting already.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CorvaneTheme(QObject *parent);
    static CorvaneBrightness systemBrightness();
    void refresh();

    std::optional<CorvaneBrightness> _override;
    CorvaneBrightness _brightness = CorvaneBrightness::Light;
};
