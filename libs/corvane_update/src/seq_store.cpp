#include "seq_store.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane::update {
namespace {

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(QStringLiteral("%1 (%2)")
                                 .arg(what, QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
}

void writeAll(int fd, const QByteArray &data, const QString &path)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(QStringLiteral("cannot write %1").arg(path));
        done += n;
    }
}

} // namespace

QString SeqStore::filePath() const
{
    return _directory + QStringLiteral("/seq.json");
}

qint64 SeqStore::highest() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const auto value = nlohmann::json::parse(file.read(4096).toStdString(), nullptr, false);
    if (!value.is_object())
        return 0;
    const auto it = value.find("seq");
    if (it == value.end())
        return 0;
    if (it->is_number_integer() && !it->is_number_unsigned())
        return it->get<std::int64_t>();
    if (it->is_number_unsigned() && it->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
        return qint64(it->get<std::uint64_t>());
    return 0;
}

void SeqStore::accept(qint64 seq) const
{
    if (seq <= highest())
        return;
    if (!QDir().mkpath(_directory))
        fail(QStringLiteral("cannot create %1").arg(_directory));

    // Another instance of the app may store at the same moment: the folder's lock keeps the
    // read, compare and replace of one of them whole, so the number never goes down.
    const QString lockPath = _directory + QStringLiteral("/update.lock");
    const int lock = ::open(QFile::encodeName(lockPath).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        fail(QStringLiteral("cannot lock %1").arg(_directory));
    const auto unlock = qScopeGuard([lock] { ::close(lock); }); // closing releases the lock
    while (::flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR)
            fail(QStringLiteral("cannot lock %1").arg(_directory));
    }
    if (seq <= highest())
        return;

    const QString target = filePath();
    // A name of its own per write, so no two writers ever share a temporary file.
    QByteArray tmpPath = QFile::encodeName(target + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(tmpPath.data(), O_CLOEXEC);
    const QString tmp = QFile::decodeName(tmpPath);
    if (fd < 0)
        fail(QStringLiteral("cannot write %1").arg(tmp));
    bool renamed = false;
    const auto removeTmp = qScopeGuard([&] {
        if (!renamed)
            ::unlink(tmpPath.constData());
    });
    try {
        writeAll(fd, QByteArrayLiteral("{\"seq\":") + QByteArray::number(seq) + '}', tmp);
        // On disk before the rename: otherwise a power loss can leave an empty seq.json.
        if (::fsync(fd) != 0)
            fail(QStringLiteral("cannot write %1").arg(tmp));
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        fail(QStringLiteral("cannot write %1").arg(tmp));
    if (::rename(tmpPath.constData(), QFile::encodeName(target).constData()) != 0)
        fail(QStringLiteral("cannot replace %1").arg(target));
    renamed = true;
    // The rename itself is durable only once the folder is.
    const int dir = ::open(QFile::encodeName(_directory).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace corvane::update
