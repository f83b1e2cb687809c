#include "shellcommands.h"

#include "shellquote.h"

namespace ShellCommands {

QByteArray pathArgument(const QString &path)
{
    return pathArgument(path.toUtf8());
}

QByteArray pathArgument(const QByteArray &path)
{
    QByteArray bytes = path;
    if (!bytes.startsWith('/'))
        bytes.prepend("./");
    return Handset::shellQuote(bytes);
}

QString joinInFolder(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

QByteArray copyCommand(const QString &source, const QString &destinationFolder)
{
    return copyBytesCommand(source.toUtf8(), destinationFolder.toUtf8());
}

QByteArray copyBytesCommand(const QByteArray &source, const QByteArray &destinationFolder)
{
    return "cp -a --remove-destination " + pathArgument(source) + ' ' + pathArgument(destinationFolder + '/');
}

QByteArray moveCommand(const QString &source, const QString &destinationFolder)
{
    return moveBytesCommand(source.toUtf8(), destinationFolder.toUtf8());
}

QByteArray moveBytesCommand(const QByteArray &source, const QByteArray &destinationFolder)
{
    return "mv " + pathArgument(source) + ' ' + pathArgument(destinationFolder + '/');
}

QByteArray removeCommand(const QString &path)
{
    return removeBytesCommand(path.toUtf8());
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
