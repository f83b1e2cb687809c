/*
 * Builds the settings window, loads its texts and fills its rows from what is stored. The
 * constructor's order matters: config.ini is opened before loadTexts asks it for the language, the
 * texts are there before the rows that show them, and the rows exist before refreshState paints
 * them. The watchers start last, because they compare what they find with the state refreshState
 * has left in the fields and rows.
 */
#include "rsettinginterface.h"

#include "am_appregistry.h"
#include "applicationfolder.h"
#include "handsetroot.h"
#include "platformtranslator.h"
#include "qcopchannel.h"
#include "zapplication.h"
#include "zconfig.h"
#include "zlistbox.h"
#include "zmessagedlg.h"
#include "zsettingitem.h"
#include "zsoftkey.h"

#include <QImageReader>
#include <QPixmap>

namespace {

// The daemon's identity in the application registry and in its record in
// InstalledDB; it must never change, or the phone would see a new program.
const char DaemonUuid[] = "{e05b318d-0906-47b4-b516-d0e9efe3dad8}";

// The folder and the icon's name are joined without a separator, so applicationFolder() has to end
// in a slash.
void setIcon(ZSettingItem *row, const QString &icon)
{
    // The icons are PNG files: read as such, without asking every image
    // plugin about the file first, which loads them all and was most of an
    // icon's cost at start. A file of another format under that name still loads.
    const QString path = applicationFolder() + icon;
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    row->setPixmap(0, image.isNull() ? QPixmap(path, nullptr, Qt::AutoColor)
                                     : QPixmap::fromImage(image, Qt::AutoColor));
}

}

QString RSettingInterface::daemonChannel()
{
    // Sending, the first look in refreshState and the watcher all take the name from here; it has
    // to be the one the daemon claims, or the Status row would show it stopped.
    return QStringLiteral("/EZX/Vorlaine");
}

void RSettingInterface::showValue(ZSettingItem *row, const QString &text)
{
    // The value is the second of the two sub-items the constructor appends to a row, so both must
    // be there before this is called; the label before it stays as it is.
    row->setSubItem(1, 1, text, false, 1);
}

// Paints only: the matching field, such as autoLockOn, is set by the caller. If the two differed,
// showStoredState would compare against a state the row does not show.
void RSettingInterface::showSwitch(ZSettingItem *row, bool on, const QString &onText, const QString &offText,
                                   const char *icon)
{
    showValue(row, on ? onText : offText);
    setIcon(row, QStringLiteral("img/") + QLatin1String(icon)
                     + (on ? QStringLiteral("_on.png") : QStringLiteral("_off.png")));
}

QString RSettingInterface::skinName(const QString &folderName)
{
    const ZConfig skinIni(applicationFolder() + QStringLiteral("skin/") + folderName + QStringLiteral("/skin.ini"),
                          false);
    return skinIni.readEntry(QStringLiteral("SkinInfo"), QStringLiteral("Name"), QString());
}

