#pragma once

#include "zpopup.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>

#include <functional>
#include <memory>

#include <sys/types.h>

class HandsetLabel;
class QSocketNotifier;
class QTimer;

// The please-wait popup that runs shell commands. It shows itself at once and
// starts its first command 10 ms later from inside the caller's exec(). Each
// command runs through /bin/sh as a child process in a process group of its
// own while the event loop goes on, so the popup repaints, shows progress and
// takes its Cancel key. All output goes to one exec log; the popup hides
// itself when the last command has ended and opens the log when any failed.
class deathDlg : public ZPopup {
    Q_OBJECT
public:
    // Runs once a command has ended, before the next one starts: it gets the
    // wait status and returns lines to add to the log (what was cleaned up
    // after a failure, say).
    using AfterCommand = std::function<QByteArray(int waitStatus)>;

    // One command of the popup. name is what the popup and the log call the
    // entry it works on (empty for a lone command); instruction is the popup's
    // instruction text while it runs. prepare, when set, forms the command
    // right before it runs, once the commands before it have changed what
    // they changed.
    struct Step {
        QByteArray command;
        QString name;
        QString instruction;
        AfterCommand after;
        std::function<QByteArray()> prepare;
    };

    // The texts the popup shows and writes, from the caller's catalogue.
    // "%1"/"%2" are filled in; an empty text leaves its part out.
    struct Texts {
        QString cancel;       // the right soft key
        QString entryOf;      // "%1 of %2": the entry running, of all
        QString share;        // "%1% done"
        QString removed;      // "%1 removed": entries gone so far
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

    // Whether a wait status from the shell means the command failed: a shell
    // that could not start (-1), was killed, or whose command was killed (the
    // shell then exits with 128 + the signal) has failed as surely as one that
    // reported an error.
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

    struct Outcome {
        bool ran = false;
        int waitStatus = -1;      // of the last command that ran
        bool failed = false;      // any command failed or was stopped
        bool cancelled = false;
        QString logPath;          // the log written; empty when none could be
        QString logError;         // why not
        QStringList failedNames;  // entries whose command failed or was stopped
    };
    const Outcome &outcome() const { return m_outcome; }

    // Whether a command is running now.
    bool isRunning() const { return m_stepRunning; }
    // The process group of the running command; 0 when none runs.
    pid_t processGroup() const { return m_pid > 0 ? m_pid : 0; }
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
    void childEnded();
    void statusArrived();
    void escalate();
    void showProgress();
    void stopAtQuit();
    void leftKey();

private:
    struct Counter;

    void init(const QString &title, const QString &instruction, const QList<Step> &steps);
    void runNext();
    bool startStep();
    bool startShell();
    int readStatus();
    void endShell();
    void finishStep(int waitStatus);
    void finishAll();
    void writeLog(const QByteArray &bytes);
    void releaseChild();

    QList<Step> m_steps;
    int m_current = -1;
    Texts m_texts;
    Outcome m_outcome;

    int m_logFd = -1;
    pid_t m_pid = -1;
    int m_pidFd = -1;
    int m_commandFd = -1;
    int m_statusFd = -1;
    QByteArray m_statusBuffer;
    bool m_stepRunning = false;
    QSocketNotifier *m_statusNotifier = nullptr;
    QSocketNotifier *m_exitNotifier = nullptr;
    QTimer *m_exitPoll = nullptr;
    QTimer *m_killTimer = nullptr;
    bool m_stopping = false;
    bool m_finished = false;
    bool m_quitting = false;

    QTimer *m_progressTimer = nullptr;
    HandsetLabel *m_progressLine = nullptr;
    enum class Measure { None, Writes, Removals };
    Measure m_measure = Measure::None;
    QByteArray m_measureFolder;
    qint64 m_freeFilesAtStart = 0;
    int m_shownShare = 0;
    qint64 m_shownRemoved = 0;
    qint64 m_writtenBefore = 0;
    QByteArrayList m_counterSources;
    std::shared_ptr<Counter> m_counter;
};
