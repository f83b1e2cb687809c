#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The bytes of one ZConfig file taken apart into lines, with what each line
// means, and put back together after a write. It touches no file, so that
// ZConfig stays a thin layer of reads and atomic replaces over it, and the
// parsing and writing rules (described in zconfig.h) can be checked on bytes
// alone.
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

private:
    enum class Kind { Blank, Comment, Group, Entry, Other };

    struct Line {
        QByteArray text; // without its line break
        QByteArray eol;  // "\n", "\r\n", or empty for an unterminated last line
    };

    struct Parsed {
        Kind kind = Kind::Other;
        QString name;  // group name or key
        QString value; // the value, unescaped
        QString group; // the group the line belongs to
    };

    static Parsed parseLine(const QByteArray &text);
    void reparse();
    QByteArray lineBreak() const;
    qsizetype findEntry(const QString &group, const QString &key) const;
    qsizetype insertionPoint(const QString &group) const;
    void insertLine(qsizetype at, const QByteArray &text);

    bool m_bom = false;
    QList<Line> m_lines;
    QList<Parsed> m_parsed;
};
