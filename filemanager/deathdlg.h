#pragma once

#include "zpopup.h"

#include <QByteArray>

// The please-wait popup that runs one shell command. It shows itself at once,
// starts the command 10 ms later from inside the caller's exec(), sends all of
// the command's output to the exec log, hides itself when the shell returns and
// opens the log when the command failed.
class deathDlg : public ZPopup {
    Q_OBJECT
public:
    deathDlg(const QString &title, const QString &instruction, const char *command);
    ~deathDlg() override;

    // "/tmp/exec_log.txt" under the handset root.
    static QString execLogPath();

public slots:
    void system_exec();

private:
    // Held whole: commands are never cut to a fixed buffer.
    QByteArray command;
};
