// Copy and move: marking the source, pasting it into the folder shown, and the
// two readers of the list (current row, checked rows) that delete and rename use too.
#include "filedialog.h"

#include "filenamebytes.h"
#include "operationdialogs.h"
#include "shellcommands.h"
#include "transferplan.h"
#include "zlistbox.h"
#include "zlistboxitem.h"

#include <QFile>

#include <cstdio>
#include <memory>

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
    markSource(ModeCopyTarget);
}

void fileDialog::move()
{
    markSource(ModeMoveTarget);
}

void fileDialog::markSource(Mode targetMode)
{
    const QString name = currentName();
    if (!ShellCommands::isEntryName(name)) {
        sourcePath = QStringLiteral("");
        return;
    }
    sourcePath = fullPath(currentDir, name);
    keepPlace(name);
    listDir(currentDir, targetMode);
}

void fileDialog::multi_copy()
{
    markChecked(ModeCopyTarget);
}

void fileDialog::multi_move()
{
    markChecked(ModeMoveTarget);
}

void fileDialog::markChecked(Mode targetMode)
{
    sourcePath = currentDir;
    checkedNames = collectCheckedNames();
    listDir(currentDir, targetMode);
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
        QStringList pasted = checkedNames;
        if (!checkPaste(moving, &pasted))
            return;
        if (!OperationDialogs::confirm(title, pasteQuestion(text(moving ? "FT_CONFIRM_MOVE_MULTI" : "FT_CONFIRM_COPY_MULTI") + arrow,
                                                            pasted))) {
            // Dropped: the window goes back to browsing, so that its title,
            // listing and menu all say nothing is marked any more.
            cancel();
            return;
        }
        const QString head = text(moving ? "FT_MOVING" : "FT_COPYING");
        const QString folder = sourcePath;
        QList<deathDlg::Step> steps;
        QStringList sources;
        for (const QString &name : pasted) {
            if (!ShellCommands::isEntryName(name))
                continue;
            const QString source = ShellCommands::joinInFolder(folder, name, ShellCommands::AtRoot::TwoSlashes);
            const QString shown = Handset::readableFileName(name);
            steps.append(pasteStep(moving, source, shown, head + shown));
            sources.append(source);
        }
        runPaste(moving, title, steps, sources);
    } else {
        const QString name = sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
        QStringList pasted{name};
        if (!checkPaste(moving, &pasted))
            return;
        if (!OperationDialogs::confirm(title, pasteQuestion(text(moving ? "FT_CONFIRM_MOVE" : "FT_CONFIRM_COPY") + arrow,
                                                            {name}))) {
            cancel();
            return;
        }
        // Named as each of several is: the popup and the log say which entry.
        const QString shown = Handset::readableFileName(name);
        runPaste(moving, shown, {pasteStep(moving, sourcePath, shown, text(moving ? "FT_MOVING" : "FT_COPYING") + shown)},
                 {sourcePath});
    }

    keepPlace(pastedName());
    listDir(currentDir, ModeBrowse);
    sourcePath = QStringLiteral("");
}

QString fileDialog::pastedName() const
{
    if (!multiSource)
        return sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
    for (const QString &name : checkedNames) {
        if (ShellCommands::isEntryName(name))
            return name;
    }
    return QString();
}

QString fileDialog::pasteQuestion(const QString &head, const QStringList &names) const
{
    const QStringList existing = TransferPlan::existingNames(currentDir, names);
    if (existing.isEmpty())
        return head;
    QStringList shown;
    for (const QString &name : existing)
        shown.append(Handset::readableFileName(name));
    return head + QLatin1Char('\n') + text("FT_CONFIRM_REPLACE") + shown.join(QLatin1String(", "));
}

deathDlg::Step fileDialog::pasteStep(bool moving, const QString &source, const QString &name,
                                    const QString &instruction) const
{
    // Planned right before it runs: an entry pasted earlier in the same run
    // may have changed what the destination holds.
    auto plan = std::make_shared<std::unique_ptr<TransferPlan>>();
    const TransferPlan::Kind kind = moving ? TransferPlan::Kind::Move : TransferPlan::Kind::Copy;
    const QString destination = currentDir;
    const QByteArray removed = text("FT_LOG_REMOVED").toUtf8();
    const QByteArray restored = text("FT_LOG_RESTORED").toUtf8();
    const QByteArray incomplete = text("FT_LOG_INCOMPLETE").toUtf8();
    const QByteArray sourceLeft = text("FT_LOG_SOURCE_LEFT").toUtf8();
    deathDlg::Step step;
    step.name = name;
    step.instruction = instruction;
    step.prepare = [=] {
        *plan = std::make_unique<TransferPlan>(kind, source, destination);
        return (*plan)->command();
    };
    step.after = [=](int waitStatus) {
        QByteArray lines;
        if (!*plan)
            return lines;
        const TransferPlan::Report report = (*plan)->afterCommand(waitStatus);
        for (const QByteArray &path : report.removed)
            lines += removed + path + '\n';
        for (const QByteArray &path : report.restored)
            lines += restored + path + '\n';
        for (const QByteArray &path : report.incomplete)
            lines += incomplete + path + '\n';
        for (const QByteArray &path : report.sourceLeft)
            lines += sourceLeft + path + '\n';
        return lines;
    };
    return step;
}

void fileDialog::runPaste(bool moving, const QString &title, const QList<deathDlg::Step> &steps,
                          const QStringList &sources)
{
    if (steps.isEmpty())
        return;
    // A copy writes every byte again, and so does a move between two mounts;
    // a move within one mount is a rename that writes nothing to measure.
    OperationDialogs::Progress progress;
    if (!moving || TransferPlan(TransferPlan::Kind::Move, sources.first(), currentDir).copiesAcrossMounts()) {
        progress.kind = OperationDialogs::Progress::Kind::Writes;
        progress.folder = currentDir;
        for (const QString &source : sources)
            progress.sources.append(Handset::encodeFileName(source));
    }
    reportFailure(OperationDialogs::runCommands(title, steps, runnerTexts(), progress));
}

deathDlg::Texts fileDialog::runnerTexts() const
{
    deathDlg::Texts texts;
    texts.cancel = text("FT_CANCEL");
    texts.entryOf = text("FT_PROGRESS_ENTRY");
    texts.share = text("FT_PROGRESS_SHARE");
    texts.removed = text("FT_PROGRESS_REMOVED");
    texts.files = text("FT_PROGRESS_FILES");
    texts.locale = catalogueLocale();
    texts.logStopped = text("FT_LOG_STOPPED");
    texts.logNotRun = text("FT_LOG_NOT_RUN");
    texts.logFailed = text("FT_LOG_ENTRY_FAILED");
    return texts;
}

void fileDialog::runShellCommand(const QString &title, const QString &instruction, const QByteArray &command)
{
    reportFailure(OperationDialogs::runCommand(title, instruction, command, runnerTexts()));
}

void fileDialog::reportFailure(const deathDlg::Outcome &outcome)
{
    if (outcome.failed && outcome.logPath.isEmpty())
        OperationDialogs::showError(text("FT_ERROR"), text("FT_LOG_FAILED") + outcome.logError);
}

void fileDialog::cancel()
{
    sourcePath = QStringLiteral("");
    keepPlace(currentName());
    listDir(currentDir, ModeBrowse);
}
