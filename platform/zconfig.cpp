/*
 * Reads and writes single entries of an INI-style file while keeping the rest of it byte for byte.
 * Each call loads the file again and parses it into a Document, which holds the raw lines beside
 * their decoded meaning; nothing is cached between calls. Readers search the decoded side. Writers
 * change or insert one entry on the raw side, join the lines again and replace the file as a
 * whole. Names and values are unescaped on parsing and escaped on writing, so callers deal in
 * plain text only.
 */
#include "zconfig.h"

#include "atomicfile.h"
#include "iniescape.h"

#include <QList>

#include <optional>

namespace {

using IniEscape::Part;
using IniEscape::escape;
using IniEscape::unescape;

enum class Kind { Blank, Comment, Group, Entry, Other };

struct Line {
    QByteArray text; // without its line break
    QByteArray eol;  // "\n", "\r\n", or empty for an unterminated last line
};

// parseLine() fills in all but the group, which depends on the lines above and is set by Document.
struct Parsed {
    Kind kind = Kind::Other;
    QString name;     // group name or key
    QString value;    // the value, unescaped
    QString group;    // the group the line belongs to
};

const QByteArray utf8Bom("\xEF\xBB\xBF");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimBlanks(const QByteArray &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s.at(begin)))
        ++begin;
    while (end > begin && isBlank(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

// A value or name as stored: always non-null, so that an empty stored text is
// told apart from the null default.
QString decode(const QByteArray &raw)
{
    QString s = unescape(QString::fromUtf8(raw));
    if (s.isNull())
        s = QLatin1String("");
    return s;
}

// The order of the tests matters: "; a=b" is a comment and "[x=y]" a group, though both contain
// "=". An entry is split at its first "=", so "a=b=c" has the key "a" and the value "b=c". A line
// that fits nothing stays Other and is kept as it is.
Parsed parseLine(const QByteArray &text)
{
    Parsed p;
    const QByteArray t = trimBlanks(text);
    if (t.isEmpty()) {
        p.kind = Kind::Blank;
    } else if (t.at(0) == ';' || t.at(0) == '#') {
        p.kind = Kind::Comment;
    } else if (t.at(0) == '[' && t.endsWith(']')) {
        p.kind = Kind::Group;
        p.name = decode(t.mid(1, t.size() - 2));
    } else if (const qsizetype eq = t.indexOf('='); eq >= 0) {
        p.kind = Kind::Entry;
        p.name = decode(trimBlanks(t.left(eq)));
        p.value = decode(trimBlanks(t.mid(eq + 1)));
    }
    return p;
}

// The file split into lines, and what each line means.
struct Document {
    bool bom = false;
    QList<Line> lines;
    QList<Parsed> parsed;

    explicit Document(QByteArray data)
    {
        // The mark is taken off so that it does not become part of the first line's name; bytes()
        // puts it back.
        if (data.startsWith(utf8Bom)) {
            bom = true;
            data.remove(0, utf8Bom.size());
        }
        qsizetype start = 0;
        while (start < data.size()) {
            const qsizetype nl = data.indexOf('\n', start);
            Line line;
            if (nl < 0) {
                line.text = data.mid(start);
                start = data.size();
            } else {
                line.text = data.mid(start, nl - start);
                line.eol = "\n";
                start = nl + 1;
                // Each line remembers its own break, so a file that mixes both kinds comes out
                // unchanged.
                if (line.text.endsWith('\r')) {
                    line.text.chop(1);
                    line.eol = "\r\n";
                }
            }
            lines.append(line);
        }
        QString group = QLatin1String("");
        for (const Line &line : std::as_const(lines)) {
            Parsed p = parseLine(line.text);
            if (p.kind == Kind::Group)
                group = p.name;
            p.group = group;
            parsed.append(p);
        }
    }

    QByteArray bytes() const
    {
        QByteArray out = bom ? utf8Bom : QByteArray();
        for (const Line &line : lines)
            out += line.text + line.eol;
        return out;
    }

    QByteArray lineBreak() const
    {
        for (const Line &line : lines) {
            if (!line.eol.isEmpty())
                return line.eol;
        }
        return "\n";
    }

    // The first match wins for reading and for writing, so a repeated key further down has no
    // effect. A group split over several sections is searched as one.
    qsizetype findEntry(const QString &group, const QString &key) const
    {
        for (qsizetype i = 0; i < parsed.size(); ++i) {
            const Parsed &p = parsed.at(i);
            if (p.kind == Kind::Entry && p.group == group && p.name == key)
                return i;
        }
        return -1;
    }

    // Where a new key of the group goes: after the last entry of the group's
    // first section, so that comments above the next group stay with it.
    // -1 when the file has no such group.
    qsizetype insertionPoint(const QString &group) const
    {
        // For the lines "[a]", "x = 1", "", "; note", "[b]" and group a, the point moves to 1 at
        // the header and to 2 at the entry, and is returned at "[b]". The new key thus lands
        // before the blank line.
        qsizetype point = -1;
        bool inSection = group.isEmpty(); // keys above the first group line
        for (qsizetype i = 0; i < parsed.size(); ++i) {
            const Parsed &p = parsed.at(i);
            if (p.kind == Kind::Group) {
                if (inSection && point >= 0)
                    return point;
                inSection = p.name == group;
                if (inSection)
                    point = i + 1;
            } else if (inSection && p.kind == Kind::Entry) {
                point = i + 1;
            }
        }
        return point;
    }

    void insertLine(qsizetype at, const QByteArray &text)
    {
        const QByteArray eol = lineBreak();
        // An unterminated last line gets a break first, or the new text would be joined to it.
        if (at > 0 && lines[at - 1].eol.isEmpty())
            lines[at - 1].eol = eol;
        lines.insert(at, Line{text, eol});
        // Keeps both lists the same length, so an index means the same line in each. The new line
        // is not parsed, so findEntry() does not find it.
        parsed.insert(at, Parsed());
    }
};

QByteArray entryLine(const QString &key, const QString &value)
{
    QByteArray line = escape(key, Part::Key).toUtf8() + " =";
    if (!value.isEmpty())
        line += ' ' + escape(value, Part::Value).toUtf8();
    return line;
}

// Keeps the key as it was written and the spacing after "=", so a hand-written
// "key=value" stays in that style.
QByteArray replacedValue(const QByteArray &text, const QString &value)
{
    // Called for entries only, so there is an "=", and it is the same one parseLine() split at.
    const qsizetype eq = text.indexOf('=');
    QByteArray line = text.left(eq + 1);
    // A blank on either side of "=" counts as spaced. "key=old" becomes "key=new", while "key =",
    // which entryLine() writes for an empty value, becomes "key = new".
    const bool spaced = (eq + 1 < text.size() && isBlank(text.at(eq + 1))) || (eq > 0 && isBlank(text.at(eq - 1)));
    if (!value.isEmpty())
        line += (spaced ? " " : "") + escape(value, Part::Value).toUtf8();
    return line;
}

Document load(const QString &path)
{
    QByteArray data;
    Handset::readWholeFile(path, data);
    return Document(data);
}

// No value means that the key is absent. A key stored with an empty value gives an empty string,
// so readEntry() returns that and not the default.
std::optional<QString> lookup(const QString &path, const QString &group, const QString &key)
{
    const Document doc = load(path);
    const qsizetype i = doc.findEntry(group, key);
    if (i < 0)
        return std::nullopt;
    return doc.parsed.at(i).value;
}

}

ZConfig::ZConfig(const QString &path, bool create)
    : m_path(path)
{
    // The constructor only stores the path and does not touch the disk, whatever create says.
    Q_UNUSED(create);
}

QString ZConfig::path() const
{
    return m_path;
}

QString ZConfig::readEntry(const QString &group, const QString &key, const QString &def) const
{
    return lookup(m_path, group, key).value_or(def);
}

// Accepts the words in any letter case, then decimal numbers: "On" and "2" are true, "0" is false,
// and "maybe" or an empty value gives the default.
bool ZConfig::readBoolEntry(const QString &group, const QString &key, bool def) const
{
    const std::optional<QString> stored = lookup(m_path, group, key);
    if (!stored)
        return def;
    const QString v = stored->trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("off"))
        return false;
    bool ok = false;
    const int n = v.toInt(&ok, 10);
    return ok ? n != 0 : def;
}