RSettingInterface::RSettingInterface()
    : ZKbMainWidget(3, nullptr, nullptr, 0)
    , daemonUuid(QUuid::fromString(QLatin1String(DaemonUuid)))
{
    configIni = new ZConfig(applicationFolder() + QStringLiteral("config.ini"), true);
    installedDb = new ZConfig(Handset::rootedPath(QStringLiteral("/ezxlocal/download/appwrite/am/InstalledDB")),
                              true);

    // Sets the text fields only. Called again later, it does not relabel rows that already exist.
    loadTexts();

    ZKbMainWidget::setAppTitle(QStringLiteral("Vorlaine"));

    m_listBox = new ZListBox(QStringLiteral("%I%M"), this, 0, 40);
    connect(m_listBox, SIGNAL(returnPressed(int)), this, SLOT(slotItemClicked(int)));
    setContentWidget(m_listBox);

    statusItem = new ZSettingItem(m_listBox, QString());
    autoLockItem = new ZSettingItem(m_listBox, QString());
    autoRunItem = new ZSettingItem(m_listBox, QString());
    skinItem = new ZSettingItem(m_listBox, QString());
    wallPaperItem = new ZSettingItem(m_listBox, QString());

    // The order of insertion gives the index slotItemClicked switches on: 0 Status, 1 AutoLock, 2
    // AutoRun, 3 Skin, 4 WallPaper. Move a row here and its case must move too.
    m_listBox->insertItem(statusItem, -1, true);
    m_listBox->insertItem(autoLockItem, -1, true);
    m_listBox->insertItem(autoRunItem, -1, true);
    m_listBox->insertItem(skinItem, -1, true);
    m_listBox->insertItem(wallPaperItem, -1, true);

    // These two icons never change. The other three rows get theirs from showSwitch, since they
    // depend on the state.
    setIcon(skinItem, QStringLiteral("img/skin.png"));
    setIcon(wallPaperItem, QStringLiteral("img/wallpaper.png"));

    // In each row the label comes first and the value second. The values given here, empty for
    // Skin and WallPaper, only hold the place until refreshState writes the real ones.
    statusItem->appendSubItem(1, textStatus, false);
    statusItem->appendSubItem(1, textRunning, false);
    autoLockItem->appendSubItem(1, textAutoLock, false);
    autoLockItem->appendSubItem(1, textEnabled, false);
    autoRunItem->appendSubItem(1, textAutoRun, false);
    autoRunItem->appendSubItem(1, textEnabled, false);
    skinItem->appendSubItem(1, textSkin, false);
    skinItem->appendSubItem(1, QStringLiteral(""), false);
    wallPaperItem->appendSubItem(1, textWallPaper, false);
    wallPaperItem->appendSubItem(1, QStringLiteral(""), false);

    auto *softKey = new ZSoftKey("CST_2A", this, nullptr);
    softKey->setText(0, textAbout, 0);
    softKey->setText(1, textExit, 0);
    softKey->setClickedSlot(0, this, SLOT(slotAbout()));
    softKey->setClickedSlot(1, ZApplication::instance(), SLOT(quit()));
    setCSTWidget(softKey);

    refreshState();
    // From here on the Status row follows the daemon channel's owner, and
    // the other rows follow their files.
    startWatchingDaemon();
    // Stops the settle timer it has itself started, as refreshState has just read the same files.
    startWatchingFiles();
}

// The settings files live as long as the window, which on the phone is the
// life of the process; they hold no open file, so nothing is flushed here.
RSettingInterface::~RSettingInterface()
{
    // The daemon is not told to quit: it goes on running without this window.
    delete configIni;
    delete installedDb;
}

void RSettingInterface::slotAbout()
{
    // The name and version line is the same in every language; only the title and the lines below
    // it come from the language file.
    auto *dlg = new ZMessageDlg(textAbout, QStringLiteral("Vorlaine ver1.0beta\n") + textAboutText,
                                2, 0, this, nullptr, true, 0);
    dlg->exec();
    delete dlg;
}

QString RSettingInterface::languageFileName(const QByteArray &code)
{
    // Only the first two letters count, in either case: "DE_AT" becomes "de". The names returned
    // are file names under lang/, hence "Francais" without its cedilla.
    const QByteArray language = code.left(2).toLower();
    if (language == "de")
        return QStringLiteral("Deutsch");
    if (language == "fr")
        return QStringLiteral("Francais");
    if (language == "es")
        return QStringLiteral("Espanol");
    // English is what the built-in texts are: no file needed.
    return QString();
}

