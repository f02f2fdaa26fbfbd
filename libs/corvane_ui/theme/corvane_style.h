// A thin proxy style for the few plain Qt widgets inside kit controls: macOS-like scroll bars
// (a rounded thumb on no track, no arrow buttons) drawn from the palette.
#pragma once

#include <QProxyStyle>

class QAbstractScrollArea;

class CorvaneStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The shared instance (Fusion underneath); owned by the application.
    static CorvaneStyle *shared();
    // Makes it the application style (CorvaneApp::configureApplication calls this).
    static void install();
    // Gives a kit scroll area's scroll bars the kit look even when the application style is another.
    static void polishScrollBars(QAbstractScrollArea *area);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    // The toolbar and menu bar extension arrows are read from their PNG files when first drawn,
    // not when asked for: reading a PNG makes Qt load every image-format plug-in, and every menu
    // bar asks for its arrow when it is made (it shows only when the menus do not fit).
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    CorvaneStyle();
};
