#include "zconfigdocument.h"

#include "iniescape.h"

#include <utility>

namespace {

using IniEscape::Part;
using IniEscape::escape;
using IniEscape::unescape;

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

// Where the name of a group line "[name]" ends: the first "]" followed by
// nothing but blanks or a comment ("[CONFIG] ; settings"); -1 when the line
// is no group line. Names are written with every "]" escaped, and older lines
// like "[a]b]" still read as "a]b".
qsizetype groupLineEnd(const QByteArray &t)
{
    if (!t.startsWith('['))
        return -1;
    for (qsizetype close = t.indexOf(']', 1); close > 0; close = t.indexOf(']', close + 1)) {
        qsizetype next = close + 1;
        while (next < t.size() && isBlank(t.at(next)))
            ++next;
        if (next == t.size() || t.at(next) == ';' || t.at(next) == '#')
            return close;
    }
    return -1;
}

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
    const qsizetype eq = text.indexOf('=');
    QByteArray line = text.left(eq + 1);
    const bool spaced = (eq + 1 < text.size() && isBlank(text.at(eq + 1))) || (eq > 0 && isBlank(text.at(eq - 1)));
    if (!value.isEmpty())
        line += (spaced ? " " : "") + escape(value, Part::Value).toUtf8();
    return line;
}

}

ZConfigDocument::ZConfigDocument(QByteArray data)
{
    if (data.startsWith(utf8Bom)) {
        m_bom = true;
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
            if (line.text.endsWith('\r')) {
                line.text.chop(1);
                line.eol = "\r\n";
            }
        }
        m_lines.append(line);
    }
    reparse();
}

void ZConfigDocument::reparse()
{
    m_parsed.clear();
    m_parsed.reserve(m_lines.size());
    QString group = QLatin1String("");
    for (const Line &line : std::as_const(m_lines)) {
        Parsed p = parseLine(line.text);
        if (p.kind == Kind::Group)
            group = p.name;
        p.group = group;
        m_parsed.append(p);
    }
}

ZConfigDocument::Parsed ZConfigDocument::parseLine(const QByteArray &text)
{
    Parsed p;
    const QByteArray t = trimBlanks(text);
    if (t.isEmpty()) {
        p.kind = Kind::Blank;
    } else if (t.at(0) == ';' || t.at(0) == '#') {
        p.kind = Kind::Comment;
    } else if (const qsizetype close = groupLineEnd(t); close > 0) {
        p.kind = Kind::Group;
        p.name = decode(t.mid(1, close - 1));
    } else if (const qsizetype eq = t.indexOf('='); eq >= 0) {
        p.kind = Kind::Entry;
        p.name = decode(trimBlanks(t.left(eq)));
        p.value = decode(trimBlanks(t.mid(eq + 1)));
    }
    return p;
}

std::optional<QString> ZConfigDocument::value(const QString &group, const QString &key) const
{
    const qsizetype i = findEntry(group, key);
    if (i < 0)
        return std::nullopt;
    return m_parsed.at(i).value;
}

QStringList ZConfigDocument::groups() const
{
    QStringList groups;
    for (const Parsed &p : m_parsed) {
        if ((p.kind == Kind::Group || p.kind == Kind::Entry) && !groups.contains(p.group))
            groups.append(p.group);
    }
    return groups;
}

QStringList ZConfigDocument::keys(const QString &group) const
{
    QStringList keys;
    for (const Parsed &p : m_parsed) {
        if (p.kind == Kind::Entry && p.group == group && !keys.contains(p.name))
            keys.append(p.name);
    }
    return keys;
}

void ZConfigDocument::setValue(const QString &group, const QString &key, const QString &value)
{
    const qsizetype existing = findEntry(group, key);
    if (existing >= 0) {
        m_lines[existing].text = replacedValue(m_lines[existing].text, value);
    } else if (const qsizetype at = insertionPoint(group); at >= 0) {
        insertLine(at, entryLine(key, value));
    } else if (group.isEmpty()) {
        insertLine(0, entryLine(key, value));
    } else {
        qsizetype end = m_lines.size();
        if (end > 0 && m_parsed.at(end - 1).kind != Kind::Blank)
            insertLine(end++, QByteArray());
        insertLine(end++, '[' + escape(group, Part::Group).toUtf8() + ']');
        insertLine(end, entryLine(key, value));
    }
    reparse();
}

QByteArray ZConfigDocument::bytes() const
{
    QByteArray out = m_bom ? utf8Bom : QByteArray();
    for (const Line &line : m_lines)
        out += line.text + line.eol;
    return out;
}

QByteArray ZConfigDocument::lineBreak() const
{
    for (const Line &line : m_lines) {
        if (!line.eol.isEmpty())
            return line.eol;
    }
    return "\n";
}

qsizetype ZConfigDocument::findEntry(const QString &group, const QString &key) const
{
    for (qsizetype i = 0; i < m_parsed.size(); ++i) {
        const Parsed &p = m_parsed.at(i);
        if (p.kind == Kind::Entry && p.group == group && p.name == key)
            return i;
    }
    return -1;
}

// Where a new key of the group goes: after the last entry of the group's
// first section, so that comments above the next group stay with it.
// -1 when the file has no such group.
qsizetype ZConfigDocument::insertionPoint(const QString &group) const
{
    qsizetype point = -1;
    bool inSection = group.isEmpty(); // keys above the first group line
    for (qsizetype i = 0; i < m_parsed.size(); ++i) {
        const Parsed &p = m_parsed.at(i);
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

void ZConfigDocument::insertLine(qsizetype at, const QByteArray &text)
{
    const QByteArray eol = lineBreak();
    if (at > 0 && m_lines[at - 1].eol.isEmpty()) {
        // A carriage return that ends the last line is part of its text; a
        // bare "\n" after it would make it a CRLF and take it away.
        Line &last = m_lines[at - 1];
        last.eol = last.text.endsWith('\r') ? QByteArray("\r\n") : eol;
    }
    m_lines.insert(at, Line{text, eol});
    m_parsed.insert(at, Parsed()); // until the write's reparse
}
