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

deathDlg::Outcome runCommand(const QString &title, const QString &instruction, const QByteArray &command,
                             const deathDlg::AfterCommand &after)
{
    auto *runner = new deathDlg(title, instruction, command.constData());
    runner->setAfterCommand(after);
    runner->exec();
    const deathDlg::Outcome outcome = runner->outcome();
    delete runner;
    return outcome;
}

void showError(const QString &title, const QString &text)
{
    auto *notice = new ZMessageDlg(title, text, 2, 0, nullptr, nullptr, true, 0);
    notice->setTitleIcon(QStringLiteral("error_pop.bmp"));
    notice->exec();
    delete notice;
}

}
