// Copy and move: marking the source, pasting it into the folder shown, and the
// two readers of the list (current row, checked rows) that delete and rename use too.
#include "filedialog.h"

#include "execlog.h"
#include "filenamebytes.h"
#include "operationdialogs.h"
#include "shellcommands.h"
#include "transferplan.h"
#include "zlistbox.h"
#include "zlistboxitem.h"

#include <QFile>

#include <cstdio>

#include <unistd.h>

QString fileDialog::currentName() const
{
    const int row = fileList->currentItem();
    if (row < 0)
        return QString();
    return rowName(row);
}

// Works only in multi-select mode, so callers collect before they list the folder again in another
// mode. The result can still hold "..", because that row can be checked like any other; whoever
// builds paths from it filters with isEntryName().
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
        // A row that is no entry, such as the notice of a folder that can't be listed, gives a
        // null name and is left out.
        if (name.isNull())
            continue;
        names.append(name);
        std::printf("%s\n", Handset::encodeFileName(name).constData());
    }
    std::printf("================\n");
    // stdout may be fully buffered when it is no terminal; the flush lets a reader of the output
    // see the list before the work on it begins.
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
    // Without a usable entry the source is emptied, so a paste asked for later returns at its
    // first check instead of taking an earlier mark.
    if (!ShellCommands::isEntryName(name)) {
        sourcePath = QStringLiteral("");
        return;
    }
    sourcePath = fullPath(currentDir, name);
    // Has to come before listDir(), which uses up the kept place; set afterwards, it would go to
    // the next listing instead.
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
    // Here the source is the folder, not an entry: the checked names are relative to it. Both are
    // stored before listDir() replaces the rows they are read from.
    sourcePath = currentDir;
    checkedNames = collectCheckedNames();
    listDir(currentDir, targetMode);
}

void fileDialog::copy_to()
{
    paste(FileOperation::Kind::Copy);
}

void fileDialog::move_to()
{
    paste(FileOperation::Kind::Move);
}

void fileDialog::paste(FileOperation::Kind kind)
{
    // A declined confirmation drops the source; the checked names alone must
    // never be joined to an empty folder, which would name entries of "/".
    if (sourcePath.isEmpty())
        return;
    if (!folderUsable())
        return;
    if (multiSource && checkedNames.isEmpty()) {
        listDir(currentDir, ModeBrowse);
        return;
    }

    const bool moving = kind == FileOperation::Kind::Move;
    // Checked before the question; what the destination can't take is left out.
    QStringList pasted = multiSource ? checkedNames
                                     : QStringList{sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1)};
    // Passed by address because the check may shorten the list; everything below works from what
    // is left.
    if (!checkPaste(moving, &pasted))
        return;
    // One entry goes by its full path, checked ones by their names in the
    // source folder; each is named in the popup and the log.
    QStringList names;
    // This list, names and shown grow together, so one index means the same entry in the path, the
    // question and the popup's text.
    QStringList sources;
    QList<FileOperation::Shown> shown;
    const QString doing = text(moving ? "FT_MOVING" : "FT_COPYING");
    if (multiSource) {
        for (const QString &name : pasted) {
            if (!ShellCommands::isEntryName(name))
                continue;
            const QString readable = Handset::readableFileName(name);
            names.append(name);
            sources.append(ShellCommands::joinInFolder(sourcePath, name, ShellCommands::AtRoot::TwoSlashes));
            shown.append({readable, doing + readable});
        }
    } else {
        const QString readable = Handset::readableFileName(pasted.value(0));
        names.append(pasted.value(0));
        sources.append(sourcePath);
        shown.append({readable, doing + readable});
    }

    const QString title = text(moving ? "FT_MOVE" : "FT_COPY");
    const char *head = multiSource ? (moving ? "FT_CONFIRM_MOVE_MULTI" : "FT_CONFIRM_COPY_MULTI")
                                   : (moving ? "FT_CONFIRM_MOVE" : "FT_CONFIRM_COPY");
    // For one entry this reads like "/a/b.txt -> /c ?"; for checked ones the left side is only
    // their folder.
    const QString arrow = Handset::readableFileName(sourcePath) + QLatin1String(" -> ")
        + Handset::readableFileName(currentDir) + QLatin1String(" ?");
    if (!OperationDialogs::confirm(title, pasteQuestion(text(head) + arrow, names))) {
        // Dropped: the window goes back to browsing, so that its title,
        // listing and menu all say nothing is marked any more.
        cancel();
        return;
    }

    // Returns once the commands have ended, so the listing below shows their result. One entry has
    // its own name as the popup's title, several share the general one.
    runOperation(FileOperation(kind, sources, currentDir), multiSource ? title : shown.value(0).name, shown);
    // pastedName() reads sourcePath, which is why the source is cleared only at the very end.
    keepPlace(pastedName());
    listDir(currentDir, ModeBrowse);
    sourcePath = QStringLiteral("");
}

