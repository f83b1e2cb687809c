#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The bytes of one ZConfig file taken apart into lines, with what each line
// means, and put back together after a write. It touches no file, so that
// ZConfig stays a thin layer of reads and atomic replaces over it, and the
// parsing and writing rules (described in zconfig.h) can be checked on bytes
// alone.
//
// The bytes are parsed once, when the document is made; writes change the
// parsed lines in place. Lines that no write changed keep pointing into the
// bytes given, which are kept unchanged for the document's life (bytes made
// with QByteArray::fromRawData must outlive it).
class ZConfigDocument {
public:
    explicit ZConfigDocument(QByteArray data);

    // The stored text of the key, unescaped; nullopt when the key is missing.
    std::optional<QString> value(const QString &group, const QString &key) const;
    // Groups in file order, each once; "" for keys above the first group line.
    QStringList groups() const;
    // Keys of the group in file order, each once.
    QStringList keys(const QString &group) const;

    // Changes the key's first line, or adds the key after the last entry of
    // its group's first section, or the group at the end.
    void setValue(const QString &group, const QString &key, const QString &value);

    // The file as it stands now; every line no write changed keeps its bytes.
    QByteArray bytes() const;

    // Why a line holds nothing a reader can use.
    enum class SkipReason {
        Unreadable,  // neither blank, a comment, a group line nor "key = value"
        NoGroupName, // begins with "[" but names no group
        InNoGroup,   // "key = value" below a line that names no group
    };
    // The lines the parse passed over: how many, and the first of them
    // (counted from 1) with its reason; for a diagnostic naming the place.
    struct Skipped {
        qsizetype count = 0;
        qsizetype firstLine = 0;
        SkipReason firstReason = SkipReason::Unreadable;
    };
    Skipped skipped() const;

private:
    enum class Kind : quint8 { Blank, Comment, Group, Entry, Other };
    enum class Eol : quint8 { None, Lf, CrLf };

    // Keys below a "[" line that names no group belong to this one, which
    // nobody can read or write.
    static constexpr int NoGroup = -1;

    // An entry's key and value stay bytes until asked for, so that a read
    // of one key or of one group's keys decodes little of a big file.
    struct Line {
        QByteArray text; // without its line break
        qsizetype keyBegin = 0; // an entry's key and stored value in text
        qsizetype keyEnd = 0;
        qsizetype valueBegin = 0;
        qsizetype valueEnd = 0;
        int group = NoGroup; // the group the line belongs to, or a group line's own
        Kind kind = Kind::Other;
        Eol eol = Eol::None;
        bool plainKey = false; // ASCII without a backslash: the key is its bytes
    };

    std::optional<SkipReason> classify(Line &line, int &group);
    int groupId(const QString &name);
    int findGroup(const QString &name) const;
    const QList<qsizetype> &entriesOf(int group) const;
    Eol lineBreak() const;
    qsizetype findEntry(int group, const QString &key) const;
    static QString keyOf(const Line &line);
    static bool hasKey(const Line &line, const QString &key);
    qsizetype insertionPoint(int group) const;
    void insertLine(qsizetype at, const QByteArray &text, int &group);
    void skip(qsizetype number, SkipReason reason);

    QByteArray m_data; // what every unchanged line points into
    bool m_bom = false;
    QList<Line> m_lines;
    QStringList m_groupNames; // by group id, "" (the keys above any group line) first
    QHash<QString, int> m_groupIds;
    // The entry lines of each group by id, in file order; made again when a
    // write has added lines.
    mutable QList<QList<qsizetype>> m_entries;
    mutable bool m_entriesValid = false;
    Skipped m_skipped;
};
