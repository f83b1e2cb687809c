/*
 * Wraps bytes in single quotes; a quote inside closes the string, adds an escaped quote and
 * reopens it.
 */
#include "shellquote.h"

namespace Handset {

QByteArray shellQuote(const QByteArray &bytes)
{
    QByteArray quoted;
    quoted.reserve(bytes.size() + 2);
    quoted += '\'';
    for (char c : bytes) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

}