void RSettingInterface::loadTexts()
{
    const QString folder = applicationFolder();
    // The setting holds a file name without its ending, not a code: "Deutsch" leads to
    // lang/Deutsch.ini.
    QString language = configIni->readEntry(QStringLiteral("CONFIG"), QStringLiteral("Language"), QString());
    // A config.ini that names no language (a new user's, or one written by
    // hand without it) speaks the phone's system language, or the user's;
    // in English, the built-in texts.
    if (language.isEmpty())
        language = languageFileName(PlatformTranslator::systemLanguage());
    // For English the name is still empty here and the path becomes lang/.ini; with no such file,
    // each text below takes its fallback.
    ZConfig *lang = new ZConfig(folder + QStringLiteral("lang/") + language + QStringLiteral(".ini"), false);

    const QString group = QStringLiteral("LANGUAGE");
    // Each key falls back by itself, so a language file that lacks one shows English for that text
    // alone. The fallbacks are read as Latin-1, so a built-in text must not be written in UTF-8
    // beyond ASCII.
    const auto read = [&](const char *key, const char *fallback) {
        return lang->readEntry(group, QLatin1String(key), QLatin1String(fallback));
    };
    textStatus = read("MAIN_STATUS", "Status");
    textAutoLock = read("MAIN_AUTOLOCK", "AutoLock");
    textAutoRun = read("MAIN_AUTORUN", "AutoRun");
    textSkin = read("MAIN_SKIN", "Skin");
    textWallPaper = read("MAIN_WALLPAPER", "WallPaper");
    textEnabled = read("MAIN_ENABLED", "Enabled");
    textDisabled = read("MAIN_DISABLED", "Disabled");
    textRunning = read("MAIN_RUNNING", "Running");
    textStopped = read("MAIN_STOPPED", "Stopped");
    textAbout = read("MAIN_ABOUT", "About");
    textExit = read("MAIN_EXIT", "Exit");
    textSkinTitle = read("SKIN_TITLE", "SelectSkin");
    textSkinSelect = read("SKIN_SELECT", "Select");
    textSkinCancel = read("SKIN_CANCEL", "Cancel");
    textSkinNoPicture = read("SKIN_NO_PICTURE", "No picture");
    textWallError = read("WALL_ERROR", "Error");
    textWallMsg1 = read("WALL_MSG1", "not a image file");
    textWallMsg2 = read("WALL_MSG2", "image size must be 320x240");
    textSaveError = read("MAIN_SAVE_ERROR", "cannot save the setting");
    textSaveBusy = read("MAIN_SAVE_BUSY", "Another program kept the file busy.");
    textSaveReadOnlyFile = read("MAIN_SAVE_READONLY_FILE", "The file is read-only.");
    textSaveReadOnlyFolder = read("MAIN_SAVE_READONLY_FOLDER", "Its folder or memory is read-only.");
    textSaveFull = read("MAIN_SAVE_FULL", "The memory is full.");
    textSaveNotFile = read("MAIN_SAVE_NOT_FILE", "It is not a regular file.");
    textSaveTooLarge = read("MAIN_SAVE_TOO_LARGE", "The file would be too large.");
    textSaveUnreadable = read("MAIN_SAVE_UNREADABLE", "The file cannot be read.");
    textSaveFailed = read("MAIN_SAVE_FAILED", "The system refused the write.");
    textDaemonMissing = read("MAIN_DAEMON_MISSING", "The lock daemon is not installed. Looked for:");
    textDaemonFailed = read("MAIN_DAEMON_FAILED", "The lock daemon did not start:");
    textAboutText = read("MAIN_ABOUT_TEXT", "by the handset-programs developers\nQt 6 handset edition");

    delete lang;
}

// Reads everything afresh and repaints each row, changed or not; showStoredState is the variant
// for changes noticed later.
void RSettingInterface::refreshState()
{
    const QString config = QStringLiteral("CONFIG");
    autoLockOn = configIni->readBoolEntry(config, QStringLiteral("AutoLock"), false);

    auto *registry = new AM_AppRegistry(nullptr, nullptr);
    registry->init();
    // The answer comes back through the second argument, straight into the field.
    registry->isAutoStartEnabled(daemonUuid, autoRunOn);
    delete registry;

    // These two fields are copies from this moment: choosing a skin or wallpaper later updates the
    // file and the rows, not them. Read config.ini for the current value.
    currentSkin = configIni->readEntry(config, QStringLiteral("CurrentSkin"), QString());
    wallPaper = configIni->readEntry(config, QStringLiteral("WallPaper"), QString());
    // Asks the channel directly, since on the first call there is no watcher yet. This also sets
    // daemonRunning and, without a daemon, disables the four other rows, which still get their
    // values below.
    showDaemonState(QCopChannel::isRegistered(daemonChannel()));
    showSwitch(autoRunItem, autoRunOn, textEnabled, textDisabled, "autorun");
    showSwitch(autoLockItem, autoLockOn, textEnabled, textDisabled, "autolock");
    showValue(skinItem, skinName(currentSkin));
    // Shows the file name alone: in "/ezxlocal/download/mystuff/a.png" the last slash is at 26, so
    // the text from 27 on is "a.png". Without a slash lastIndexOf gives -1 and the whole text is
    // kept, so an empty setting stays empty.
    showValue(wallPaperItem, wallPaper.mid(wallPaper.lastIndexOf(QLatin1Char('/')) + 1));
}
