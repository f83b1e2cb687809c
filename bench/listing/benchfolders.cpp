/*
 * Fills a folder with empty files and subfolders, their names and creation order drawn from one
 * seeded generator, so the same seed and count give the same folder again with the same standard
 * library.
 */
#include "bench.h"

#include <QDir>
#include <QFile>

#include <numeric>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Bench {

namespace {

const char *const Words[] = {
    "Photo", "readme", "TRACK", "notes", "Img", "report", "Zeta", "alpha", "MixedCase", "lower",
};
// The literal is split before the e because a hex escape would otherwise take it in as another
// digit.
const char *const ForeignWords[] = {
    "Gr\xc3\xb6\xc3\x9f" "e", "\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe", "\xe5\x86\x99\xe7\x9c\x9f",
};
const char *const Extensions[] = {".jpg", ".TXT", ".mp3", ".Doc", ".png", ".tar.gz", ""};

}

Folder makeFolder(const QString &path, int entries, unsigned seed)
{
    Folder folder;
    folder.path = path;
    if (!QDir().mkpath(path))
        return folder;
    std::mt19937 random(seed);
    std::vector<int> order(static_cast<size_t>(entries));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    const QByteArray base = QFile::encodeName(path) + '/';
    for (const int i : order) {
        // The index alone decides the kind: 20 is a folder, 28 a hidden file, 57 a file with a
        // foreign word. Hidden indexes end in 3 or 8, so no folder is hidden.
        const bool isFolder = i % 10 == 0;
        const bool hidden = i % 25 == 3;
        QByteArray name = base;
        if (hidden)
            name += '.';
        name += i % 50 == 7 ? ForeignWords[random() % 3] : Words[random() % 10];
        name += (random() % 2 ? " " : "_") + QByteArray::number(i);
        if (!isFolder)
            name += Extensions[random() % 7];
        bool made;
        if (isFolder) {
            made = ::mkdir(name.constData(), 0755) == 0;
        } else {
            const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
            made = fd >= 0 && ::close(fd) == 0;
        }
        // An entry that could not be made is left out of the counts.
        if (!made)
            continue;
        ++folder.entries;
        folder.folders += isFolder;
        folder.hidden += hidden;
    }
    return folder;
}

}
