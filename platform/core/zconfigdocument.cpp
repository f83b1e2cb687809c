#include "zconfigdocument.h"

#include "iniescape.h"

#include <QByteArrayView>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using IniEscape::Part;
using IniEscape::escape;
using IniEscape::unescape;

const QByteArrayView utf8Bom("\xEF\xBB\xBF");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The part of text between begin and end without the blanks at either end.
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

Span trimBlanks(QByteArrayView text, Span s)
{
    while (s.begin < s.end && isBlank(text.at(s.begin)))
        ++s.begin;
    while (s.end > s.begin && isBlank(text.at(s.end - 1)))
        --s.end;
    return s;
}

// A value or name as stored: always non-null, so that an empty stored text is
// told apart from the null default. QString::fromUtf8 would drop a leading
// U+FEFF as a byte order mark; here only the file's first one is that.
QString decode(QByteArrayView raw)
{
    qsizetype marks = 0;
    while (raw.startsWith(utf8Bom)) {
        raw = raw.sliced(utf8Bom.size());
        ++marks;
    }
    QString s = QString::fromUtf8(raw);
    if (marks > 0)
        s.prepend(QString(marks, QChar(0xFEFF)));
    s = unescape(s);
    if (s.isNull())
        s = QLatin1String("");
    return s;
}

