#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace corvane::testing {

// A certificate authority and a server certificate made for this test run only
// (scripts/make-certificates.sh: ca.crt, ca.key, server.crt, server.key).
struct TestCertificates {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    QByteArray caPem; // empty when making them failed; the caller's check fails

    QString path(const char *name) const { return dir->filePath(QLatin1String(name)); }
    QByteArray read(const char *name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray cert() const { return read("server.crt"); }
    QByteArray key() const { return read("server.key"); }

    // Names on the server certificate besides localhost, 127.0.0.1 and ::1.
    static TestCertificates make(const QStringList &serverNames)
    {
        TestCertificates certs;
        QProcess script;
        script.start(QStringLiteral("sh"),
                     QStringList{QStringLiteral(CORVANE_MAKE_CERTIFICATES), certs.dir->path()}
                         + serverNames);
        if (script.waitForFinished(-1) && script.exitCode() == 0)
            certs.caPem = certs.read("ca.crt");
        return certs;
    }
};

} // namespace corvane::testing
