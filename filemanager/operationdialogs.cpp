/*
 * Both command runners set up a deathDlg and hand it to run(), which executes it, stops whatever
 * is left and returns the outcome. The message functions use a ZMessageDlg, and only confirm()
 * looks at the answer.
 */
#include "operationdialogs.h"

#include "deathdlg.h"
#include "zmessagedlg.h"

namespace OperationDialogs {

bool confirm(const QString &title, const QString &text)
{
    auto *dialog = new ZMessageDlg(title, text, 1, 0, nullptr, nullptr, true, 0);
    const int answer = dialog->exec();
    delete dialog;
    return answer == 1;
}

namespace {

// Takes ownership of the runner, so texts, after-command and measuring must be set before the
// call.
deathDlg::Outcome run(deathDlg *runner)
{
    runner->exec();
    // exec() ends early when the popup is closed from outside or the program
    // quits; the commands must not go on unseen behind the caller's back.
    runner->stopNow();
    // Read after stopNow(), so that an early stop is settled first, and before the delete, which
    // takes the runner's own state with it.
    const deathDlg::Outcome outcome = runner->outcome();
    delete runner;
    return outcome;
}

}

deathDlg::Outcome runCommand(const QString &title, const QString &instruction, const QByteArray &command,
                             const deathDlg::Texts &texts, const deathDlg::AfterCommand &after)
{
    auto *runner = new deathDlg(title, instruction, command.constData());
    runner->setTexts(texts);
    runner->setAfterCommand(after);
    return run(runner);
}

deathDlg::Outcome runCommands(const QString &title, const QList<deathDlg::Step> &steps, const deathDlg::Texts &texts,
                              const Progress &progress)
{
    auto *runner = new deathDlg(title, steps);
    runner->setTexts(texts);
    // Kind::None, the default, matches neither branch and measures nothing; sources matter only
    // for Writes.
    if (progress.kind == Progress::Kind::Writes)
        runner->measureWrites(progress.folder, progress.sources);
    else if (progress.kind == Progress::Kind::Removals)
        runner->measureRemovals(progress.folder);
    return run(runner);
}

void showError(const QString &title, const QString &text)
{
    auto *notice = new ZMessageDlg(title, text, 2, 0, nullptr, nullptr, true, 0);
    notice->setTitleIcon(QStringLiteral("error_pop.bmp"));
    notice->exec();
    delete notice;
}

}
