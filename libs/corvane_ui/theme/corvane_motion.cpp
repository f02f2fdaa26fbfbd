#include "theme/corvane_motion.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace {

constexpr int kQueryMs = 500; // a desktop that does not answer this fast counts as "not asked"

// The output of a fixed query program, or nothing when it is missing or slow.
QString query(const QString &program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return {};
    QProcess process;
    process.start(path, arguments, QIODevice::ReadOnly);
    if (!process.waitForFinished(kQueryMs)) {
        process.kill();
        process.waitForFinished(kQueryMs);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool systemReduced()
{
#if defined(Q_OS_MACOS)
    return query(QStringLiteral("defaults"),
                 {QStringLiteral("read"), QStringLiteral("com.apple.universalaccess"),
                  QStringLiteral("reduceMotion")})
           == QStringLiteral("1");
#else
    // KDE Plasma: animation speed set to "instant".
    const QString kdeglobals = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                      QStringLiteral("kdeglobals"));
    if (!kdeglobals.isEmpty()) {
        const QSettings kde(kdeglobals, QSettings::IniFormat);
        bool ok = false;
        const double factor = kde.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
        if (ok && factor == 0)
            return true;
    }
    // GNOME and the desktops built on its settings: "Animations" turned off.
    return query(QStringLiteral("gsettings"),
                 {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                  QStringLiteral("enable-animations")})
           == QStringLiteral("false");
#endif
}

} // namespace

bool CorvaneMotion::reduced()
{
    return _override ? *_override : systemReduced();
}

void CorvaneMotion::setReducedOverride(std::optional<bool> reduced)
{
    _override = reduced;
}
