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
    process->setStandardInputFile(QProcess::nullDevice());
    ToolResult result;
    const bool started = co_await qCoro(process.get())
                             .start(QIODevice::ReadOnly, std::chrono::milliseconds(-1));
    if (!started) {
        result.standardError = process->errorString().toUtf8();
        co_return result;
    }
    co_await qCoro(process.get()).waitForFinished(std::chrono::milliseconds(-1));
    result.standardOutput = process->readAllStandardOutput();
    result.standardError = process->readAllStandardError();
    if (process->exitStatus() == QProcess::NormalExit)
        result.exitCode = process->exitCode();
    co_return result;
}

} // namespace corvane::update
