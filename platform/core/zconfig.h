#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "writeresult.h"

class ZConfigDocument;

// One INI file of the handset: named groups of keys with values.
//
// Nothing is held in memory: every read parses the file as it is now, since
// another process (the application manager, the daemon) may rewrite it at any
// time. Files written by hand are read leniently ("key=value" or
// "key = value", blank lines, ";" and "#" comments, CRLF, a UTF-8 byte order
// mark, a comment after a group line: "[CONFIG] ; settings"); lines that are
// none of these are skipped on reading and kept on writing, and the first
// such line is named (file and line number) in one debug line per object. A
// line that begins with "[" but is no group line ("[B] notes") starts the
// group named up to its last "]" ("B"); one with no "]" after a name ("[B")
// starts keys that are in no group, never read and never changed. Either
// line keeps its bytes. Keys are case-sensitive. A group may appear in
// several places (its keys are taken together), but a write never adds a
// second line for a group that exists; a key that appears twice in its group
// reads from its first line, and a write changes that line.
//
// A write re-reads the file, changes the one line of its key (or adds the key
// after the last entry of its group, or the group at the end), keeps every
// other byte, and replaces the file atomically through a temporary file beside
// it. Re-read and replace happen under a lock that every writer takes (see
// Handset::WriteLock), so writers in several processes lose nothing of each
// other's. Several keys can change in one replace (writeEntries). A write
// returns a Handset::WriteResult, true as a bool when it went through, that
// otherwise says why not; the old file is then whole, and one warning of the
// "handset.zconfig" category names the file and the reason. A write fails
// when another writer holds the lock too long, when the path names something
// other than a regular file, when the file, its folder or the medium may not
// be written or is full, and when the file would grow past what a read takes.
//
// Only a regular file (after following links) of at most a few MiB is read;
// anything else (a FIFO, a device, a folder, a larger file) reads as missing,
// and one debug line per object names it.
//
// Values, keys and group names may hold any text and read back equal: what a
// line cannot carry is escaped with a backslash: "\\" backslash, "\n" "\r"
// "\t", "\s" a blank at either end, "\xHH" other control characters (and "="
// or a leading ";" "#" "[" in keys, "]" in group names), "\uHHHH" a lone
// UTF-16 surrogate. A backslash followed by anything else is read as it
// stands. Only the file's first bytes can be a byte order mark: a U+FEFF that
// begins a key, value or group name is part of it.
class ZConfig {
public:
    // The flag is accepted for the callers that pass it; a missing file reads
    // as empty either way and is created by the first write.
    explicit ZConfig(const QString &path, bool create = false);

    QString path() const;

    // The stored text, or def when the file, the group or the key is missing.
    QString readEntry(const QString &group, const QString &key, const QString &def = QString()) const;
    // "true"/"false", also "1"/"0", "yes"/"no", "on"/"off" in any case, or
    // any decimal integer (non-zero is true); def for anything else.
    bool readBoolEntry(const QString &group, const QString &key, bool def = false) const;
    // A decimal integer, blanks around it allowed; def for anything else.
    int readNumEntry(const QString &group, const QString &key, int def = 0) const;

    Handset::WriteResult writeEntry(const QString &group, const QString &key, const QString &value);
    // Byte strings are taken as UTF-8.
    Handset::WriteResult writeEntry(const QString &group, const QString &key, const QByteArray &value);
    // Without this overload a string literal would pick the bool form.
    Handset::WriteResult writeEntry(const QString &group, const QString &key, const char *value);
    Handset::WriteResult writeEntry(const QString &group, const QString &key, bool value);
    Handset::WriteResult writeEntry(const QString &group, const QString &key, int value);

    // Several changes made in one replace of the file, in the order they were
    // set: either all of them are in the file afterwards or none is.
    class Changes {
    public:
        Changes &set(const QString &group, const QString &key, const QString &value);
        // Byte strings are taken as UTF-8.
        Changes &set(const QString &group, const QString &key, const QByteArray &value);
        Changes &set(const QString &group, const QString &key, const char *value);
        Changes &set(const QString &group, const QString &key, bool value);
        Changes &set(const QString &group, const QString &key, int value);

    private:
        friend class ZConfig;
        struct Change {
            QString group, key, value;
        };
        QList<Change> m_changes;
    };
    Handset::WriteResult writeEntries(const Changes &changes);

    // Groups in file order; "" stands for keys above the first group line.
    QStringList groupList() const;
    // Keys of the group in file order.
    QStringList keyList(const QString &group) const;
    // Every group in file order with its keys in file order, from one read of
    // the file: listing a whole file costs one read rather than one per
    // group, and sees one version of it while another program writes.
    QList<QPair<QString, QStringList>> groupsAndKeys() const;

private:
    Handset::WriteResult writeText(const QString &group, const QString &key, const QString &value);
    ZConfigDocument load() const;
    void report(const QString &file, const char *reason) const;
    Handset::WriteResult refuse(Handset::WriteResult why) const;

    QString m_path;
    // Whether this object has said once that its file can't be used.
    mutable bool m_reported = false;
};
