#include "seq_store.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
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

    const QString target = filePath();
    const QString tmp = target + QStringLiteral(".tmp");
    const QByteArray tmpPath = QFile::encodeName(tmp);
    const int fd = ::open(tmpPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(QStringLiteral("cannot write %1").arg(tmp));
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
    // The rename itself is durable only once the folder is.
    const int dir = ::open(QFile::encodeName(_directory).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace corvane::update
