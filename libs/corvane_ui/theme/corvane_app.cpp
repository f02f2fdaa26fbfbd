#include "theme/corvane_app.h"

#include "theme/corvane_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

CorvaneApp::CorvaneApp(QWidget *home, const QString &title, const CorvaneThemeData &data,
                       const RouteBuilder &builder, QWidget *parent)
    : QWidget(parent)
    , _home(home)
{
    setObjectName(QStringLiteral("corvane-app"));
    setWindowTitle(title);
    // paintEvent fills every pixel with an opaque colour: the window under it need not be painted
    // first (a whole-window fill saved on every full repaint, the first frame's among them).
    setAttribute(Qt::WA_OpaquePaintEvent);
    CorvaneTheme::install(this, data);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget *route = builder ? builder(home) : home;
    layout->addWidget(route);
    applyPalette();
    connect(CorvaneTheme::instance(), &CorvaneTheme::changed, this, &CorvaneApp::applyPalette);
}

void CorvaneApp::configureApplication(const QString &title)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setApplicationDisplayName(title);
    const QString family = baseFontFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(13);
        QApplication::setFont(font);
    }
    CorvaneStyle::install();
    CorvaneTheme::instance();
}

QString CorvaneApp::baseFontFamily()
{
    // On macOS the system UI font is the toolkit's default already. Elsewhere Inter (Debian's
    // fonts-inter) gives the closest look; without it the toolkit's default stays.
#ifdef Q_OS_MACOS
    return {};
#else
    return QFontDatabase::families().contains(QStringLiteral("Inter")) ? QStringLiteral("Inter")
                                                                       : QString();
#endif
}

namespace {
const CorvanePalette &paletteFor(CorvaneBrightness b)
{
    return b == CorvaneBrightness::Dark ? CorvanePalette::dark() : CorvanePalette::light();
}
} // namespace

QColor CorvaneApp::primaryColor(CorvaneBrightness b)
{
    return paletteFor(b).accent;
}

QColor CorvaneApp::scaffoldBackground(CorvaneBrightness b)
{
    return paletteFor(b).contentBackground;
}

void CorvaneApp::applyPalette()
{
    const CorvanePalette &p = CorvaneTheme::palette();
    QPalette q = CorvaneTheme::qtPalette(p);
    q.setColor(QPalette::Window, scaffoldBackground(p.brightness));
    q.setColor(QPalette::Highlight, primaryColor(p.brightness));
    setPalette(q);
    update();
}

void CorvaneApp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), scaffoldBackground(CorvaneTheme::brightness()));
}
