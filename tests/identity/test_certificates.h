#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace corvane::testing {

// A certificate authority and a server certificate made for this test run only.
struct TestCertificates {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    QByteArray caPem;

    QString path(const char *name) const { return dir->filePath(QLatin1String(name)); }

    // Names on the server certificate besides localhost, 127.0.0.1 and ::1.
    static TestCertificates make(const QStringList &serverNames)
    {
        TestCertificates certs;
        QProcess script;
        script.start(QStringLiteral("sh"),
                     QStringList{QStringLiteral(CORVANE_MAKE_CERTIFICATES), certs.dir->path()} + serverNames);
        if (!script.waitForFinished(-1) || script.exitCode() != 0)
            return certs;   // caPem stays empty; the caller's check fails
        QFile ca(certs.path("ca.crt"));
        if (ca.open(QIODevice::ReadOnly))
            certs.caPem = ca.readAll();
        return certs;
    }
};

} // namespace corvane::testing
