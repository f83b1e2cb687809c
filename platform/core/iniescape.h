#pragma once

#include <QString>

// The escapes of ZConfig's files, so that any text survives a line of the
// form "key = value" or "[group]" (see zconfig.h for the list).
namespace IniEscape {

enum class Part { Group, Key, Value };

// Escapes what the part cannot hold as it stands: backslashes, control
// characters, lone surrogates; in keys and values the blanks at either end;
// in keys "=" and a leading ";" "#" "[" that would change the line's meaning.
QString escape(const QString &text, Part part);

// The inverse of escape; a backslash that starts no escape stays as it is.
QString unescape(const QString &text);

}
