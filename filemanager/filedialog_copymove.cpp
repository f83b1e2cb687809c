// Copy and move: marking the source, pasting it into the folder shown, and the
// two readers of the list (current row, checked rows) that delete and rename use too.
#include "filedialog.h"

#include "filenamebytes.h"
#include "operationdialogs.h"
#include "shellcommands.h"
#include "zlistbox.h"
#include "zlistboxitem.h"

#include <cstdio>

QString fileDialog::currentName() const
{
    const int row = fileList->currentItem();
    if (row < 0)
        return QString();
    return rowName(row);
}

QStringList fileDialog::collectCheckedNames()
{
    QStringList names;
    if (menuMode != ModeMultiSelect)
        return names;
    const QList<ZListBoxItem *> *checked = fileList->itemsChecked();
    if (!checked || checked->isEmpty())
        return names;
    std::printf("get item list:\n");
    for (const ZListBoxItem *item : *checked) {
        const QString name = rowName(fileList->index(item));
        if (name.isNull())
            continue;
        names.append(name);
        std::printf("%s\n", Handset::encodeFileName(name).constData());
    }
    std::printf("================\n");
    std::fflush(stdout);
    return names;
}

void fileDialog::copy()
{
    const QString name = currentName();
    if (name.isEmpty() || name == QLatin1String("..")) {
        sourcePath = QStringLiteral("");
        return;
    }
    sourcePath = fullPath(currentDir, name);
    listDir(currentDir, ModeCopyTarget);
}

void fileDialog::move()
{
    const QString name = currentName();
    if (name.isEmpty() || name == QLatin1String("..")) {
        sourcePath = QStringLiteral("");
        return;
    }
    sourcePath = fullPath(currentDir, name);
    listDir(currentDir, ModeMoveTarget);
}

void fileDialog::multi_copy()
{
    sourcePath = currentDir;
    checkedNames = collectCheckedNames();
    listDir(currentDir, ModeCopyTarget);
}

void fileDialog::multi_move()
{
    sourcePath = currentDir;
    checkedNames = collectCheckedNames();
    listDir(currentDir, ModeMoveTarget);
}

void fileDialog::copy_to()
{
    paste(false);
}

void fileDialog::move_to()
{
    paste(true);
}

void fileDialog::paste(bool moving)
{
    // A declined confirmation drops the source; the checked names alone must
    // never be joined to an empty folder, which would name entries of "/".
    if (sourcePath.isEmpty())
        return;
    if (!folderUsable())
        return;

    const QString title = text(moving ? "FT_MOVE" : "FT_COPY");
    const QString arrow = Handset::readableFileName(sourcePath) + QLatin1String(" -> ")
        + Handset::readableFileName(currentDir) + QLatin1String(" ?");

    if (multiSource) {
        if (checkedNames.isEmpty()) {
            listDir(currentDir, ModeBrowse);
            return;
        }
        if (!OperationDialogs::confirm(title, text(moving ? "FT_CONFIRM_MOVE_MULTI" : "FT_CONFIRM_COPY_MULTI") + arrow)) {
            sourcePath = QStringLiteral("");
            return;
        }
        const QString head = text(moving ? "FT_MOVING" : "FT_COPYING");
        const QString folder = sourcePath;
        const QStringList names = checkedNames;
        for (const QString &name : names) {
            if (name.isEmpty() || name == QLatin1String(".."))
                continue;
            const QString source = ShellCommands::joinInFolder(folder, name);
            const QByteArray command = moving ? ShellCommands::moveCommand(source, currentDir)
                                              : ShellCommands::copyCommand(source, currentDir);
            const QString shown = Handset::readableFileName(name);
            OperationDialogs::runCommand(shown, head + shown, command);
        }
    } else {
        if (!OperationDialogs::confirm(title, text(moving ? "FT_CONFIRM_MOVE" : "FT_CONFIRM_COPY") + arrow)) {
            sourcePath = QStringLiteral("");
            return;
        }
        const QByteArray command = moving ? ShellCommands::moveCommand(sourcePath, currentDir)
                                          : ShellCommands::copyCommand(sourcePath, currentDir);
        OperationDialogs::runCommand(QStringLiteral(""), text("FT_PLEASEWAIT"), command);
    }

    listDir(currentDir, ModeBrowse);
    sourcePath = QStringLiteral("");
}

void fileDialog::cancel()
{
    sourcePath = QStringLiteral("");
    listDir(currentDir, ModeBrowse);
}
