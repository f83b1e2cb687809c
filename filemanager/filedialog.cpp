#include "filedialog.h"

#include "filenamebytes.h"
#include "handsetlook.h"
#include "languagecatalogue.h"
#include "shellcommands.h"
#include "zapplication.h"
#include "zglobal.h"
#include "zlistbox.h"
#include "zoptionsmenu.h"
#include "zsoftkey.h"

#include <QCoreApplication>
#include <QTimer>

fileDialog::fileDialog()
    : ZPopup(0, nullptr, nullptr, true, 0, 0)
{
    // The command line as the application object keeps it. Without one (a
    // plain QApplication) the window starts as if it had no arguments.
    if (ZApplication *app = ZApplication::instance()) {
        argCount = app->argc();
        argValues = app->argv();
    }
    catalogue = new LanguageCatalogue(argCount > 0 ? argValues[0] : nullptr);

    sourcePath = QLatin1String("");
    currentDir = QStringLiteral("/");
    nameFilter = QString();

    // The first lookup loads the catalogue.
    setTitle(text("FT_FILEMANAGER"));
    setTitleIcon(iconReader.getIcon(QStringLiteral("fm_folder_small.bmp"), true));

    if (argCount > 1)
        currentDir = Handset::decodeFileName(QByteArray(argValues[1]));
    if (argCount > 2)
        nameFilter = QString::fromUtf8(argValues[2]);

    fileList = new ZListBox(QStringLiteral("%I%M"), this, 0, 40);
    insertChild(fileList, -1);

    softKey = getSoftKey();
    softKey->setClickedSlot(1, this, SLOT(back()));
    softKey->setText(0, QCoreApplication::translate("fileDialog", "TXT_RID_SOFTKEY_OPTIONS", "Options"), 0);
    softKey->setText(1, QCoreApplication::translate("fileDialog", "TXT_RID_SOFTKEY_BACK", "Back"), 0);
    softKey->setTextForOptMenuHide(QCoreApplication::translate("fileDialog", "TXT_RID_SOFTKEY_OPTIONS", "Options"));
    softKey->setTextForOptMenuShow(QCoreApplication::translate("fileDialog", "TXT_RID_SOFTKEY_SELECT", "Select"),
                                   QCoreApplication::translate("fileDialog", "TXT_RID_OPTION_CANCEL", "Cancel"));

    const QRect content = ZGlobal::getContentR(false);
    optionsMenu = new ZOptionsMenu(content, this, nullptr, 0, 55);
    manageMenu = new ZOptionsMenu(content, this, nullptr, 0, 55);

    findPause = new QTimer(this);
    findPause->setSingleShot(true);
    connect(findPause, SIGNAL(timeout()), this, SLOT(endFind()));
    connect(fileList, SIGNAL(keyTyped(QString)), this, SLOT(findTyped(QString)));

    // Loaded before the first listing, whose instruction line is the
    // window's first text: the bus the accessibility bridge then asks for is
    // being connected on the reading thread meanwhile (main.cpp).
    Handset::Look::loadFaces();
    recoverStoppedPastes();
    listDir(currentDir, ModeBrowse);

    connect(fileList, SIGNAL(selected(int)), this, SLOT(obj_selected(int)));
}

fileDialog::~fileDialog()
{
    stopReading();
    delete catalogue;
    catalogue = nullptr;
}

QString fileDialog::fullPath(const QString &folder, const QString &name)
{
    return ShellCommands::joinInFolder(folder, name, ShellCommands::AtRoot::OneSlash);
}
QString fileDialog::text(const char *key) const
{
    return catalogue ? catalogue->lookup(key) : QString();
}

QLocale fileDialog::catalogueLocale() const
{
    return catalogue ? catalogue->locale() : QLocale();
}