// Where the name of a group line "[name]" ends: the first "]" followed by
// nothing but blanks or a comment ("[CONFIG] ; settings"); -1 when the line
// is no group line. Names are written with every "]" escaped, and older lines
// like "[a]b]" still read as "a]b".
qsizetype groupLineEnd(QByteArrayView t)
{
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
    : m_data(std::move(data))
{
    m_groupNames.append(QLatin1String(""));
    m_groupIds.insert(m_groupNames.first(), 0);

    const char *base = m_data.constData();
    const qsizetype size = m_data.size();
    qsizetype start = 0;
    if (QByteArrayView(m_data).startsWith(utf8Bom)) {
        m_bom = true;
        start = utf8Bom.size();
    }
    qsizetype lines = 1;
    for (const char *at = base; size > 0 && (at = static_cast<const char *>(std::memchr(at, '\n', size_t(base + size - at))));
         ++at)
        ++lines;
    m_lines.reserve(lines);
    m_entries = QList<QList<qsizetype>>(1);
    m_entriesValid = true;
    int group = 0;
    qsizetype number = 0;
    while (start < size) {
        const auto *nl = static_cast<const char *>(std::memchr(base + start, '\n', size_t(size - start)));
        qsizetype end = size;
        qsizetype next = size;
        Line line;
        if (nl) {
            end = nl - base;
            next = end + 1;
            line.eol = Eol::Lf;
            if (end > start && base[end - 1] == '\r') {
                --end;
                line.eol = Eol::CrLf;
            }
        }
        // Unchanged lines point into m_data, which is never changed.
        line.text = QByteArray::fromRawData(base + start, end - start);
        ++number;
        if (const std::optional<SkipReason> reason = classify(line, group))
            skip(number, *reason);
        else if (line.kind == Kind::Entry)
            m_entries[line.group].append(m_lines.size());
        m_lines.append(std::move(line));
        start = next;
    }
}

// What the line means, given the group of the lines above it, which a group
// line or a "[" line that names no group changes. A line that begins with "["
// but is no group line ("[B] notes") is read as Python's configparser reads
// it, as the group up to its last "]", so that keys below it never fall into
// the group above; with no "]" after a name, the keys below belong to none.
std::optional<ZConfigDocument::SkipReason> ZConfigDocument::classify(Line &line, int &group)
{
    const QByteArrayView text(line.text);
    const Span t = trimBlanks(text, {0, text.size()});
    const QByteArrayView trimmed = text.sliced(t.begin, t.end - t.begin);
    line.group = group;
    if (trimmed.isEmpty()) {
        line.kind = Kind::Blank;
        return std::nullopt;
    }
    if (trimmed.at(0) == ';' || trimmed.at(0) == '#') {
        line.kind = Kind::Comment;
        return std::nullopt;
    }
    if (trimmed.at(0) == '[') {
        qsizetype close = groupLineEnd(trimmed);
        if (close < 0 && trimmed.lastIndexOf(']') >= 2)
            close = trimmed.lastIndexOf(']');
        if (close < 0) {
            line.kind = Kind::Other;
            group = line.group = NoGroup;
            return SkipReason::NoGroupName;
        }
        line.kind = Kind::Group;
        group = line.group = groupId(decode(trimmed.sliced(1, close - 1)));
        return std::nullopt;
    }
    const qsizetype eq = trimmed.indexOf('=');
    if (eq < 0) {
        line.kind = Kind::Other;
        return SkipReason::Unreadable;
    }
    line.kind = Kind::Entry;
    const Span value = trimBlanks(text, {t.begin + eq + 1, t.end});
    line.valueBegin = value.begin;
    line.valueEnd = value.end;
    if (group == NoGroup)
        return SkipReason::InNoGroup;
    const Span key = trimBlanks(text, {t.begin, t.begin + eq});
    line.keyBegin = key.begin;
    line.keyEnd = key.end;
    line.plainKey = std::all_of(text.begin() + key.begin, text.begin() + key.end,
                                [](char c) { return uchar(c) < 0x80 && c != '\\'; });
    return std::nullopt;
}

QString ZConfigDocument::keyOf(const Line &line)
{
    return decode(QByteArrayView(line.text).sliced(line.keyBegin, line.keyEnd - line.keyBegin));
}

bool ZConfigDocument::hasKey(const Line &line, const QString &key)
{
    const QByteArrayView raw = QByteArrayView(line.text).sliced(line.keyBegin, line.keyEnd - line.keyBegin);
    if (line.plainKey)
        return QLatin1StringView(raw) == key;
    return decode(raw) == key;
}

void ZConfigDocument::skip(qsizetype number, SkipReason reason)
{
    if (m_skipped.count++ == 0) {
        m_skipped.firstLine = number;
        m_skipped.firstReason = reason;
    }
}

ZConfigDocument::Skipped ZConfigDocument::skipped() const
{
    return m_skipped;
}

int ZConfigDocument::groupId(const QString &name)
{
    const auto found = m_groupIds.constFind(name);
    if (found != m_groupIds.cend())
        return found.value();
    const int id = int(m_groupNames.size());
    m_groupNames.append(name);
    m_groupIds.insert(name, id);
    if (m_entriesValid)
        m_entries.append(QList<qsizetype>());
    return id;
}

int ZConfigDocument::findGroup(const QString &name) const
{
    return m_groupIds.value(name, NoGroup);
}

const QList<qsizetype> &ZConfigDocument::entriesOf(int group) const
{
    Q_ASSERT(group >= 0 && group < m_groupNames.size());
    if (!m_entriesValid) {
        m_entries = QList<QList<qsizetype>>(m_groupNames.size());
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const Line &line = m_lines.at(i);
            if (line.kind == Kind::Entry && line.group != NoGroup)
                m_entries[line.group].append(i);
        }
        m_entriesValid = true;
    }
    return m_entries.at(group);
}

std::optional<QString> ZConfigDocument::value(const QString &group, const QString &key) const
{
    const int g = findGroup(group);
    const qsizetype i = g == NoGroup ? -1 : findEntry(g, key);
    if (i < 0)
        return std::nullopt;
    const Line &line = m_lines.at(i);
    return decode(QByteArrayView(line.text).sliced(line.valueBegin, line.valueEnd - line.valueBegin));
}

