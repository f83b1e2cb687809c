#pragma once

#include <QByteArray>
#include <QString>

// The modal steps the file operations share: each dialog is created on the
// heap, run with exec() and deleted as soon as it returns.
namespace OperationDialogs {

// A yes/no message (type 1); true only when exec() returned 1.
bool confirm(const QString &title, const QString &text);

// Runs one command behind a please-wait popup and returns once the shell has
// ended and the popup has closed.
void runCommand(const QString &title, const QString &instruction, const QByteArray &command);

// An error notice (type 2) with the error icon.
void showError(const QString &title, const QString &text);

}
