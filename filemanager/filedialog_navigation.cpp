#include "filedialog.h"

#include "am_launcherclient.h"
#include "filenamebytes.h"
#include "folderlisting.h"
#include "operationdialogs.h"
#include "shellcommands.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zmessagedlg.h"
#include "zoptionsmenu.h"
#include "zsoftkey.h"

#include <QApplication>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

void addEntry(ZOptionsMenu *menu, const QString &text, QObject *receiver, const char *member)
{
    menu->insertItem(text, nullptr, receiver, member, true, false, false, -1, -1, false);
}

}

void fileDialog::buildMenu(int mode)
{
    // Walking from folder to folder keeps the mode: the menus stay, and their
    // texts are not looked up again.
    if (mode == menuMode)
        return;

    optionsMenu->clear();
    manageMenu->clear();
    softKey->setOptMenu(0, nullptr);

    const bool known = mode >= ModeBrowse && mode <= ModeMultiSelect;
    switch (mode) {
    case ModeBrowse:
        addEntry(optionsMenu, text("FT_MKDIR"), this, SLOT(createDir()));
        // The submenu entry goes in once the submenu's entries are in place.
        addEntry(manageMenu, text("FT_RENAME"), this, SLOT(rename()));
        addEntry(manageMenu, text("FT_DELETE"), this, SLOT(del()));
        addEntry(manageMenu, text("FT_COPY"), this, SLOT(copy()));
        addEntry(manageMenu, text("FT_MOVE"), this, SLOT(move()));
        addEntry(manageMenu, text("FT_DETAILS"), this, SLOT(details()));
        optionsMenu->insertItem(text("FT_MANAGE"), manageMenu, nullptr, true, -1, -1, false, false, false);
        addEntry(optionsMenu, text("FT_MULTI_SEL"), this, SLOT(multiSelect()));
        break;
    case ModeCopyTarget:
        addEntry(optionsMenu, text("FT_MKDIR"), this, SLOT(createDir()));
        addEntry(optionsMenu, text("FT_COPY_HERE"), this, SLOT(copy_to()));
        addEntry(optionsMenu, text("FT_CANCEL_COPY"), this, SLOT(cancel()));
        break;
    case ModeMoveTarget:
        addEntry(optionsMenu, text("FT_MKDIR"), this, SLOT(createDir()));
        addEntry(optionsMenu, text("FT_MOVE_HERE"), this, SLOT(move_to()));
        addEntry(optionsMenu, text("FT_CANCEL_MOVE"), this, SLOT(cancel()));
        break;
    case ModeMultiSelect:
        addEntry(manageMenu, text("FT_DELETE"), this, SLOT(multi_del()));
        addEntry(manageMenu, text("FT_COPY"), this, SLOT(multi_copy()));
        addEntry(manageMenu, text("FT_MOVE"), this, SLOT(multi_move()));
        optionsMenu->insertItem(text("FT_MANAGE"), manageMenu, nullptr, true, -1, -1, false, false, false);
        addEntry(optionsMenu, text("FT_SEL_ALL"), this, SLOT(multiSelectAll()));
        addEntry(optionsMenu, text("FT_SEL_NON"), this, SLOT(multiSelectNon()));
        break;
    default:
        break;
    }
    if (known) {
        addEntry(optionsMenu, text("FT_ABOUT"), this, SLOT(about()));
        addEntry(optionsMenu, text("FT_QUIT"), this, SLOT(quit_app()));
        softKey->setOptMenu(0, optionsMenu);
    }
    menuMode = mode;
}

QString fileDialog::rowName(int row) const
{
    if (row < 0 || row > entryRows)
        return QString();
    // Whatever the translation shows, the first row is the way up.
    if (row == 0)
        return QStringLiteral("..");
    const auto exact = exactNames.constFind(row);
    if (exact != exactNames.constEnd())
        return *exact;
    return fileList->rowText(row, nameColumn);
}

QString fileDialog::upFolder() const
{
    // A folder that vanished may have taken its parents with it.
    QString folder = currentDir;
    do {
        const int slash = folder.lastIndexOf(QLatin1Char('/'));
        folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    } while (folder != QLatin1String("/") && !FolderListing::folderExists(folder));
    return folder;
}

bool fileDialog::folderUsable()
{
    if (folderListed && FolderListing::folderExists(currentDir))
        return true;
    OperationDialogs::showError(text("FT_ERROR"), text("FT_FOLDER_UNAVAILABLE"));
    return false;
}

void fileDialog::obj_selected(int index)
{
    if (menuMode == ModeMultiSelect) {
        // The select key has just checked or unchecked the row.
        showInstruction();
        return;
    }
    if (index == 0) {
        // ".." at the root stays at the root.
        if (currentDir == QLatin1String("/")) {
            listDir(currentDir, menuMode);
            return;
        }
        goUp(menuMode);
        return;
    }
    const QString name = rowName(index);
    if (name.isNull())
        return;

    // At the root this gives "//name"; the listing resolves it.
    const QString path = ShellCommands::joinInFolder(currentDir, name, ShellCommands::AtRoot::TwoSlashes);
    struct stat st;
    if (::stat(Handset::encodeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Without a word the user could not tell a file nothing opens from a key that went unheard.
        if (AM_LauncherClient::openDocument(path, QString(), true) != 0)
            OperationDialogs::showError(text("FT_ERROR"), text("FT_NO_PROGRAM") + Handset::readableFileName(name));
        return;
    }
    // Folders; a vanished entry lists as a missing folder, which says so.
    listDir(path, menuMode);
}

void fileDialog::back()
{
    if (menuMode == ModeMultiSelect) {
        keepPlace(currentName(), fileList->currentItem());
        listDir(currentDir, ModeBrowse);
        return;
    }
    if (currentDir == QLatin1String("/")) {
        ZMessageDlg *question = new ZMessageDlg(text("FT_QUIT"), text("FT_CONFIRM_QUIT"), 1, 0, nullptr, nullptr,
                                                true, 0);
        const int answer = question->exec();
        delete question;
        if (answer == 1)
            qApp->quit();
        return;
    }
    goUp(ModeBrowse);
}

void fileDialog::goUp(int mode)
{
    // The folder the user comes from is highlighted in the one above: the
    // first step of the way down again, also when missing folders were skipped.
    const QString target = upFolder();
    const int below = target == QLatin1String("/") ? 1 : int(target.size()) + 1;
    keepPlace(currentDir.mid(below).section(QLatin1Char('/'), 0, 0));
    listDir(target, mode);
}

void fileDialog::multiSelect()
{
    keepPlace(currentName(), fileList->currentItem());
    listDir(currentDir, ModeMultiSelect);
}

void fileDialog::multiSelectAll()
{
    // The notice of a folder that can't be listed is no entry and takes no mark.
    for (int i = 0; i < fileList->count(); ++i)
        fileList->checkItem(i, fileList->item(i)->isSelectable());
    showInstruction();
}

void fileDialog::multiSelectNon()
{
    for (int i = 0; i < fileList->count(); ++i)
        fileList->checkItem(i, false);
    showInstruction();
}

void fileDialog::quit_app()
{
    qApp->quit();
}

void fileDialog::about()
{
    const QString about = text("FT_FILEMANAGER") + QStringLiteral("\n\n") + text("FT_ABOUT_TEXT");
    ZMessageDlg *box = new ZMessageDlg(text("FT_ABOUT"), about, 2, 0, nullptr, nullptr, true, 0);
    box->setTitleIcon(QStringLiteral("info_pop.bmp"));
    box->exec();
    delete box;
}
