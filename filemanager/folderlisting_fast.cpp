#include "folderlisting.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One pass of readdir() that gives exactly what read()'s two QDir passes give.
// QDir builds a QFileInfo for every entry and sorts them all ignoring case
// before the listing sorts them again; this reading keeps only the names and
// asks stat() only where the folder's own record doesn't say what an entry is.

namespace {

// What QDir's folder pass and file pass make of an entry.
enum class Kind {
    None,     // not listed: a special file, a dangling link, an entry gone meanwhile
    Folder,   // a folder, or a link to one
    File,     // a plain file, or a link to one
    Other,    // a link to an existing special file: QDir lets it through both passes
};

Kind kindOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISREG(mode))
        return Kind::File;
    return Kind::None;
}

Kind kindOfLinkTarget(int dirFd, const char *name)
{
    struct stat target;
    if (::fstatat(dirFd, name, &target, 0) != 0)
        return Kind::None;
    const Kind kind = kindOfMode(target.st_mode);
    return kind == Kind::None ? Kind::Other : kind;
}

Kind kindOf(int dirFd, const dirent *entry)
{
    switch (entry->d_type) {
    case DT_DIR:
        return Kind::Folder;
    case DT_REG:
        return Kind::File;
    case DT_LNK:
        return kindOfLinkTarget(dirFd, entry->d_name);
    case DT_UNKNOWN: {
        // Some file systems don't tell the type in the folder's record.
        struct stat own;
        if (::fstatat(dirFd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::None;
        if (S_ISLNK(own.st_mode))
            return kindOfLinkTarget(dirFd, entry->d_name);
        return kindOfMode(own.st_mode);
    }
    default:
        return Kind::None;
    }
}

// QDir skips a name that isn't valid UTF-8: it could not be named back. A name
// is valid exactly when its decoded form encodes to the same bytes, since every
// invalid sequence decodes to U+FFFD.
bool decodeName(const char *raw, QString *name)
{
    const qsizetype length = qsizetype(::strlen(raw));
    *name = QString::fromUtf8(raw, length);
    for (qsizetype i = 0; i < length; ++i) {
        if (uchar(raw[i]) >= 0x80)
            return name->toUtf8() == QByteArrayView(raw, length);
    }
    return true;
}

// The name filter as QDir's iterator applies it: the patterns QDir made of the
// filter text, each a case-insensitive wildcard; "*" among them matches all.
class NameMatcher {
public:
    explicit NameMatcher(const QStringList &patterns)
    {
        m_all = patterns.contains(QStringLiteral("*"));
        if (m_all)
            return;
        for (const QString &pattern : patterns)
            m_expressions.append(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
    }

    bool matches(const QString &name) const
    {
        if (m_all)
            return true;
        for (const QRegularExpression &expression : m_expressions) {
            if (expression.match(name).hasMatch())
                return true;
        }
        return false;
    }

private:
    bool m_all = false;
    QList<QRegularExpression> m_expressions;
};

}

FolderListing FolderListing::readFast(const QString &path, const QString &nameFilter, Entries entries)
{
    FolderListing listing;
    const QString absolute = resolvedPath(path);
    const QByteArray native = QFile::encodeName(absolute);
    // QDir::isReadable() is access(2) and nothing more: a readable plain file
    // passes too, and then lists nothing.
    if (::access(native.constData(), R_OK) != 0)
        return listing;
    listing.readable = true;
    listing.absolutePath = absolute;

    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return listing;
    // QDir itself turns the filter text into patterns (separators, blanks, an
    // empty filter meaning "*").
    const NameMatcher matcher(QDir(QString(), nameFilter).nameFilters());
    const bool withFiles = entries == FoldersAndFiles;
    const int dirFd = ::dirfd(dir);
    QString name;
    while (const dirent *entry = ::readdir(dir)) {
        const char *raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        if (entry->d_type == DT_REG && !withFiles)
            continue;
        const Kind kind = kindOf(dirFd, entry);
        if (kind == Kind::None || (kind == Kind::File && !withFiles))
            continue;
        if (!decodeName(raw, &name))
            continue;
        switch (kind) {
        case Kind::Folder:
            // Folders are listed whatever the filter (QDir::AllDirs).
            listing.folders.append(name);
            break;
        case Kind::File:
            if (matcher.matches(name))
                listing.files.append(name);
            break;
        case Kind::Other:
            if (matcher.matches(name)) {
                listing.folders.append(name);
                if (withFiles)
                    listing.files.append(name);
            }
            break;
        case Kind::None:
            break;
        }
    }
    ::closedir(dir);

    // By character code, as read() sorts: "Zeta" before "alpha".
    std::sort(listing.folders.begin(), listing.folders.end());
    std::sort(listing.files.begin(), listing.files.end());
    return listing;
}
