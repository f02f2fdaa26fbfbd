// This process's memory as the kernel reports it in /proc/self/status, for the benchmarks' and
// probes' memory prints.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace corvane::bench {

// A field of /proc/self/status such as "VmRSS" (resident now) or "VmHWM" (peak resident), in KiB;
// -1 where the system does not tell it.
inline long processMemoryKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    // A file of /proc has no size: read it whole rather than asking atEnd().
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The same as a text: "98704 kB", or "unknown".
inline QString processMemoryText(const char *field)
{
    const long kb = processMemoryKb(field);
    return kb < 0 ? QStringLiteral("unknown") : QStringLiteral("%1 kB").arg(kb);
}

} // namespace corvane::bench
