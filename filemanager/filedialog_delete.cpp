// Delete: the entry of the current row, or the checked entries, removed with
// "rm -rf" behind one please-wait popup.
#include "filedialog.h"

#include "filenamebytes.h"
#include "operationdialogs.h"
#include "shellcommands.h"
#include "zlistbox.h"

void fileDialog::del()
{
    const QString name = currentName();
    if (!ShellCommands::isEntryName(name))
        return;

    sourcePath = fullPath(currentDir, name);
    if (OperationDialogs::confirm(text("FT_DELETE"), text("FT_CONFIRM_DELETE") + Handset::readableFileName(sourcePath) + QLatin1String(" ?"))) {
        const int row = fileList->currentItem();
        // Named, so that a stopped delete's log says what, not the shell line.
        runOperation(FileOperation(FileOperation::Kind::Delete, {sourcePath}), QStringLiteral(""),
                     {{Handset::readableFileName(sourcePath), text("FT_PLEASEWAIT")}});
        // The row that took the deleted one's place, or the entry itself when it stayed.
        keepPlace(QString(), row);
        listDir(currentDir, ModeBrowse);
    }
    sourcePath = QStringLiteral("");
}

void fileDialog::multi_del()
{
    checkedNames = collectCheckedNames();
    if (checkedNames.isEmpty()) {
        listDir(currentDir, ModeBrowse);
        return;
    }
    if (!OperationDialogs::confirm(text("FT_DELETE"), deleteQuestion(currentDir, checkedNames)))
        return;

    const int firstRow = firstCheckedRow();
    const QString folder = currentDir;
    const QString head = text("FT_DELETING");
    QStringList paths;
    QList<FileOperation::Shown> shown;
    for (const QString &name : checkedNames) {
        // The ".." row can be checked like any other; it must never reach rm.
        if (!ShellCommands::isEntryName(name))
            continue;
        const QString readable = Handset::readableFileName(name);
        paths.append(ShellCommands::joinInFolder(folder, name, ShellCommands::AtRoot::TwoSlashes));
        shown.append({readable, head + readable});
    }
    runOperation(FileOperation(FileOperation::Kind::Delete, paths), text("FT_DELETE"), shown);
    keepPlace(QString(), firstRow);
    listDir(currentDir, ModeBrowse);
}
