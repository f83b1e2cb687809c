// The two operations that ask for a name: create a folder (through QDir, no
// shell) and rename an entry (through "mv").
#include "filedialog.h"

#include "filenamebytes.h"
#include "operationdialogs.h"
#include "shellcommands.h"
#include "zlineedit.h"
#include "zlistbox.h"
#include "zsinglecapturedlg.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

// Runs the name dialog; returns the text entered, trimmed, or a null string
// when the dialog was not accepted.
QString askName(const QString &title, const QString &prompt)
{
    auto *dialog = new ZSingleCaptureDlg(title, prompt, 0, nullptr, "ZSingleCaptureDlg", true, 0, 0);
    dialog->getLineEdit()->selectAll();
    if (dialog->exec() != 1) {
        delete dialog;
        return QString();
    }
    QString entered = dialog->getResultText();
    delete dialog;
    entered = entered.trimmed();
    // Accepted but blank: keep it distinct from "not accepted".
    if (entered.isNull())
        entered = QStringLiteral("");
    return entered;
}

// Whether path names some entry other than the one at self. The same entry
// under another spelling (a case-only change on a FAT card) is not "another".
bool namesAnotherEntry(const QString &path, const QString &self)
{
    struct stat target;
    if (::lstat(Handset::encodeFileName(path).constData(), &target) != 0)
        return false;
    struct stat source;
    if (::lstat(Handset::encodeFileName(self).constData(), &source) != 0)
        return true;
    return target.st_dev != source.st_dev || target.st_ino != source.st_ino;
}

}

bool fileDialog::isValidName(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QByteArray bytes = Handset::encodeFileName(name);
    for (char c : bytes) {
        switch (c) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

void fileDialog::createDir()
{
    // Never made in another folder than the one shown, nor in one that isn't there.
    if (!folderUsable())
        return;
    const QString name = askName(text("FT_MKDIR"), text("FT_CUR_DIR") + Handset::readableFileName(currentDir));
    if (name.isNull())
        return;
    if (!isValidName(name)) {
        OperationDialogs::showError(text("FT_ERROR"), text("FT_INVALID_NAME"));
        return;
    }

    const QString path = fullPath(currentDir, name);
    const QByteArray native = Handset::encodeFileName(path);
    // One level only: a folder shown that vanished meanwhile is not made again.
    ::mkdir(native.constData(), 0777);
    // Success is judged by what is there afterwards: a folder that existed
    // already is fine, a file of that name is not.
    struct stat made;
    if (::stat(native.constData(), &made) == 0 && S_ISDIR(made.st_mode)) {
        keepPlace(name);
        listDir(currentDir, menuMode);
    } else
        OperationDialogs::showError(text("FT_ERROR"), text("FT_MKDIR_ERROR"));
}

void fileDialog::rename()
{
    const QString name = currentName();
    if (!ShellCommands::isEntryName(name))
        return;

    sourcePath = fullPath(currentDir, name);
    const QString prompt = text("FT_CUR_DIR") + Handset::readableFileName(currentDir) + QLatin1Char('\n')
        + text("FT_CUR_NAME") + Handset::readableFileName(name);
    const QString newName = askName(text("FT_RENAME"), prompt);
    if (newName.isNull())
        return;
    if (!isValidName(newName)) {
        OperationDialogs::showError(text("FT_ERROR"), text("FT_INVALID_NAME"));
        return;
    }

    const QString newPath = fullPath(currentDir, newName);
    // mv would move the entry into a folder of that name or overwrite a file of
    // that name; a rename must not destroy or swallow another entry.
    if (namesAnotherEntry(newPath, sourcePath)) {
        OperationDialogs::showError(text("FT_ERROR"), text("FT_INVALID_NAME"));
        return;
    }

    const int row = fileList->currentItem();
    runShellCommand(QStringLiteral(""), text("FT_PLEASEWAIT"),
                    ShellCommands::renameCommand(sourcePath, newPath));
    // On the new name; a rename that failed leaves the entry where it was.
    keepPlace(newName, row);
    listDir(currentDir, menuMode);
}
