// The application root. Configures the application object once (locale, font, names)
// and shows the home screen in a window whose palette follows the appearance.
#pragma once

#include "theme/corvane_theme.h"

#include <QWidget>
#include <functional>

class CorvaneApp : public QWidget {
    Q_OBJECT
public:
    // Wraps every route (the application adds its menu bar and the update host around it).
    using RouteBuilder = std::function<QWidget *(QWidget *route)>;

    CorvaneApp(QWidget *home, const QString &title, const CorvaneThemeData &data = {},
               const RouteBuilder &builder = {}, QWidget *parent = nullptr);

    // Once, right after the QApplication exists: en_US as the only locale, the base font
    // (Inter when installed, else the toolkit's default UI font), the display name.
    static void configureApplication(const QString &title);
    // The family chosen by configureApplication().
    static QString baseFontFamily();

    // The toolkit's primary colour (the palette's accent) and scaffold background
    // (contentBackground) per appearance.
    static QColor primaryColor(CorvaneBrightness brightness);
    static QColor scaffoldBackground(CorvaneBrightness brightness);

    QWidget *home() const { return _home; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyPalette();
    QWidget *_home;
};