QStringList ZConfigDocument::groups() const
{
    QStringList groups;
    QList<bool> seen(m_groupNames.size(), false);
    for (const Line &line : m_lines) {
        if ((line.kind == Kind::Group || line.kind == Kind::Entry) && line.group != NoGroup && !seen.at(line.group)) {
            seen[line.group] = true;
            groups.append(m_groupNames.at(line.group));
        }
    }
    return groups;
}

QStringList ZConfigDocument::keys(const QString &group) const
{
    const int g = findGroup(group);
    if (g == NoGroup)
        return {};
    const QList<qsizetype> &entries = entriesOf(g);
    QStringList keys;
    keys.reserve(entries.size());
    QSet<QString> seen;
    seen.reserve(entries.size());
    for (const qsizetype i : entries) {
        const QString name = keyOf(m_lines.at(i));
        const qsizetype before = seen.size();
        seen.insert(name);
        if (seen.size() != before)
            keys.append(name);
    }
    return keys;
}

void ZConfigDocument::setValue(const QString &group, const QString &key, const QString &value)
{
    int g = findGroup(group);
    if (const qsizetype existing = g == NoGroup ? -1 : findEntry(g, key); existing >= 0) {
        Line &line = m_lines[existing];
        line.text = replacedValue(line.text, value);
        int same = line.group;
        classify(line, same);
        return;
    }
    qsizetype at = g == NoGroup ? -1 : insertionPoint(g);
    if (at < 0 && group.isEmpty())
        at = 0;
    if (at < 0) {
        at = m_lines.size();
        if (at > 0 && m_lines.at(at - 1).kind != Kind::Blank)
            insertLine(at++, QByteArray(), g);
        insertLine(at++, '[' + escape(group, Part::Group).toUtf8() + ']', g);
    }
    insertLine(at, entryLine(key, value), g);
}

QByteArray ZConfigDocument::bytes() const
{
    QByteArray out;
    out.reserve(m_data.size() + 256);
    if (m_bom)
        out += utf8Bom;
    for (const Line &line : m_lines) {
        out += line.text;
        if (line.eol == Eol::Lf)
            out += '\n';
        else if (line.eol == Eol::CrLf)
            out += "\r\n";
    }
    return out;
}

ZConfigDocument::Eol ZConfigDocument::lineBreak() const
{
    for (const Line &line : m_lines) {
        if (line.eol != Eol::None)
            return line.eol;
    }
    return Eol::Lf;
}

qsizetype ZConfigDocument::findEntry(int group, const QString &key) const
{
    for (const qsizetype i : entriesOf(group)) {
        if (hasKey(m_lines.at(i), key))
            return i;
    }
    return -1;
}

// Where a new key of the group goes: after the last entry of the group's
// first section, so that comments above the next group stay with it.
// -1 when the file has no such section.
qsizetype ZConfigDocument::insertionPoint(int group) const
{
    qsizetype point = -1;
    bool inSection = group == 0; // keys above the first group line
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        const bool startsSection = line.kind == Kind::Group || (line.kind == Kind::Other && line.group == NoGroup);
        if (startsSection) {
            if (inSection && point >= 0)
                return point;
            inSection = line.kind == Kind::Group && line.group == group;
            if (inSection)
                point = i + 1;
        } else if (inSection && line.kind == Kind::Entry) {
            point = i + 1;
        }
    }
    return point;
}

// The new line is read as a parse of the new bytes would read it, with the
// group of the lines above it.
void ZConfigDocument::insertLine(qsizetype at, const QByteArray &text, int &group)
{
    const Eol eol = lineBreak();
    if (at > 0 && m_lines.at(at - 1).eol == Eol::None) {
        // A carriage return that ends the last line is part of its text; a
        // bare "\n" after it would make it a CRLF and take it away.
        Line &last = m_lines[at - 1];
        last.eol = last.text.endsWith('\r') ? Eol::CrLf : eol;
    }
    Line line;
    line.text = text;
    line.eol = eol;
    classify(line, group);
    m_lines.insert(at, std::move(line));
    m_entriesValid = false;
}
