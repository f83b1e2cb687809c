#pragma once

#include "commandlog.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// Runs a list of shell commands one after another while the event loop goes
// on: one /bin/sh for all of them, in a process group of its own, with all
// output in one exec log. Cancel ends the whole group, the running command
// and every one still to come; a command that ended is never run again.
class CommandRunner : public QObject {
    Q_OBJECT
public:
    // Runs once a command has ended, before the next one starts: it gets the
    // wait status and returns lines to add to the log (what was cleaned up
    // after a failure, say).
    using AfterCommand = std::function<QByteArray(int waitStatus)>;

    // One command of the run. name is what the popup and the log call the
    // entry it works on (empty for a lone command); instruction is the popup's
    // instruction text while it runs. prepare, when set, forms the command
    // right before it runs, once the commands before it have changed what
    // they changed. complete, when set, finishes the entry in the program once
    // its command has ended (or at once, when prepare formed none): it gets
    // the wait status, adds lines to *log and returns the wait status the
    // entry ends with, a failure when its own part failed.
    using Completion = std::function<int(int waitStatus, QByteArray *log)>;
    struct Step {
        QByteArray command;
        QString name;
        QString instruction;
        AfterCommand after;
        std::function<QByteArray()> prepare;
        Completion complete;
    };

    // The heads of the lines the run writes to the log, from the caller's
    // catalogue; each is followed by the entry's name (or its command).
    struct LogTexts {
        QString stopped;   // the entry stopped
        QString notRun;    // each entry never started
        QString failed;    // each entry that failed, at the end of several
    };

    struct Outcome {
        bool ran = false;
        int waitStatus = -1;      // of the last command that ran
        bool failed = false;      // any command failed or was stopped
        bool cancelled = false;
        QString logPath;          // the log written; empty when none could be
        QString logError;         // why not
        QStringList failedNames;  // entries whose command failed or was stopped
    };

    explicit CommandRunner(const QList<Step> &steps, QObject *parent = nullptr);
    ~CommandRunner() override;

    // Whether a wait status from the shell means the command failed: a shell
    // that could not start (-1), was killed, or whose command was killed (the
    // shell then exits with 128 + the signal) has failed as surely as one that
    // reported an error.
    static bool commandFailed(int waitStatus);

    // For the first (or only) command.
    void setAfterCommand(AfterCommand after);
    void setLogTexts(const LogTexts &texts) { m_logTexts = texts; }

    // Opens the log and starts the first command; once only.
    void start();
    // Stops the running command and every one still to come: its group gets
    // SIGTERM, and SIGKILL if it has not ended a moment later.
    void cancel();
    // The same, waiting for the command to end. Used when the run must be
    // over before the caller goes on.
    void stopNow();

    const Outcome &outcome() const { return m_outcome; }
    bool hasSteps() const { return !m_steps.isEmpty(); }
    bool hasStarted() const { return m_outcome.ran; }
    bool isFinished() const { return m_finished; }
    // Whether a command is running now.
    bool isRunning() const { return m_stepRunning; }
    // The process group of the running command; 0 when none runs.
    pid_t processGroup() const { return m_pid > 0 ? m_pid : 0; }

    int stepCount() const { return int(m_steps.size()); }
    // The step running or last run: -1 before the first, stepCount() once
    // all have run.
    int currentStep() const { return m_current; }
    const Step &step(int index) const { return m_steps[index]; }

signals:
    // The log is open and no command has run yet.
    void started();
    // A shell of the run has ended; it is reaped, its group is gone.
    void shellEnded(pid_t shell);
    // The run is over and the log closed: every step ran or was stopped.
    void finished();

private:
    void runNext();
    bool startStep();
    bool startShell();
    int readStatus();
    void statusArrived();
    void childEnded();
    void endShell();
    void releaseChild();
    void escalate();
    void finishStep(int waitStatus);
    void finishAll();
    void logNotRun(int from);
    QString who(const Step &step) const;

    QList<Step> m_steps;
    int m_current = -1;
    LogTexts m_logTexts;
    Outcome m_outcome;
    CommandLog m_log;

    pid_t m_pid = -1;
    int m_pidFd = -1;
    int m_commandFd = -1;
    int m_statusFd = -1;
    int m_watchFd = -1;
    pid_t m_watcher = -1;
    QByteArray m_statusBuffer;
    bool m_stepRunning = false;
    QSocketNotifier *m_statusNotifier = nullptr;
    QSocketNotifier *m_exitNotifier = nullptr;
    QTimer *m_exitPoll = nullptr;
    QTimer *m_killTimer = nullptr;
    bool m_stopping = false;
    bool m_finished = false;
};
