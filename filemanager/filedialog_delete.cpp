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
        OperationDialogs::Progress progress;
        progress.kind = OperationDialogs::Progress::Kind::Removals;
        progress.folder = currentDir;
        reportFailure(OperationDialogs::runCommands(
            QStringLiteral(""), {{ShellCommands::removeCommand(sourcePath), QString(), text("FT_PLEASEWAIT"), {}, {}}},
            runnerTexts(), progress));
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
    QList<deathDlg::Step> steps;
    for (const QString &name : checkedNames) {
        // The ".." row can be checked like any other; it must never reach rm.
        if (!ShellCommands::isEntryName(name))
            continue;
        const QString shown = Handset::readableFileName(name);
        steps.append({ShellCommands::removeCommand(
                          ShellCommands::joinInFolder(folder, name, ShellCommands::AtRoot::TwoSlashes)),
                      shown, head + shown, {}, {}});
    }
    if (!steps.isEmpty()) {
        OperationDialogs::Progress progress;
        progress.kind = OperationDialogs::Progress::Kind::Removals;
        progress.folder = folder;
        reportFailure(OperationDialogs::runCommands(text("FT_DELETE"), steps, runnerTexts(), progress));
    }
    keepPlace(QString(), firstRow);
    listDir(currentDir, ModeBrowse);
}
