/*
 * Makes text fit on one line of a settings file and turns it back. Escaping walks the string once
 * and the first test that fits a character decides its form, so the order of the tests matters.
 * Unescaping goes left to right and consumes each escape whole, so the second half of a doubled
 * backslash never starts another one. A form added to one side needs its case in the other.
 */
#include "iniescape.h"

namespace IniEscape {

namespace {

// The width is fixed because unescape() reads exactly two digits after "x" and four after "u": a
// hex digit that follows in the text stays out of the escape.
void appendHex(QString &out, char escape, uint code, int digits)
{
    out += QLatin1Char('\\');
    out += QLatin1Char(escape);
    out += QString::number(code, 16).rightJustified(digits, QLatin1Char('0'));
}

// The value of exactly `digits` hex digits at `from`, or -1 when they are not there.
int hexValue(const QString &s, qsizetype from, int digits)
{
    if (from + digits > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        const ushort c = s.at(from + i).unicode();
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

}

QString escape(const QString &s, Part part)
{
    // Blanks outside first..last get escaped: " a b " gives 1 and 3, hence "\sa b\s". In a text of
    // blanks only, first reaches the end and each one is escaped. For a group the range stays the
    // whole text.
    qsizetype first = 0;
    qsizetype last = s.size() - 1;
    if (part != Part::Group) {
        while (first < s.size() && s.at(first) == QLatin1Char(' '))
            ++first;
        while (last >= first && s.at(last) == QLatin1Char(' '))
            --last;
    }
    QString out;
    out.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7f)
            appendHex(out, 'x', u, 2);
        else if (c == QLatin1Char(' ') && (i < first || i > last))
            out += QLatin1String("\\s");
        else if (part == Part::Group && c == QLatin1Char(']'))
            appendHex(out, 'x', u, 2); // a "]" inside would end the name early
        else if (part == Part::Key && (c == QLatin1Char('=')
                 || (i == 0 && (c == QLatin1Char(';') || c == QLatin1Char('#') || c == QLatin1Char('[')))))
            appendHex(out, 'x', u, 2);
        else if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            // The low half is copied and skipped here, or the next round would escape it as a lone
            // one.
            out += c;
            out += s.at(++i);
        } else if (c.isSurrogate() || u == 0xfeff) {
            // UTF-8 cannot carry a lone half of a pair, and a leading U+FEFF
            // would be taken for a byte order mark.
            appendHex(out, 'u', u, 4);
        }
        else
            out += c;
    }
    return out;
}

QString unescape(const QString &s)
{
    if (!s.contains(QLatin1Char('\\')))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c != QLatin1Char('\\') || i + 1 == s.size()) {
            out += c;
            continue;
        }
        const QChar n = s.at(i + 1);
        // Stays -1 for no escape; 0 is a real result, as "\x00" gives a NUL character.
        int code = -1;
        int length = 2;
        switch (n.unicode()) {
        case '\\': code = '\\'; break;
        case 'n': code = '\n'; break;
        case 'r': code = '\r'; break;
        case 't': code = '\t'; break;
        case 's': code = ' '; break;
        case 'x': code = hexValue(s, i + 2, 2); length = 4; break;
        case 'u': code = hexValue(s, i + 2, 4); length = 6; break;
        default: break;
        }
        if (code < 0) {
            // Only the backslash is used up: in "\q" the "q" is copied by the next round.
            out += c; // not an escape: the backslash stands for itself
            continue;
        }
        out += QChar(ushort(code));
        // The loop's own step adds the last one: "\x5d" has length 4, so i moves 3 here and 1
        // there.
        i += length - 1;
    }
    return out;
}

}
