#pragma once

#include <QByteArray>
#include <QString>

// The shell commands of the file operations, built as whole byte strings of any
// length. Every path goes in as its exact bytes (Handset::encodeFileName: a
// name that is not UTF-8 keeps its own) through Handset::shellQuote, so the
// shell takes each byte literally.
namespace ShellCommands {

// A path as one shell argument: quoted, and never taken for an option. The
// window's paths are absolute; a relative one gets "./" in front so that a
// name beginning with "-" still reads as a name.
QByteArray pathArgument(const QString &path);

// Folder, "/" and name, without the root rule: at "/" this gives "//name".
QString joinInFolder(const QString &folder, const QString &name);

// cp -a SOURCE DESTINATION/
QByteArray copyCommand(const QString &source, const QString &destinationFolder);
// mv SOURCE DESTINATION/
QByteArray moveCommand(const QString &source, const QString &destinationFolder);
// rm -rf PATH
QByteArray removeCommand(const QString &path);
// mv OLD NEW
QByteArray renameCommand(const QString &oldPath, const QString &newPath);

}
