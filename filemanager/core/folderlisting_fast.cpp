#include "folderlisting.h"

#include "directoryrecords.h"
#include "filenamebytes.h"
#include "namesorter.h"

#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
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

Kind kindOf(int dirFd, const dirent64 *entry)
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

// The names read, decoded one after another into one buffer; an entry
// (NameEntry) holds where its name lies and a key for sorting. Names are only
// made into QStrings once sorted: made in the folder's order they would lie all over the
// heap in the order that matters, and sorting them and building the rows
// from them would miss the cache at nearly every name.
//
// The key is the name's first sixteen bytes in a form whose byte order is the
// order of its UTF-16 code units: each unit as UTF-8 writes a character of
// that value (one byte below 0x80, two below 0x800, else three, surrogates
// too), padded with zeros, below every byte a name can hold. For a name in
// ASCII that form is its own bytes.
class NameBuffer {
public:
    // A name that isn't valid UTF-8 is listed too: its string keeps its bytes.
    void append(const char *raw, NameEntry *entry)
    {
        const size_t length = ::strlen(raw);
        const qsizetype start = m_size;
        // Eight bytes at a time: whether any is 0x80 or above, and for names
        // in ASCII whether any is a control (below 0x20, or 0x7f).
        constexpr quint64 ones = 0x0101010101010101ull;
        constexpr quint64 top = 0x8080808080808080ull;
        quint64 high = 0;
        quint64 control = 0;
        size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            quint64 word;
            std::memcpy(&word, raw + i, 8);
            high |= word;
            control |= (word - 0x20 * ones) & ~word;
            const quint64 del = word ^ (0x7f * ones);
            control |= (del - ones) & ~del;
        }
        for (; i < length; ++i) {
            const uchar c = uchar(raw[i]);
            high |= c;
            control |= c < 0x20 || c == 0x7f ? top : 0;
        }
        uchar key[16] = {};
        if (!(high & top)) {
            reserve(length);
            char16_t *units = reinterpret_cast<char16_t *>(m_units.data()) + start;
            for (size_t k = 0; k < length; ++k)
                units[k] = uchar(raw[k]);
            m_size += qsizetype(length);
            m_plain = m_plain && !(control & top);
            std::memcpy(key, raw, std::min<size_t>(length, sizeof key));
        } else {
            const QString name = Handset::decodeFileName(QByteArray::fromRawData(raw, qsizetype(length)));
            reserve(size_t(name.size()));
            std::memcpy(m_units.data() + start, name.constData(), size_t(name.size()) * sizeof(QChar));
            m_size += name.size();
            m_plain = m_plain && Handset::showsAsItIs(name);
            unitKey(name, 0, key);
        }
        entry->offset = quint32(start);
        entry->length = quint32(m_size - start);
        entry->head = qFromBigEndian<quint64>(key);
        entry->tail = qFromBigEndian<quint64>(key + 8);
    }

    // Drops the name appended last.
    void dropLast(const NameEntry &entry) { m_size = entry.offset; }

    QStringView view(const NameEntry &entry) const
    {
        return QStringView(m_units).mid(entry.offset, entry.length);
    }

    // The names themselves, one after another: the rows keep this buffer.
    QString text()
    {
        m_units.truncate(m_size);
        return m_units;
    }
    // Whether every name appended shows as it is (no stray byte, no control).
    bool plain() const { return m_plain; }

private:
    // Room for `more` units after the names: the string grows as Qt grows
    // strings and is used to its capacity, so that names go straight in.
    void reserve(size_t more)
    {
        const qsizetype needed = m_size + qsizetype(more);
        if (needed <= m_units.size())
            return;
        m_units.resize(needed);
        m_units.resize(m_units.capacity());
    }

    // Sixteen bytes of the name's sort form, from byte `from` on.
    static void unitKey(QStringView name, size_t from, uchar (&key)[16])
    {
        size_t at = 0;
        const auto put = [&](uint byte) {
            if (at >= from && at - from < sizeof key)
                key[at - from] = uchar(byte);
            ++at;
        };
        for (const QChar c : name) {
            const uint unit = c.unicode();
            if (unit < 0x80) {
                put(unit);
            } else if (unit < 0x800) {
                put(0xc0 | unit >> 6);
                put(0x80 | (unit & 0x3f));
            } else {
                put(0xe0 | unit >> 12);
                put(0x80 | (unit >> 6 & 0x3f));
                put(0x80 | (unit & 0x3f));
            }
            if (at >= from + sizeof key)
                break;
        }
    }

    // Holds the names in its first m_size units.
    QString m_units;
    qsizetype m_size = 0;
    bool m_plain = true;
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

FolderListing::Threads FolderListing::threadsFromEnvironment()
{
    return qEnvironmentVariableIntValue("HANDSET_READER_THREADS") == 1 ? Threads::ReaderOnly
                                                                       : Threads::ReaderAndSorter;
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
                                                         Entries entries, const std::atomic_bool *cancel,
                                                         Threads threads, std::function<void()> *meanwhile)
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
    enum List { Folders, Files };
    NameSorter sorter(2, threads == Threads::ReaderAndSorter ? NameSorter::Threads::Background
                                                             : NameSorter::Threads::None);
    NameEntry name;
    // The kernel's walk through the folder on a thread of its own, ahead of
    // the names' decoding and keys here.
    const bool ahead = threads == Threads::ReaderAndSorter;
    std::optional<DirectoryRecords> records(std::in_place, dirFd,
                                            ahead ? DirectoryRecords::Reading::Ahead : DirectoryRecords::Reading::OnDemand);
    bool cancelled = false;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            break;
        }
        const DirectoryRecords::Gulp gulp = records->next();
        const ssize_t got = ssize_t(gulp.size);
        if (got <= 0)
            break;
        // A gulp this full has more after it: time enough.
        if (meanwhile && *meanwhile && size_t(got) > DirectoryRecords::GulpSize / 2) {
            const std::function<void()> task = std::move(*meanwhile);
            *meanwhile = nullptr;
            task();
        }
        for (ssize_t at = 0; at < got;) {
            const dirent64 *entry = reinterpret_cast<const dirent64 *>(gulp.data + at);
            at += entry->d_reclen;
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
                sorter.add(Folders, name);
                break;
            case Kind::File:
                if (matcher.matches(names.view(name)))
                    sorter.add(Files, name);
                else
                    names.dropLast(name);
                break;
            case Kind::Other:
            case Kind::None:
                break;
            }
        }
    }
    records.reset();
    ::closedir(dir);
    if (cancelled)
        return listing;

    // By character code, as read() sorts: "Zeta" before "alpha".
    listing.names = names.text();
    sorter.finish(listing.names);
    listing.folders = sorter.spans(Folders);
    listing.files = sorter.spans(Files);
    listing.plainNames = names.plain();
    return listing;
}
