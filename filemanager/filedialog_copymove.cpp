// Copy and move: marking the source, pasting it into the folder shown, and the
// two readers of the list (current row, checked rows) that delete and rename use too.
#include "filedialog.h"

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
    const ZListBoxItem *item = fileList->item(row);
    if (!item)
        return QString();
    return item->getSubItemText(nameColumn, 0, true);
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
        const QString name = item->getSubItemText(nameColumn, 0, true);
        names.append(name);
        std::printf("%s\n", name.toUtf8().constData());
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

    const QString title = text(moving ? "FT_MOVE" : "FT_COPY");
    const QString arrow = sourcePath + QLatin1String(" -> ") + currentDir + QLatin1String(" ?");

    if (multiSource) {
        if (checkedNames.isEmpty()) {
            listDir(currentDir, ModeBrowse);
            return;
        }
        if (!OperationDialogs::confirm(title, pasteQuestion(text(moving ? "FT_CONFIRM_MOVE_MULTI" : "FT_CONFIRM_COPY_MULTI") + arrow,
                                                            checkedNames))) {
            sourcePath = QStringLiteral("");
            return;
        }
        const QString head = text(moving ? "FT_MOVING" : "FT_COPYING");
        const QString folder = sourcePath;
        QList<deathDlg::Step> steps;
        QStringList sources;
        for (const QString &name : checkedNames) {
            if (name.isEmpty() || name == QLatin1String(".."))
                continue;
            const QString source = ShellCommands::joinInFolder(folder, name);
            steps.append(pasteStep(moving, source, name, head + name));
            sources.append(source);
        }
        runPaste(moving, title, steps, sources);
    } else {
        const QString name = sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
        if (!OperationDialogs::confirm(title, pasteQuestion(text(moving ? "FT_CONFIRM_MOVE" : "FT_CONFIRM_COPY") + arrow,
                                                            {name}))) {
            sourcePath = QStringLiteral("");
            return;
        }
        runPaste(moving, QStringLiteral(""), {pasteStep(moving, sourcePath, QStringLiteral(""), text("FT_PLEASEWAIT"))},
                 {sourcePath});
    }

    listDir(currentDir, ModeBrowse);
    sourcePath = QStringLiteral("");
}

QString fileDialog::pasteQuestion(const QString &head, const QStringList &names) const
{
    const QStringList existing = TransferPlan::existingNames(currentDir, names);
    if (existing.isEmpty())
        return head;
    return head + QLatin1Char('\n') + text("FT_CONFIRM_REPLACE") + existing.join(QLatin1String(", "));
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
            progress.sources.append(QFile::encodeName(source));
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
    listDir(currentDir, ModeBrowse);
}
