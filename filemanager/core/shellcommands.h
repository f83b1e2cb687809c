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
// The same for a path given as the bytes it has on disk.
QByteArray pathArgument(const QByteArray &path);

// Whether an operation may act on the name: a row was current (the name is
// not null or empty) and it is not "..", the first row, which can be checked
// like any other and would name the folder above.
bool isEntryName(const QString &name);

// How a name joins the root folder. The entry of the current row goes
// "/name"; the checked names and a row opened go "//name", as their commands
// and the paths handed on have always read.
enum class AtRoot { OneSlash, TwoSlashes };
// Folder, "/" and name, at "/" as atRoot says.
QString joinInFolder(const QString &folder, const QString &name, AtRoot atRoot);
// The same for a folder and a name given as the bytes they have on disk.
QByteArray joinBytesInFolder(const QByteArray &folder, const QByteArray &name, AtRoot atRoot);

// cp -a --remove-destination SOURCE DESTINATION/: every file that exists in
// the destination is removed before its copy is made, so a link or a second
// hard link there is replaced, never written through.
QByteArray copyCommand(const QString &source, const QString &destinationFolder);
// The same three for paths given as the bytes they have on disk.
QByteArray copyBytesCommand(const QByteArray &source, const QByteArray &destinationFolder);
// mv SOURCE DESTINATION/
QByteArray moveCommand(const QString &source, const QString &destinationFolder);
QByteArray moveBytesCommand(const QByteArray &source, const QByteArray &destinationFolder);
// rm -rf PATH
QByteArray removeCommand(const QString &path);
QByteArray removeBytesCommand(const QByteArray &path);
// rm -f PATH: removes a link (or file), never a folder.
QByteArray removeLinkCommand(const QByteArray &path);
// mv OLD NEW
QByteArray renameCommand(const QString &oldPath, const QString &newPath);

}
