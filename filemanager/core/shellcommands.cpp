#include "shellcommands.h"

#include "filenamebytes.h"
#include "shellquote.h"

namespace ShellCommands {

QByteArray pathArgument(const QString &path)
{
    return pathArgument(Handset::encodeFileName(path));
}

QByteArray pathArgument(const QByteArray &path)
{
    QByteArray bytes = path;
    if (!bytes.startsWith('/'))
        bytes.prepend("./");
    return Handset::shellQuote(bytes);
}

namespace {

template<typename Text>
Text joined(const Text &folder, const Text &name, AtRoot atRoot)
{
    const Text slash(1, '/');
    if (atRoot == AtRoot::OneSlash && folder == slash)
        return slash + name;
    return folder + slash + name;
}

}

bool isEntryName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String("..");
}

QString joinInFolder(const QString &folder, const QString &name, AtRoot atRoot)
{
    return joined(folder, name, atRoot);
}

QByteArray joinBytesInFolder(const QByteArray &folder, const QByteArray &name, AtRoot atRoot)
{
    return joined(folder, name, atRoot);
}

QByteArray copyCommand(const QString &source, const QString &destinationFolder)
{
    return copyBytesCommand(Handset::encodeFileName(source), Handset::encodeFileName(destinationFolder));
}

QByteArray copyBytesCommand(const QByteArray &source, const QByteArray &destinationFolder)
{
    return "cp -a --remove-destination " + pathArgument(source) + ' ' + pathArgument(destinationFolder + '/');
}

QByteArray moveCommand(const QString &source, const QString &destinationFolder)
{
    return moveBytesCommand(Handset::encodeFileName(source), Handset::encodeFileName(destinationFolder));
}

QByteArray moveBytesCommand(const QByteArray &source, const QByteArray &destinationFolder)
{
    return "mv " + pathArgument(source) + ' ' + pathArgument(destinationFolder + '/');
}

QByteArray removeCommand(const QString &path)
{
    return removeBytesCommand(Handset::encodeFileName(path));
}

QByteArray removeBytesCommand(const QByteArray &path)
{
    return "rm -rf " + pathArgument(path);
}

QByteArray removeLinkCommand(const QByteArray &path)
{
    return "rm -f " + pathArgument(path);
}

QByteArray renameCommand(const QString &oldPath, const QString &newPath)
{
    return "mv " + pathArgument(oldPath) + ' ' + pathArgument(newPath);
}

}
