#pragma once

#include "commandrunner.h"
#include "progressmeter.h"
#include "zpopup.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QLocale>
#include <QStringList>

#include <memory>

#include <sys/types.h>

class HandsetLabel;
class QTimer;

// The please-wait popup that runs shell commands. It shows itself at once and
// starts its first command 10 ms later from inside the caller's exec(). The
// commands run behind it in a CommandRunner while the event loop goes on, so
// the popup repaints, shows progress (a ProgressMeter) and takes its Cancel
// key. It hides itself when the last command has ended and opens the log
// when any failed.
class deathDlg : public ZPopup {
    Q_OBJECT
public:
    using AfterCommand = CommandRunner::AfterCommand;
    using Step = CommandRunner::Step;
    using Outcome = CommandRunner::Outcome;

    // The texts the popup shows and writes, from the caller's catalogue.
    // "%1"/"%2" are filled in; an empty text leaves its part out.
    struct Texts {
        QString cancel;       // the right soft key
        QString entryOf;      // "%1 of %2": the entry running, of all
        QString share;        // "%1% done"
        QString removed;      // "%1 removed": entries gone so far
        QString files;        // "%1 of %2 files": files arrived, of all, when a paste holds several
        QLocale locale;       // the numbers' digits and separators ("1,000")
        QString logStopped;   // head of the log line naming the entry stopped
        QString logNotRun;    // head of the line naming the entries never started
        QString logFailed;    // head of the line naming the entries that failed
    };

    deathDlg(const QString &title, const QString &instruction, const char *command);
    // Several commands behind the one popup, run one after another.
    deathDlg(const QString &title, const QList<Step> &steps);
    ~deathDlg() override;

    // Where the log is kept (ExecLog::path()).
    static QString execLogPath();

    // CommandRunner::commandFailed.
    static bool commandFailed(int waitStatus);

    // For the first (or only) command.
    void setAfterCommand(AfterCommand after);
    void setTexts(const Texts &texts);

    // What the progress line measures while the commands run. Writes: the
    // share of the sources' size that the commands have written. Removals:
    // the entries gone from the folder's file system. The sources are
    // counted in the background; the commands don't wait for it.
    void measureWrites(const QString &destinationFolder, const QByteArrayList &sources);
    void measureRemovals(const QString &folder);

    const Outcome &outcome() const { return m_runner->outcome(); }

    // Whether a command is running now.
    bool isRunning() const { return m_runner->isRunning(); }
    // The process group of the running command; 0 when none runs.
    pid_t processGroup() const { return m_runner->processGroup(); }
    // The progress line as shown.
    QString progressText() const;

    // Stops the running command and every one still to come, and waits for
    // it to end: its group gets SIGTERM, and SIGKILL if it has not ended a
    // moment later. Used when the popup goes before its work is done.
    void stopNow();

public slots:
    void system_exec();

private slots:
    void cancelWork();
    void showProgress();
    void stopAtQuit();
    void leftKey();

private:
    void init(const QString &title, const QString &instruction, const QList<Step> &steps);
    void runFinished();

    Texts m_texts;
    bool m_quitting = false;
    QTimer *m_progressTimer = nullptr;
    HandsetLabel *m_progressLine = nullptr;
    // The meter outlives the runner, which reports its shells' ends to it.
    ProgressMeter m_meter;
    std::unique_ptr<CommandRunner> m_runner;
};
