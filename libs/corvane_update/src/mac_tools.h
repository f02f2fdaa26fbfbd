#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace corvane::update {

// The macOS programs the installer and the helper use. The shipping paths are the system's;
// tests point them at stand-in scripts, since this machine has no ditto, codesign or plutil.
struct MacTools {
    QString ditto = QStringLiteral("/usr/bin/ditto");
    QString xattr = QStringLiteral("/usr/bin/xattr");
    QString codesign = QStringLiteral("/usr/bin/codesign");
    QString plutil = QStringLiteral("/usr/bin/plutil");
    QString open = QStringLiteral("/usr/bin/open");
    QString chmod = QStringLiteral("/bin/chmod");
    QString shell = QStringLiteral("/bin/sh");

    static MacTools system() { return {}; }
};

struct ToolResult {
    int exitCode = -1; // -1: did not start or crashed
    QByteArray standardOutput;
    QByteArray standardError; // the start failure's text when it did not start
};

// Runs a program to its end. Arguments go straight to the program, never through a shell.
QCoro::Task<ToolResult> runTool(QString program, QStringList arguments);

} // namespace corvane::update
