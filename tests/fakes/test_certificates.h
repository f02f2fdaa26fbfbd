#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace corvane::testing {

// A certificate authority and a server certificate for `names`, made now with openssl.
struct TestCertificates {
    QTemporaryDir dir;
    bool ok = false;

    explicit TestCertificates(const QStringList &names)
    {
        QProcess make;
        make.start(QStringLiteral("sh"), QStringList{QStringLiteral(CORVANE_SOURCE_DIR "/scripts/make-certificates.sh"),
                                                     dir.path()} + names);
        ok = make.waitForFinished(60000) && make.exitCode() == 0;
    }

    QByteArray read(const char *name) const
    {
        QFile file(dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray ca() const { return read("ca.crt"); }
    QByteArray cert() const { return read("server.crt"); }
    QByteArray key() const { return read("server.key"); }
};

} // namespace corvane::testing