int ZConfig::readNumEntry(const QString &group, const QString &key, int def) const
{
    const std::optional<QString> stored = lookup(m_path, group, key);
    if (!stored)
        return def;
    // The whole text must be a decimal number that fits an int: "010" gives 10, while "12abc" and
    // "0x10" give the default.
    bool ok = false;
    const int n = stored->trimmed().toInt(&ok, 10);
    return ok ? n : def;
}

bool ZConfig::writeEntry(const QString &group, const QString &key, const QString &value)
{
    return writeText(group, key, value);
}

bool ZConfig::writeEntry(const QString &group, const QString &key, const QByteArray &value)
{
    return writeText(group, key, QString::fromUtf8(value));
}

// Needed for string literals: without this overload they would convert to bool before QString, and
// "off" would be stored as "true".
bool ZConfig::writeEntry(const QString &group, const QString &key, const char *value)
{
    return writeText(group, key, QString::fromUtf8(value));
}

bool ZConfig::writeEntry(const QString &group, const QString &key, bool value)
{
    return writeText(group, key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool ZConfig::writeEntry(const QString &group, const QString &key, int value)
{
    return writeText(group, key, QString::number(value));
}

// Lists groups in order of first appearance, those without entries included. Keys above the first
// header add a group with an empty name.
QStringList ZConfig::groupList() const
{
    const Document doc = load(m_path);
    QStringList groups;
    for (const Parsed &p : doc.parsed) {
        if ((p.kind == Kind::Group || p.kind == Kind::Entry) && !groups.contains(p.group))
            groups.append(p.group);
    }
    return groups;
}

QStringList ZConfig::keyList(const QString &group) const
{
    const Document doc = load(m_path);
    QStringList keys;
    for (const Parsed &p : doc.parsed) {
        if (p.kind == Kind::Entry && p.group == group && !keys.contains(p.name))
            keys.append(p.name);
    }
    return keys;
}

// Tries four places in turn: the existing line, the end of the group's first section, the top of
// the file for keys without a group, and a new section at the end.
bool ZConfig::writeText(const QString &group, const QString &key, const QString &value)
{
    QByteArray old;
    const Handset::ReadResult read = Handset::readWholeFile(m_path, old);
    // Rewriting a file we could not read would throw its other keys away.
    if (read == Handset::ReadResult::Failed)
        return false;

    Document doc(old);
    const qsizetype existing = doc.findEntry(group, key);
    if (existing >= 0) {
        doc.lines[existing].text = replacedValue(doc.lines[existing].text, value);
    } else if (const qsizetype at = doc.insertionPoint(group); at >= 0) {
        doc.insertLine(at, entryLine(key, value));
    } else if (group.isEmpty()) {
        doc.insertLine(0, entryLine(key, value));
    } else {
        // With three lines ending in an entry, the blank line goes to index 3, the header to 4 and
        // the entry to 5. In an empty file the header goes to 0 and the entry to 1.
        qsizetype end = doc.lines.size();
        if (end > 0 && doc.parsed.at(end - 1).kind != Kind::Blank)
            doc.insertLine(end++, QByteArray());
        doc.insertLine(end++, '[' + escape(group, Part::Group).toUtf8() + ']');
        doc.insertLine(end, entryLine(key, value));
    }

    const QByteArray data = doc.bytes();
    // Storing the value already there leaves the file untouched and counts as success.
    if (read == Handset::ReadResult::Read && data == old)
        return true;
    return Handset::replaceFileAtomically(m_path, data);
}
