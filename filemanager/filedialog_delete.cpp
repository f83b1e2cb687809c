// Delete: the entry of the current row, or the checked entries, removed with
// "rm -rf" behind one please-wait popup.
#include "filedialog.h"

#include "operationdialogs.h"
#include "shellcommands.h"

void fileDialog::del()
{
    const QString name = currentName();
    if (name.isEmpty() || name == QLatin1String(".."))
        return;

    sourcePath = fullPath(currentDir, name);
    if (OperationDialogs::confirm(text("FT_DELETE"), text("FT_CONFIRM_DELETE") + sourcePath + QLatin1String(" ?"))) {
        OperationDialogs::Progress progress;
        progress.kind = OperationDialogs::Progress::Kind::Removals;
        progress.folder = currentDir;
        reportFailure(OperationDialogs::runCommands(
            QStringLiteral(""), {{ShellCommands::removeCommand(sourcePath), QString(), text("FT_PLEASEWAIT"), {}, {}}},
            runnerTexts(), progress));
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
    if (!OperationDialogs::confirm(text("FT_DELETE"), text("FT_CONFIRM_DELETE_MULTI")))
        return;

    const QString folder = currentDir;
    const QString head = text("FT_DELETING");
    QList<deathDlg::Step> steps;
    for (const QString &name : checkedNames) {
        // The ".." row can be checked like any other; it must never reach rm.
        if (name.isEmpty() || name == QLatin1String(".."))
            continue;
        steps.append({ShellCommands::removeCommand(ShellCommands::joinInFolder(folder, name)), name, head + name, {}, {}});
    }
    if (!steps.isEmpty()) {
        OperationDialogs::Progress progress;
        progress.kind = OperationDialogs::Progress::Kind::Removals;
        progress.folder = folder;
        reportFailure(OperationDialogs::runCommands(text("FT_DELETE"), steps, runnerTexts(), progress));
    }
    listDir(currentDir, ModeBrowse);
}
