#pragma once

#include <QString>

namespace corvane::update {

// The highest manifest sequence number ever accepted, kept in U/seq.json as {"seq":N}.
class SeqStore {
public:
    explicit SeqStore(QString directory)
        : _directory(std::move(directory))
    {}

    // The stored number; 0 when the file is missing, unreadable or malformed.
    qint64 highest() const;
    // Stores seq if it is higher. Under the folder's lock (update.lock), written to a temporary
    // file of its own, flushed to disk and renamed over seq.json, so a crash leaves the old or
    // the new file whole and two instances never interleave. Throws std::runtime_error.
    void accept(qint64 seq) const;

    QString filePath() const;

private:
    QString _directory;
};

} // namespace corvane::update
