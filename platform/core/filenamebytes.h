#pragma once

#include <QByteArray>
#include <QString>

namespace Handset {

// File names are bytes; a name written by a camera or an old card need not be
// UTF-8. These map names to strings and back without loss: valid UTF-8 decodes
// as usual, and each byte that is no part of a valid sequence becomes the lone
// code unit U+DC80..U+DCFF, which no valid UTF-8 ever decodes to. So every
// entry on disk has a string, and the string gives back exactly its bytes.
//
// A string from decodeFileName() must reach the file system, the shell or a
// URL only through encodeFileName(), never through toUtf8() or QFile, which
// would turn the stray bytes into other ones.
QString decodeFileName(const QByteArray &bytes);
QByteArray encodeFileName(const QString &name);

// Whether the name holds a stray byte (a string from decodeFileName() that
// toUtf8() would not give back).
bool hasStrayBytes(const QString &name);

// The name as the user reads it: a stray byte and a control character (a
// newline, a tab) show as an escape such as "\xE9" or "\x0A"; everything else
// shows as it is. Used wherever a name or path is shown, never to name an
// entry.
QString readableFileName(const QString &name);
// Whether readableFileName() gives the name back as it is.
bool showsAsItIs(QStringView name);

}
