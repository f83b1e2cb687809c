/*
 * A file operation becomes a list of steps for the command runner, and its results become log
 * lines. Deleting needs one shell command per source. A copy or move gets a prepare and a complete
 * callback per source, which share one transfer plan: prepare makes it, and complete gives it the
 * wait status and logs what became of the entries. One paste record spans all the sources. The log
 * lines for pastes stopped earlier and the final outcome are worked out here as well.
 */
#include "fileoperation.h"

#include "backgroundremoval.h"
#include "pasterecord.h"
#include "shellcommands.h"
#include "transferplan.h"

#include <memory>

#include <sys/wait.h>

FileOperation::FileOperation(Kind kind, const QStringList &sources, const QString &destination)
    : m_kind(kind)
    , m_sources(sources)
    , m_destination(destination)
{
}

// Only the first source is asked, and stands for the rest; a deletion or an empty move gives
// false.
bool FileOperation::writesBytes() const
{
    if (m_kind == Kind::Copy)
        return true;
    // A move within one mount is a rename that writes nothing to measure.
    return m_kind == Kind::Move && !m_sources.isEmpty()
        && TransferPlan(TransferPlan::Kind::Move, m_sources.first(), m_destination).copiesAcrossMounts();
}

namespace {

// head, then the path's own bytes, one line each; a control character in a
// name would break the log's lines and shows as '?'.
QByteArray lines(const QString &head, const QByteArrayList &paths)
{
    QByteArray text;
    const QByteArray start = head.toUtf8();
    for (QByteArray path : paths) {
        for (char &byte : path) {
            // Compared unsigned, or the bytes of UTF-8 letters would count as negative where char
            // is signed: 0xC3 is 195 and stays, while a newline, 10, becomes '?'.
            if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f)
                byte = '?';
        }
        text += start + path + '\n';
    }
    return text;
}

}

QList<CommandRunner::Step> FileOperation::steps(const QList<Shown> &shown, const LogTexts &texts) const
{
    QList<CommandRunner::Step> steps;
    if (m_kind == Kind::Delete) {
        for (int i = 0; i < m_sources.size(); ++i) {
            CommandRunner::Step step;
            step.command = ShellCommands::removeCommand(m_sources[i]);
            step.name = shown.value(i).name;
            step.instruction = shown.value(i).instruction;
            steps.append(step);
        }
        return steps;
    }
    // One note for the whole paste, kept until the runner lets go of its steps.
    const auto record = std::make_shared<PasteRecord>();
    const TransferPlan::Kind kind = m_kind == Kind::Move ? TransferPlan::Kind::Move : TransferPlan::Kind::Copy;
    for (int i = 0; i < m_sources.size(); ++i) {
        // A shared slot, empty until prepare fills it: both callbacks hold copies of the same
        // pointer, so complete sees the plan made later.
        const auto plan = std::make_shared<std::unique_ptr<TransferPlan>>();
        const QString source = m_sources[i];
        const QString destination = m_destination;
        CommandRunner::Step step;
        step.name = shown.value(i).name;
        step.instruction = shown.value(i).instruction;
        step.prepare = [=] {
            *plan = std::make_unique<TransferPlan>(kind, source, destination, record.get());
            return (*plan)->prepare();
        };
        step.complete = [=](int waitStatus, QByteArray *log) {
            if (!*plan)
                return waitStatus;
            const TransferPlan::Report report = (*plan)->complete(waitStatus);
            // The note stays held until the old entries are gone: a program
            // stopped before then leaves them to the next start.
            if (!report.discard.isEmpty())
                BackgroundRemoval::removeLater(report.discard, record);
            *log += lines(texts.removed, report.removed) + lines(texts.kept, report.kept)
                + lines(texts.replaced, report.replaced) + lines(texts.stayed, report.stayed)
                + lines(texts.missing, report.missing);
            // A command that ended well but whose plan reports a failure counts as exit code 1,
            // the wait status 256; a command that failed keeps its own status.
            if (report.failed && !CommandRunner::commandFailed(waitStatus))
                return int(W_EXITCODE(1, 0));
            return waitStatus;
        };
        steps.append(step);
    }
    return steps;
}

QByteArray FileOperation::recoverStoppedPastes(const std::function<RecoveryTexts()> &texts)
{
    const PasteRecord::Recovered recovered = PasteRecord::recoverStopped();
    if (recovered.removed.isEmpty() && recovered.restored.isEmpty() && recovered.replaced.isEmpty())
        return QByteArray();
    // The texts are asked for only when there is something to report.
    const RecoveryTexts heads = texts();
    return lines(heads.removed, recovered.removed) + lines(heads.restored, recovered.restored)
        + lines(heads.replaced, recovered.replaced);
}

OperationOutcome OperationOutcome::of(const CommandRunner::Outcome &outcome)
{
    OperationOutcome result;
    result.failedEntries = outcome.failedNames;
    result.logPath = outcome.logPath;
    result.logError = outcome.logError;
    // The order decides: an outcome both cancelled and failed counts as cancelled.
    if (!outcome.ran)
        result.result = Result::NotRun;
    else if (outcome.cancelled)
        result.result = Result::Cancelled;
    else if (outcome.failed)
        result.result = Result::Failed;
    else
        result.result = Result::Done;
    return result;
}
