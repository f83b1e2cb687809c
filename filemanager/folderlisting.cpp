#include "folderlisting.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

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

    QDir dir(absolute, nameFilter, QDir::Name | QDir::IgnoreCase, QDir::AllEntries);
    if (!dir.isReadable())
        return listing;
    listing.readable = true;

    // Qt's AllDirs is the old "match all folders": the name filter passes every
    // folder. It is kept out of the file pass, where it would bring folders back in.
    listing.folders = sortedEntries(dir, QDir::Dirs | QDir::Hidden | QDir::AllDirs);
    if (entries == FoldersAndFiles)
        listing.files = sortedEntries(dir, QDir::Files | QDir::Hidden);
    listing.absolutePath = absolute;
    return listing;
}

QStringList FolderListing::rowNames() const
{
    QStringList rows;
    rows.reserve(1 + folders.size() + files.size());
    rows << QStringLiteral("..");
    rows << folders << files;
    return rows;
}
