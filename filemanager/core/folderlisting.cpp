#include "folderlisting.h"

#include "filenamebytes.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// QDir can't name an entry whose name is not UTF-8 and leaves it out; the
// reference reads those few itself, judging their kind the way QDir does.
void addStrayNames(const QByteArray &native, const QString &nameFilter, FolderListing &listing, bool withFiles)
{
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return;
    const QStringList patterns = QDir(QString(), nameFilter).nameFilters();
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = Handset::decodeFileName(QByteArray(entry->d_name));
        if (!Handset::hasStrayBytes(name))
            continue;
        struct stat target;
        bool folder = entry->d_type == DT_DIR;
        bool file = entry->d_type == DT_REG;
        if (!folder && !file && ::fstatat(::dirfd(dir), entry->d_name, &target, 0) == 0) {
            folder = S_ISDIR(target.st_mode);
            file = S_ISREG(target.st_mode);
        }
        if (folder) {
            listing.folders.append(name);
        } else if (file && withFiles) {
            if (QDir::match(patterns, name) || patterns.contains(QStringLiteral("*")))
                listing.files.append(name);
        }
    }
    ::closedir(dir);
}

QStringList sortedEntries(QDir &dir, QDir::Filters filter)
{
    dir.setFilter(filter);
    // QDir lets a link to a pipe or a device through both passes; it is neither
    // a folder nor a file, and would show twice. Its own entries are asked, as
    // they know the kind also in a folder that can be listed but not entered.
    const bool folders = filter.testFlag(QDir::Dirs);
    QStringList names;
    for (const QFileInfo &info : dir.entryInfoList()) {
        if (folders ? info.isDir() : info.isFile())
            names.append(info.fileName());
    }
    names.removeAll(QStringLiteral("."));
    names.removeAll(QStringLiteral(".."));
    // By character code: "Zeta" before "alpha".
    std::sort(names.begin(), names.end());
    return names;
}

}

// QDir::cleanPath doesn't keep ".." above the root at the root.
QString FolderListing::resolvedPath(const QString &path)
{
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    QStringList parts;
    for (const QString &part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

FolderListing FolderListing::read(const QString &path, const QString &nameFilter, Entries entries)
{
    FolderListing listing;
    // The path is resolved before it is read, so that "link/.." reads the folder
    // the path names, not the parent of the link's target: the folder shown and
    // the folder read must be the same one, or operations would hit the wrong
    // entries.
    const QString absolute = resolvedPath(path);

    listing.absolutePath = absolute;
    const QByteArray native = Handset::encodeFileName(absolute);
    DIR *probe = ::opendir(native.constData());
    if (!probe) {
        listing.missing = !folderExists(absolute);
        return listing;
    }
    ::closedir(probe);
    listing.readable = true;

    QDir dir(absolute, nameFilter, QDir::Name | QDir::IgnoreCase, QDir::AllEntries);
    // Qt's AllDirs is the old "match all folders": the name filter passes every
    // folder. It is kept out of the file pass, where it would bring folders back in.
    listing.folders = sortedEntries(dir, QDir::Dirs | QDir::Hidden | QDir::AllDirs);
    if (entries == FoldersAndFiles)
        listing.files = sortedEntries(dir, QDir::Files | QDir::Hidden);
    addStrayNames(native, nameFilter, listing, entries == FoldersAndFiles);
    std::sort(listing.folders.begin(), listing.folders.end());
    std::sort(listing.files.begin(), listing.files.end());
    return listing;
}

bool FolderListing::folderExists(const QString &path)
{
    struct stat st;
    if (::stat(Handset::encodeFileName(path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Hidden behind a folder the user may not enter: something may be there.
    return errno != ENOENT && errno != ENOTDIR;
}

QStringList FolderListing::rowNames() const
{
    QStringList rows;
    rows.reserve(1 + folders.size() + files.size());
    rows << QStringLiteral("..");
    rows << folders << files;
    return rows;
}
