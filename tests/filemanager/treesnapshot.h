#pragma once

// The state of a whole folder tree, to tell exactly which entries an operation
// changed: every entry with its type, permission bits, size and a hash of its
// contents (or of a link's target). The tree is read by its bytes, so an entry
// whose name isn't UTF-8 is in it too: its key spells each byte of such a name
// from 0x80 up as "\xHH" (see keyOf), other names are keys as they are.

#include "backgroundremoval.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOps {

// Relative path -> "kind mode size hash"; folders carry a trailing "/" in their path.
using Snapshot = QMap<QString, QString>;

inline QString describeEntryAt(const QByteArray &encoded)
{
    struct stat st;
    if (::lstat(encoded.constData(), &st) != 0)
        return QStringLiteral("unreadable");
    const QString mode = QString::number(st.st_mode & 07777, 8);
    if (S_ISDIR(st.st_mode))
        return QLatin1String("dir ") + mode;
    QByteArray hashed;
    QString kind;
    if (S_ISLNK(st.st_mode)) {
        kind = QStringLiteral("link");
        char target[4096];
        const ssize_t got = ::readlink(encoded.constData(), target, sizeof target);
        if (got > 0)
            hashed = QByteArray(target, int(got));
    } else if (S_ISREG(st.st_mode)) {
        kind = QStringLiteral("file");
        const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
        QFile file;
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            return QLatin1String("file ") + mode + QLatin1String(" unreadable");
        }
        hashed = file.readAll();
    } else {
        kind = QStringLiteral("other");
    }
    return kind + QLatin1Char(' ') + mode + QLatin1Char(' ') + QString::number(qint64(st.st_size)) + QLatin1Char(' ')
        + QString::fromLatin1(QCryptographicHash::hash(hashed, QCryptographicHash::Sha1).toHex().left(16));
}

inline QString describeEntry(const QString &path)
{
    return describeEntryAt(QFile::encodeName(path));
}

// A name's key: the name itself when it is UTF-8, else its bytes with every
// byte from 0x80 up spelled "\xHH" (so "caf\xE9" for Latin-1 "café").
inline QString keyOf(const QByteArray &name)
{
    const QString decoded = QString::fromUtf8(name);
    if (decoded.toUtf8() == name)
        return decoded;
    QString key;
    for (const char c : name) {
        if (uchar(c) < 0x80)
            key += QLatin1Char(c);
        else
            key += QStringLiteral("\\x") + QString::number(uchar(c), 16).toUpper();
    }
    return key;
}

// The names in a folder as bytes, Qt's decoding aside: none when it can't be read.
inline QList<QByteArray> entryNames(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return names;
}

inline void snapshotInto(Snapshot &entries, const QByteArray &folder, const QString &prefix, const QStringList &skip)
{
    for (const QByteArray &name : entryNames(folder)) {
        const QByteArray path = folder + '/' + name;
        const QString rel = prefix + keyOf(name);
        const QString description = describeEntryAt(path);
        const bool folderEntry = description.startsWith(QLatin1String("dir "));
        // A skipped folder leaves out itself, not what it holds.
        if (!skip.contains(rel))
            entries.insert(folderEntry ? rel + QLatin1Char('/') : rel, description);
        if (folderEntry)
            snapshotInto(entries, path, rel + QLatin1Char('/'), skip);
    }
}

// Every entry under folder but those whose relative path is in skip, once
// the old entries a paste left to go after its popup have gone.
inline Snapshot snapshot(const QString &folder, const QStringList &skip = {})
{
    BackgroundRemoval::waitUntilIdle();
    Snapshot entries;
    snapshotInto(entries, QFile::encodeName(folder), QString(), skip);
    return entries;
}

// The entry at rel (a file, or a folder with everything in it), as keys of the snapshot.
inline QStringList subtreeKeys(const Snapshot &shot, const QString &rel)
{
    QStringList keys;
    for (auto it = shot.cbegin(); it != shot.cend(); ++it) {
        if (it.key() == rel || it.key().startsWith(rel + QLatin1Char('/')))
            keys.append(it.key());
    }
    return keys;
}

// What the snapshot must read after the entry at rel went away.
inline void removeEntry(Snapshot &shot, const QString &rel)
{
    for (const QString &key : subtreeKeys(shot, rel))
        shot.remove(key);
}

// ... after it was copied to newRel (everything inside keeps its state).
inline void copyEntry(Snapshot &shot, const QString &rel, const QString &newRel)
{
    const Snapshot before = shot;
    for (const QString &key : subtreeKeys(before, rel))
        shot.insert(newRel + key.mid(rel.size()), before.value(key));
}

// ... after it was moved or renamed to newRel.
inline void moveEntry(Snapshot &shot, const QString &rel, const QString &newRel)
{
    const Snapshot before = shot;
    removeEntry(shot, rel);
    for (const QString &key : subtreeKeys(before, rel))
        shot.insert(newRel + key.mid(rel.size()), before.value(key));
}

// The differences, one line each, for a failure message.
inline QString describeDifference(const Snapshot &actual, const Snapshot &expected)
{
    QStringList lines;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!actual.contains(it.key()))
            lines << QLatin1String("missing: ") + it.key();
        else if (actual.value(it.key()) != it.value())
            lines << QLatin1String("changed: ") + it.key() + QLatin1String(" (") + actual.value(it.key())
                    + QLatin1String(", expected ") + it.value() + QLatin1Char(')');
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        if (!expected.contains(it.key()))
            lines << QLatin1String("unexpected: ") + it.key();
    }
    return lines.join(QLatin1Char('\n'));
}

}
