/*
 * Keeps one brightness for the whole application and picks one of two palettes by it. An override,
 * when set, wins over the brightness read from the application palette. setBrightnessOverride()
 * and eventFilter() both compare the effective brightness before and after their change, and only
 * a difference leads to refresh(), which schedules the repaints and then emits changed(). The look
 * is separate from this: it is stored as a dynamic property on a widget and found by walking up
 * its parents.
 */
#include "theme/corvane_theme.h"

#include "controls/corvane_accessible.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace {
constexpr char kThemeProperty[] = "_corvane_theme_look";
} // namespace

CorvaneTheme::CorvaneTheme(QObject *parent)
    : QObject(parent)
{
    _brightness = systemBrightness();
    corvane::installAccessibility();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

CorvaneTheme *CorvaneTheme::instance()
{
    static CorvaneTheme *theme = nullptr;
    if (!theme) {
        // Owned by the application object so that it goes with it; without one, it is leaked
        // on purpose (there is nothing to repaint then).
        theme = new CorvaneTheme(QCoreApplication::instance());
        if (QCoreApplication::instance()) {
            // Clears the static pointer when the application object dies, since the theme is its
            // child and is deleted with it; a later call then makes a new theme instead of using a
            // dangling pointer.
            QObject::connect(QCoreApplication::instance(), &QObject::destroyed,
                             [] { theme = nullptr; });
        }
    }
    return theme;
}

CorvaneBrightness CorvaneTheme::systemBrightness()
{
    // Without a GUI application there is no palette to judge by, so the answer is Light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return CorvaneBrightness::Light;
    const QPalette pal = QGuiApplication::palette();
    const QColor window = pal.color(QPalette::Active, QPalette::Window);
    const QColor text = pal.color(QPalette::Active, QPalette::WindowText);
    // Dark appearance: light text on a darker window.
    return window.lightness() < text.lightness() ? CorvaneBrightness::Dark
                                                 : CorvaneBrightness::Light;
}

CorvaneBrightness CorvaneTheme::brightness()
{
    CorvaneTheme *t = instance();
    return t->_override.value_or(t->_brightness);
}

const CorvanePalette &CorvaneTheme::palette()
{
    return brightness() == CorvaneBrightness::Dark ? CorvanePalette::dark()
                                                   : CorvanePalette::light();
}

const CorvanePalette &CorvaneTheme::of(const QWidget *)
{
    return palette();
}

CorvaneThemeData CorvaneTheme::dataOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant look = w->property(kThemeProperty);
        // An invalid variant means the property was never set on this widget; Native, stored as 0,
        // is still valid and ends the walk.
        if (look.isValid())
            return CorvaneThemeData{static_cast<CorvaneLook>(look.toInt())};
    }
    return CorvaneThemeData{};
}

void CorvaneTheme::install(QWidget *widget, const CorvaneThemeData &data)
{
    widget->setProperty(kThemeProperty, static_cast<int>(data.look));
}

void CorvaneTheme::setBrightnessOverride(std::optional<CorvaneBrightness> b)
{
    CorvaneTheme *t = instance();
    if (t->_override == b)
        return;
    // Taken before the assignment, because brightness() reads _override. Forcing Dark while the
    // system is already dark stores the override but refreshes nothing.
    const CorvaneBrightness before = brightness();
    t->_override = b;
    if (before != brightness())
        t->refresh();
}

bool CorvaneTheme::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too, hence the check of
    // `watched`.
    if (event->type() == QEvent::ApplicationPaletteChange
        && watched == QCoreApplication::instance()) {
        const CorvaneBrightness before = brightness();
        // Updated even while an override hides it, so that dropping the override returns to the
        // system's present appearance.
        _brightness = systemBrightness();
        if (before != brightness())
            refresh();
    }
    return false;
}

void CorvaneTheme::refresh()
{
    // Repaint every widget: kit controls read the palette while painting, so nothing is stored.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const auto widgets = QApplication::allWidgets();
        for (QWidget *w : widgets)
            w->update();
    }
    emit changed();
}

QPalette CorvaneTheme::qtPalette(const CorvanePalette &p)
{
    QPalette q;
    q.setColor(QPalette::Window, p.windowBackground);
    q.setColor(QPalette::WindowText, p.label);
    q.setColor(QPalette::Base, p.controlBackground);
    q.setColor(QPalette::AlternateBase, p.panelBackground);
    q.setColor(QPalette::Text, p.label);
    q.setColor(QPalette::PlaceholderText, p.tertiaryLabel);
    q.setColor(QPalette::Button, p.controlBackground);
    q.setColor(QPalette::ButtonText, p.label);
    q.setColor(QPalette::Highlight, p.accent);
    q.setColor(QPalette::HighlightedText, p.onAccent);
    q.setColor(QPalette::ToolTipBase, p.panelBackground);
    q.setColor(QPalette::ToolTipText, p.label);
    q.setColor(QPalette::Link, p.accent);
    q.setColor(QPalette::Mid, p.separator);
    // setColor() without a group writes all colour groups, so the Disabled entries must come after
    // the general ones or they would be overwritten.
    q.setColor(QPalette::Disabled, QPalette::Text, p.tertiaryLabel);
    q.setColor(QPalette::Disabled, QPalette::WindowText, p.tertiaryLabel);
    q.setColor(QPalette::Disabled, QPalette::ButtonText, p.tertiaryLabel);
    q.setColor(QPalette::Disabled, QPalette::Base, p.panelBackground);
    return q;
}
