#pragma once

#include "zpopup.h"

#include <QByteArray>

#include <functional>

// The please-wait popup that runs one shell command. It shows itself at once,
// starts the command 10 ms later from inside the caller's exec(), sends all of
// the command's output to the exec log, hides itself when the shell returns and
// opens the log when the command failed.
class deathDlg : public ZPopup {
    Q_OBJECT
public:
    deathDlg(const QString &title, const QString &instruction, const char *command);
    ~deathDlg() override;

    // Where the log is kept (ExecLog::path()).
    static QString execLogPath();

    // Whether a wait status from the shell means the command failed: a shell
    // that could not start (-1), was killed, or whose command was killed (the
    // shell then exits with 128 + the signal) has failed as surely as one that
    // reported an error.
    static bool commandFailed(int waitStatus);

    // Runs once the command has ended, before the popup closes and the log is
    // shown: it gets the wait status and returns lines to add to the log
    // (what was cleaned up after a failure, say).
    using AfterCommand = std::function<QByteArray(int waitStatus)>;
    void setAfterCommand(AfterCommand after) { m_after = std::move(after); }

    struct Outcome {
        bool ran = false;
        int waitStatus = -1;
        bool failed = false;
        QString logPath;   // the log written; empty when none could be
        QString logError;  // why not
    };
    const Outcome &outcome() const { return m_outcome; }

public slots:
    void system_exec();

private:
    // Held whole: commands are never cut to a fixed buffer.
    QByteArray command;
    AfterCommand m_after;
    Outcome m_outcome;
};
