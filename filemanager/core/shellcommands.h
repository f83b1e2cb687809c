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

// What a copy keeps beside the contents. A FAT card holds no owners, modes
// or links: cp -a fails on it for each file, so there only times are kept.
enum class Keep { Everything, ContentsAndTimes };
// cp -a -T SOURCE TARGET (cp -R -P --preserve=timestamps -T on a FAT card):
// the copy is made as TARGET, a name nothing has yet.
QByteArray copyAsCommand(const QByteArray &source, const QByteArray &target, Keep keep);
// mv -T SOURCE TARGET: one rename, which replaces a file or link at TARGET as
// itself, never writing into what a link points to.
QByteArray moveAsCommand(const QByteArray &source, const QByteArray &target);
// rm -rf PATH
QByteArray removeCommand(const QString &path);
QByteArray removeBytesCommand(const QByteArray &path);
// mv OLD NEW
QByteArray renameCommand(const QString &oldPath, const QString &newPath);

}
