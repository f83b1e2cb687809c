#include "deathdlg.h"

#include "am_launcherclient.h"
#include "handsetroot.h"
#include "shellquote.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

deathDlg::deathDlg(const QString &title, const QString &instruction, const char *command)
    : ZPopup(1, nullptr, nullptr, true, 0, 0)
{
    setTitle(title);
    setInstructText(instruction);
    if (!command || !*command)
        return;
    this->command = QByteArray(command);
    setTitleIcon(QStringLiteral("recur_enable_pop.bmp"));
    hide();
    show();
    QTimer::singleShot(10, this, SLOT(system_exec()));
}

deathDlg::~deathDlg() = default;

QString deathDlg::execLogPath()
{
    return Handset::rootedPath(QStringLiteral("/tmp/exec_log.txt"));
}

void deathDlg::system_exec()
{
    if (command.isEmpty())
        return;

    // system() blocks the event loop until the shell ends, so the popup has to
    // be on the screen before it starts, not after.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    std::printf("Debug: system(%s)\n", command.constData());
    std::fflush(stdout);

    const QString logPath = execLogPath();
    QDir().mkpath(QFileInfo(logPath).absolutePath());
    // The commands get no standard input: started from a terminal, mv would ask
    // there before replacing a write-protected file, and wait for an answer
    // that nobody sees while the whole program stands still.
    const QByteArray shellText = command + " < /dev/null > " + Handset::shellQuote(logPath.toUtf8()) + " 2>&1";
    const int status = std::system(shellText.constData());

    hide();

    // A shell that could not start (-1), that was killed, or whose command was
    // killed (the shell then exits with 128 + the signal) has failed as surely
    // as one that reported an error.
    const bool failed = status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    if (failed)
        AM_LauncherClient::openDocument(logPath, QString(), true);
}
