#include "folderlisting.h"

#include "filenamebytes.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <vector>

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
    Other,    // a link to an existing special file: neither, so not listed either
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

// The names read, decoded one after another into one buffer; an entry holds
// where its name lies and a key for sorting. Names are only made into
// QStrings once sorted: made in readdir() order they would lie all over the
// heap in the order that matters, and sorting them and building the rows
// from them would miss the cache at nearly every name.
struct NameEntry {
    // The next eight UTF-16 code units from `keyOffset` on, packed, padded with zeros.
    quint64 head = 0;
    quint64 tail = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

class NameBuffer {
public:
    // A name that isn't valid UTF-8 is listed too: its string keeps its bytes.
    void append(const char *raw, NameEntry *entry)
    {
        const size_t length = ::strlen(raw);
        const qsizetype start = m_units.size();
        bool ascii = true;
        for (size_t i = 0; i < length && ascii; ++i)
            ascii = uchar(raw[i]) < 0x80;
        if (ascii) {
            m_units.append(QLatin1StringView(raw, qsizetype(length)));
        } else {
            const QString name = Handset::decodeFileName(QByteArray::fromRawData(raw, qsizetype(length)));
            m_units.append(name);
        }
        entry->offset = quint32(start);
        entry->length = quint32(m_units.size() - start);
        setKey(*entry, 0);
    }

    // Drops the name appended last.
    void dropLast(const NameEntry &entry) { m_units.truncate(entry.offset); }

    QStringView view(const NameEntry &entry) const
    {
        return QStringView(m_units).mid(entry.offset, entry.length);
    }

    void setKey(NameEntry &entry, quint32 keyOffset) const
    {
        quint64 units[2] = {0, 0};
        const char16_t *name = reinterpret_cast<const char16_t *>(m_units.constData()) + entry.offset;
        const quint32 end = std::min(entry.length, keyOffset + 8);
        for (quint32 i = keyOffset; i < end; ++i)
            units[(i - keyOffset) / 4] |= quint64(name[i]) << (48 - 16 * ((i - keyOffset) % 4));
        entry.head = units[0];
        entry.tail = units[1];
    }

    // Sorts exactly as std::sort with QString's operator< does, by UTF-16
    // code unit: by the keys, then each run of entries with equal keys again
    // on their next eight units, and so on. A name that ends inside the
    // window is padded with zeros, below every character a name can hold, so
    // it still sorts before the longer names it begins.
    void sort(std::vector<NameEntry> &entries) const
    {
        sortFrom(entries.data(), entries.data() + entries.size(), 0);
    }

    static std::vector<ZTextSpan> spans(std::vector<NameEntry> &entries)
    {
        std::vector<ZTextSpan> spans;
        spans.reserve(entries.size());
        for (const NameEntry &entry : entries)
            spans.push_back(ZTextSpan{entry.offset, entry.length});
        std::vector<NameEntry>().swap(entries);
        return spans;
    }

    // The names themselves, one after another: the rows keep this buffer.
    const QString &text() const { return m_units; }

private:
    void sortFrom(NameEntry *begin, NameEntry *end, quint32 keyOffset) const
    {
        const auto sameKey = [](const NameEntry &a, const NameEntry &b) { return a.head == b.head && a.tail == b.tail; };
        std::sort(begin, end, [](const NameEntry &a, const NameEntry &b) {
            return a.head != b.head ? a.head < b.head : a.tail < b.tail;
        });
        for (NameEntry *run = begin; run != end;) {
            NameEntry *next = run + 1;
            bool longer = run->length > keyOffset + 8;
            for (; next != end && sameKey(*next, *run); ++next)
                longer = longer || next->length > keyOffset + 8;
            // Equal names (a folder has none) would stay equal to the end.
            if (next - run > 1 && longer) {
                for (NameEntry *entry = run; entry != next; ++entry)
                    setKey(*entry, keyOffset + 8);
                sortFrom(run, next, keyOffset + 8);
            }
            run = next;
        }
    }

    QString m_units;
};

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

    bool matches(QStringView name) const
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
    const CompactListing compact = readCompact(path, nameFilter, entries);
    FolderListing listing;
    listing.readable = compact.readable;
    listing.missing = compact.missing;
    listing.absolutePath = compact.absolutePath;
    for (const ZTextSpan &span : compact.folders)
        listing.folders.append(compact.names.mid(span.offset, span.length));
    for (const ZTextSpan &span : compact.files)
        listing.files.append(compact.names.mid(span.offset, span.length));
    return listing;
}

FolderListing::CompactListing FolderListing::readCompact(const QString &path, const QString &nameFilter,
                                                         Entries entries, const std::atomic_bool *cancel)
{
    CompactListing listing;
    const QString absolute = resolvedPath(path);
    const QByteArray native = Handset::encodeFileName(absolute);
    listing.absolutePath = absolute;
    // Only a folder that opens is readable: a plain file, a missing folder and
    // one without read permission all say so instead of listing nothing.
    DIR *dir = ::opendir(native.constData());
    if (!dir) {
        listing.missing = !folderExists(absolute);
        return listing;
    }
    listing.readable = true;
    // QDir itself turns the filter text into patterns (separators, blanks, an
    // empty filter meaning "*").
    const NameMatcher matcher(QDir(QString(), nameFilter).nameFilters());
    const bool withFiles = entries == FoldersAndFiles;
    const int dirFd = ::dirfd(dir);
    NameBuffer names;
    std::vector<NameEntry> folders;
    std::vector<NameEntry> files;
    NameEntry name;
    while (const dirent *entry = ::readdir(dir)) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const char *raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        if (entry->d_type == DT_REG && !withFiles)
            continue;
        const Kind kind = kindOf(dirFd, entry);
        if (kind == Kind::None || kind == Kind::Other || (kind == Kind::File && !withFiles))
            continue;
        names.append(raw, &name);
        switch (kind) {
        case Kind::Folder:
            // Folders are listed whatever the filter (QDir::AllDirs).
            folders.push_back(name);
            break;
        case Kind::File:
            if (matcher.matches(names.view(name)))
                files.push_back(name);
            else
                names.dropLast(name);
            break;
        case Kind::Other:
        case Kind::None:
            break;
        }
    }
    ::closedir(dir);

    // By character code, as read() sorts: "Zeta" before "alpha".
    names.sort(folders);
    names.sort(files);
    listing.folders = NameBuffer::spans(folders);
    listing.files = NameBuffer::spans(files);
    listing.names = names.text();
    return listing;
}
