// Accepts ever higher sequence numbers into the folder given until it is killed.
#include "seq_store.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const corvane::update::SeqStore store(QString::fromLocal8Bit(argv[1]));
    for (qint64 seq = store.highest() + 1;; ++seq) {
        store.accept(seq);
        if (seq % 50 == 0) {
            std::puts("written");
            std::fflush(stdout);
        }
    }
}
