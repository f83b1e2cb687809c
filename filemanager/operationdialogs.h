#pragma once

#include "deathdlg.h"

#include <QByteArray>
#include <QString>

// The modal steps the file operations share: each dialog is created on the
// heap, run with exec() and deleted as soon as it returns.
namespace OperationDialogs {

// A yes/no message (type 1); true only when exec() returned 1.
bool confirm(const QString &title, const QString &text);

// Runs one command behind a please-wait popup and returns once the shell has
// ended and the popup has closed; after, if given, runs when the shell has
// ended and adds its lines to the log.
deathDlg::Outcome runCommand(const QString &title, const QString &instruction, const QByteArray &command,
                             const deathDlg::Texts &texts, const deathDlg::AfterCommand &after = {});

// What the please-wait popup measures while it works.
struct Progress {
    enum class Kind { None, Writes, Removals };
    Kind kind = Kind::None;
    QString folder;           // the destination, or the folder removed from
    QByteArrayList sources;   // what a copy writes, counted for the share done
};

// Runs several commands behind one please-wait popup with one log, and
// returns once the last has ended (or the user stopped them) and the popup
// has closed.
deathDlg::Outcome runCommands(const QString &title, const QList<deathDlg::Step> &steps, const deathDlg::Texts &texts,
                              const Progress &progress = {});

// An error notice (type 2) with the error icon.
void showError(const QString &title, const QString &text);

}
