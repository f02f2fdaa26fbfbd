#include "keychain_plugin.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace corvane::host {

namespace {

struct LaterDelete {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<typename JobT>
using JobPtr = std::unique_ptr<JobT, LaterDelete>;

// QtKeychain keeps items per service label; the macOS backend makes classic login-keychain
// generic-password items that are not synchronised, which is what the store asks for.
template<typename JobT>
JobPtr<JobT> makeJob(const state::KeychainItem &item)
{
    JobPtr<JobT> job(new JobT(item.account));
    job->setAutoDelete(false);       // we delete it, after reading its outcome
    job->setInsecureFallback(false); // never a plaintext file
    job->setKey(item.key);
    return job;
}

// Starts the job and waits for it. The wait is set up before the start, so a job that finishes
// at once is not missed.
QCoro::Task<> run(QKeychain::Job *job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

[[noreturn]] void fail(const QKeychain::Job &job)
{
    // The error text of the storage names the failure, never the stored value.
    throw state::KeychainError(job.errorString().toStdString());
}

} // namespace

KeychainPlugin::KeychainPlugin(QObject *parent)
    : QObject(parent)
{}

void KeychainPlugin::registerWith(KeychainPlugin *plugin)
{
    state::KeychainChannel::registerPlugin(plugin);
}

QCoro::Task<std::optional<QString>> KeychainPlugin::read(state::KeychainItem item)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(item);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job);
    co_return job->textData();
}

QCoro::Task<> KeychainPlugin::write(state::KeychainItem item, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(item);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        fail(*job);
}

QCoro::Task<> KeychainPlugin::remove(state::KeychainItem item)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(item);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
}

} // namespace corvane::host