QString fileDialog::pastedName() const
{
    // Takes what follows the last slash: in "/music/a.mp3" that slash is at index 6, so mid(7)
    // gives "a.mp3".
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
    // The lookup needs the exact names; the readable forms made below are for display only. If a
    // and c of a, b and c exist, the question gets a second line ending in "a, c".
    const QStringList existing = TransferPlan::existingNames(currentDir, names);
    if (existing.isEmpty())
        return head;
    QStringList shown;
    for (const QString &name : existing)
        shown.append(Handset::readableFileName(name));
    return head + QLatin1Char('\n') + text("FT_CONFIRM_REPLACE") + shown.join(QLatin1String(", "));
}

void fileDialog::runOperation(const FileOperation &operation, const QString &title,
                              const QList<FileOperation::Shown> &shown)
{
    // Nothing is left when, for example, only the ".." row was checked; then no popup appears.
    if (operation.sources().isEmpty())
        return;
    FileOperation::LogTexts logTexts;
    logTexts.removed = text("FT_LOG_REMOVED");
    logTexts.kept = text("FT_LOG_KEPT");
    logTexts.replaced = text("FT_LOG_REPLACED");
    logTexts.stayed = text("FT_LOG_STAYED");
    logTexts.missing = text("FT_LOG_MISSING");
    OperationDialogs::Progress progress;
    if (operation.kind() == FileOperation::Kind::Delete) {
        progress.kind = OperationDialogs::Progress::Kind::Removals;
        // An operation that is neither a delete nor writes bytes sets no folder or sources to
        // measure.
        progress.folder = currentDir;
    } else if (operation.writesBytes()) {
        progress.kind = OperationDialogs::Progress::Kind::Writes;
        progress.folder = currentDir;
        for (const QString &source : operation.sources())
            progress.sources.append(Handset::encodeFileName(source));
    }
    reportFailure(OperationOutcome::of(
        OperationDialogs::runCommands(title, operation.steps(shown, logTexts), runnerTexts(), progress)));
}

void fileDialog::recoverStoppedPastes()
{
    // The texts go in as a function, so they are looked up only if it is called.
    const QByteArray lines = FileOperation::recoverStoppedPastes([this] {
        FileOperation::RecoveryTexts texts;
        texts.removed = text("FT_LOG_RECOVERED_REMOVED");
        texts.restored = text("FT_LOG_RECOVERED_RESTORED");
        texts.replaced = text("FT_LOG_RECOVERED_REPLACED");
        return texts;
    });
    if (lines.isEmpty())
        return;
    // The log of the paste that was stopped says what was put right.
    const ExecLog::Opened log = ExecLog::openForCommand();
    // The recovery itself is already done by now; without a log only its report is lost.
    if (log.fd < 0)
        return;
    // write() may take fewer bytes than asked. Of 100 bytes with 60 taken, the next round sends 40
    // from offset 60. An error or a zero ends the loop, and the log is still closed.
    for (qsizetype done = 0; done < lines.size();) {
        const ssize_t wrote = ::write(log.fd, lines.constData() + done, size_t(lines.size() - done));
        if (wrote <= 0)
            break;
        done += wrote;
    }
    ::close(log.fd);
}

deathDlg::Texts fileDialog::runnerTexts() const
{
    deathDlg::Texts texts;
    texts.cancel = text("FT_CANCEL");
    texts.entryOf = text("FT_PROGRESS_ENTRY");
    texts.share = text("FT_PROGRESS_SHARE");
    texts.removed = text("FT_PROGRESS_REMOVED");
    texts.files = text("FT_PROGRESS_FILES");
    // The popup formats every count with this locale, so digits and separators match the language
    // of the texts around them.
    texts.locale = catalogueLocale();
    texts.logStopped = text("FT_LOG_STOPPED");
    texts.logNotRun = text("FT_LOG_NOT_RUN");
    texts.logFailed = text("FT_LOG_ENTRY_FAILED");
    return texts;
}

void fileDialog::runShellCommand(const QString &title, const QString &instruction, const QByteArray &command)
{
    reportFailure(OperationOutcome::of(OperationDialogs::runCommand(title, instruction, command, runnerTexts())));
}

void fileDialog::reportFailure(const OperationOutcome &outcome)
{
    const bool failed = outcome.result == OperationOutcome::Result::Failed
        || outcome.result == OperationOutcome::Result::Cancelled;
    // With a log path there is nothing to say here: the popup itself opens the log of a failed
    // run.
    if (failed && outcome.logPath.isEmpty())
        OperationDialogs::showError(text("FT_ERROR"), text("FT_LOG_FAILED") + outcome.logError);
}

void fileDialog::cancel()
{
    sourcePath = QStringLiteral("");
    // The current row is read before the listing is replaced, so the highlight stays on the same
    // entry. The checked names are kept, but the emptied source stops any paste from using them.
    keepPlace(currentName());
    listDir(currentDir, ModeBrowse);
}
