/*
 * Maps file name bytes to UTF-16 strings and back, so that a name that isn't UTF-8 survives the
 * round trip. Decoding looks for a whole valid sequence at each position and, where there is none,
 * keeps that single byte as a lone low surrogate. Encoding puts such a unit back as its byte and
 * writes everything else as UTF-8. The stray range is tested in one place that both the encoder
 * and the display helpers use, so changing it changes them together. The display form is one way:
 * once something was escaped, it no longer encodes to the entry's name.
 */
#include "filenamebytes.h"

namespace Handset {

namespace {

// Byte 0xE9 is stored as U+DCE9; subtracting the base gives 0xE9 again.
constexpr char16_t StrayBase = 0xDC00;

bool isStray(char16_t unit)
{
    // Starts at 0xDC80 because a byte below 0x80 is a valid sequence by itself and so is never
    // stray.
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

bool needsEscape(char16_t unit)
{
    return isStray(unit) || unit < 0x20 || unit == 0x7F;
}

// The length of the valid UTF-8 sequence at bytes[i], or 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF
// or cut off).
int validSequence(const uchar *bytes, qsizetype size, qsizetype i, char32_t *code)
{
    const uchar lead = bytes[i];
    int length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        // Continuation bytes, 0xC0 and 0xC1 (which could only begin overlong forms) and 0xF5
        // upwards can't lead.
        return 0;
    }
    // Must come before the loop, which reads up to length - 1 bytes ahead.
    if (i + length > size)
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar next = bytes[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // E0 80 AF passes the bit tests but gives 0x2F, below the minimum 0x800. Accepted, it would
    // decode to "/" and encode back as one byte instead of three.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

}

QString decodeFileName(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    QString name;
    // Enough for any name: a byte gives at most one code unit, and four bytes give two.
    name.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t code = 0;
        const int length = validSequence(data, size, i, &code);
        if (length == 0) {
            name.append(QChar(char16_t(StrayBase + data[i])));
            // Only one byte is given up, so what follows gets its own try: E9 41 becomes U+DCE9
            // and then "A".
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            name.append(QChar(QChar::highSurrogate(code)));
            name.append(QChar(QChar::lowSurrogate(code)));
        } else {
            name.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return name;
}

QByteArray encodeFileName(const QString &name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = name.at(i).unicode();
        char32_t code = unit;
        // Both halves are taken at once, since a low half can lie in the stray range: U+1F4C4 is
        // D83D DCC4, and its second unit alone would be written as byte 0xC4.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            code = QChar::surrogateToUcs4(unit, name.at(i + 1).unicode());
            ++i;
        } else if (isStray(unit)) {
            bytes.append(char(unit - StrayBase));
            continue;
        } else if (QChar::isSurrogate(unit)) {
            // Not from decodeFileName(); as toUtf8() writes it.
            code = QChar::ReplacementCharacter;
        }
        if (code < 0x80) {
            bytes.append(char(code));
        } else if (code < 0x800) {
            // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            bytes.append(char(0xC0 | (code >> 6)));
            bytes.append(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            bytes.append(char(0xE0 | (code >> 12)));
            bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
            bytes.append(char(0x80 | (code & 0x3F)));
        } else {
            bytes.append(char(0xF0 | (code >> 18)));
            bytes.append(char(0x80 | ((code >> 12) & 0x3F)));
            bytes.append(char(0x80 | ((code >> 6) & 0x3F)));
            bytes.append(char(0x80 | (code & 0x3F)));
        }
    }
    return bytes;
}

bool hasStrayBytes(const QString &name)
{
    for (const QChar c : name) {
        if (isStray(c.unicode()))
            return true;
    }
    return false;
}

bool showsAsItIs(QStringView name)
{
    for (const QChar c : name) {
        if (needsEscape(c.unicode()))
            return false;
    }
    return true;
}

QString readableFileName(const QString &name)
{
    qsizetype i = 0;
    while (i < name.size() && !needsEscape(name.at(i).unicode()))
        ++i;
    if (i == name.size())
        return name;
    QString shown = name.left(i);
    for (; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        const bool stray = isStray(unit);
        if (needsEscape(unit)) {
            const uint byte = stray ? uint(unit - StrayBase) : uint(unit);
            shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            shown += name.at(i);
        }
    }
    return shown;
}

}
