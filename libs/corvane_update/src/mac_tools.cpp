/*
 * Runs one external program as a coroutine and collects its exit code and output, so callers can
 * await it without blocking the event loop. Failures are returned in the result, not thrown.
 */
#include "mac_tools.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>

#include <chrono>
#include <memory>

namespace corvane::update {

QCoro::Task<ToolResult> runTool(QString program, QStringList arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    // A tool that tries to read input gets end of file instead of waiting forever.
    process->setStandardInputFile(QProcess::nullDevice());
    ToolResult result;
    // The awaitable wrapper and the timeout are named locals: GCC 12 mishandles temporaries in a
    // co_await expression.
    auto awaitable = qCoro(process.get());
    // Minus one means no limit, as unpacking a large archive may take long.
    const std::chrono::milliseconds noTimeout(-1);
    const bool started = co_await awaitable.start(QIODevice::ReadOnly, noTimeout);
    if (!started) {
        result.standardError = process->errorString().toUtf8();
        co_return result;
    }
    co_await awaitable.waitForFinished(noTimeout);
    result.standardOutput = process->readAllStandardOutput();
    result.standardError = process->readAllStandardError();
    // After a crash the exit code has no meaning, so it stays -1.
    if (process->exitStatus() == QProcess::NormalExit)
        result.exitCode = process->exitCode();
    co_return result;
}

} // namespace corvane::update
