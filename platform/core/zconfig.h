#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One INI file of the handset: named groups of keys with values.
//
// Nothing is held in memory: every read parses the file as it is now, since
// another process (the application manager, the daemon) may rewrite it at any
// time. Files written by hand are read leniently ("key=value" or
// "key = value", blank lines, ";" and "#" comments, CRLF, a UTF-8 byte order
// mark); lines that are none of these are skipped on reading and kept on
// writing. A group may appear in several places (its keys are taken
// together); a key that appears twice in its group reads from its first line,
// and a write changes that line.
//
// A write re-reads the file, changes the one line of its key (or adds the key
// after the last entry of its group, or the group at the end), keeps every
// other byte, and replaces the file atomically through a temporary file beside
// it. Failures are reported by returning false; the old file is then whole.
//
// Values, keys and group names may hold any text and read back equal: what a
// line cannot carry is escaped with a backslash: "\\" backslash, "\n" "\r"
// "\t", "\s" a blank at either end, "\xHH" other control characters (and "="
// or a leading ";" "#" "[" in keys), "\uHHHH" a lone UTF-16 surrogate. A
// backslash followed by anything else is read as it stands.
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

    bool writeEntry(const QString &group, const QString &key, const QString &value);
    // Byte strings are taken as UTF-8.
    bool writeEntry(const QString &group, const QString &key, const QByteArray &value);
    // Without this overload a string literal would pick the bool form.
    bool writeEntry(const QString &group, const QString &key, const char *value);
    bool writeEntry(const QString &group, const QString &key, bool value);
    bool writeEntry(const QString &group, const QString &key, int value);

    // Groups in file order; "" stands for keys above the first group line.
    QStringList groupList() const;
    // Keys of the group in file order.
    QStringList keyList(const QString &group) const;

private:
    bool writeText(const QString &group, const QString &key, const QString &value);

    QString m_path;
};
