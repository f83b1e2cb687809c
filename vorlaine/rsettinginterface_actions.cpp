#include "rsettinginterface.h"

#include "am_appregistry.h"
#include "applicationfolder.h"
#include "qcopchannel.h"
#include "qcopchannelwatcher.h"
#include "rskinselectdlg.h"
#include "shellquote.h"
#include "stuff_insert_dialog.h"
#include "zconfig.h"
#include "znoticedlg.h"
#include "zsettingitem.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

#include <cstdlib>

namespace {

const char DaemonChannel[] = "/EZX/Vorlaine";
const char ConfigGroup[] = "CONFIG";

// How long a freshly started daemon has to claim its channel before the
// Status row admits that it did not come up.
constexpr int DaemonStartTimeoutMs = 3000;

void sendToDaemon(const char *message)
{
    QCopChannel::send(QLatin1String(DaemonChannel), QLatin1String(message));
}

void setRowState(ZSettingItem *row, const QString &text, const char *icon)
{
    row->setSubItem(1, 1, text, false, 1);
    row->setPixmap(0, QPixmap(applicationFolder() + QLatin1String(icon), nullptr, Qt::AutoColor));
}

void setRowValue(ZSettingItem *row, const QString &text)
{
    row->setSubItem(1, 1, text, false, 1);
}

QString skinDisplayName(const QString &folderName)
{
    ZConfig *skinIni = new ZConfig(applicationFolder() + QStringLiteral("skin/") + folderName
                                       + QStringLiteral("/skin.ini"),
                                   false);
    const QString name = skinIni->readEntry(QStringLiteral("SkinInfo"), QStringLiteral("Name"), QString());
    delete skinIni;
    return name;
}

QString daemonProgram()
{
    return applicationFolder() + QStringLiteral("Ravik");
}

enum class Picture { NotAnImage, WrongSize, Fits };

// Judged by the picture's header, so that a photo too large to decode here
// is still a picture of the wrong size and not "not an image". Only one of
// the right size, small by definition, is decoded, so that a file whose
// header promises more than its data holds is not taken.
Picture judgeWallPaper(const QString &path)
{
    // A FIFO or a device would block the reader or never end.
    if (!QFileInfo(path).isFile())
        return Picture::NotAnImage;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return Picture::NotAnImage;
    const QSize wanted(320, 240);
    QSize size = reader.size();
    if (size.isValid() && size != wanted)
        return Picture::WrongSize;
    // Either the right size, or a format that tells its size only by decoding.
    const QImage image = reader.read();
    if (image.isNull())
        return Picture::NotAnImage;
    return image.size() == wanted ? Picture::Fits : Picture::WrongSize;
}

// Switches the daemon's automatic start; false when the registry refused.
bool switchAutoStart(const QUuid &uuid, bool on)
{
    auto *registry = new AM_AppRegistry(nullptr, nullptr);
    registry->init();
    // The registry answers 0 on success.
    const bool ok = registry->setAutoStartEnabled(uuid, on) == 0;
    delete registry;
    return ok;
}

}

void RSettingInterface::slotItemClicked(int index)
{
    const QString config = QLatin1String(ConfigGroup);

    switch (index) {
    case 0:
        if (daemonRunning) {
            sendToDaemon("Quit()");
            m_awaitingDaemon = false;
            showDaemonState(false);
        } else {
            if (!startDaemon())
                break;
            showDaemonState(true);
        }
        // The row shows the expected state at once; the watcher then puts it
        // right if the daemon never claims its channel or lingers after Quit().
        startWatchingDaemon();
        m_startTimer->start();
        break;

    case 1: {
        const bool on = !autoLockOn;
        sendToDaemon(on ? "enableAutoLock()" : "disableAutoLock()");
        if (!configIni->writeEntry(config, QStringLiteral("AutoLock"), on)) {
            // The daemon must not act on a state the file does not hold.
            sendToDaemon(on ? "disableAutoLock()" : "enableAutoLock()");
            showSaveError();
            break;
        }
        if (on)
            setRowState(autoLockItem, textEnabled, "img/autolock_on.png");
        else
            setRowState(autoLockItem, textDisabled, "img/autolock_off.png");
        autoLockOn = on;
        break;
    }

    case 2: {
        const bool on = !autoRunOn;
        if (on && !registerDaemon()) {
            showSaveError();
            break;
        }
        if (!switchAutoStart(daemonUuid, on)) {
            // Put back whatever the registry may have half taken.
            switchAutoStart(daemonUuid, autoRunOn);
            showSaveError();
            break;
        }
        if (!configIni->writeEntry(config, QStringLiteral("AutoRun"), on)) {
            switchAutoStart(daemonUuid, autoRunOn);
            showSaveError();
            break;
        }
        if (on)
            setRowState(autoRunItem, textEnabled, "img/autorun_on.png");
        else
            setRowState(autoRunItem, textDisabled, "img/autorun_off.png");
        autoRunOn = on;
        break;
    }

    case 3: {
        auto *chooser = new RSkinSelectDlg(textSkinTitle, textSkinSelect, textSkinCancel);
        if (chooser->exec() == 0) {
            delete chooser;
            break;
        }
        const QString folderName = chooser->selectedSkin;
        delete chooser;
        // Select pressed with no skin highlighted names no package: writing it
        // would blank the skin and point the wallpaper at nothing.
        if (folderName.isEmpty())
            break;

        const QString oldSkin = configIni->readEntry(config, QStringLiteral("CurrentSkin"), QString());
        const QString wallPaperPath =
            applicationFolder() + QStringLiteral("skin/") + folderName + QStringLiteral("/background.png");
        if (!configIni->writeEntry(config, QStringLiteral("CurrentSkin"), folderName)) {
            showSaveError();
            break;
        }
        if (!configIni->writeEntry(config, QStringLiteral("WallPaper"), wallPaperPath)) {
            // A skin without its background would be half a change: take the
            // skin back too. Should that fail as well, the daemon is told to
            // follow what the file holds now, and the row shows it.
            const bool restored = configIni->writeEntry(config, QStringLiteral("CurrentSkin"), oldSkin);
            if (!restored) {
                setRowValue(skinItem, skinDisplayName(folderName));
                sendToDaemon("reloadConfig()");
            }
            showSaveError();
            break;
        }
        setRowValue(skinItem, skinDisplayName(folderName));
        sendToDaemon("reloadConfig()");
        break;
    }

    case 4: {
        auto *picker = new STUFF_INSERT_Dialog(4, QStringList(), QStringLiteral("/ezxlocal/download/mystuff"),
                                               QStringLiteral("Vorlaine"), this, false, nullptr, true, 0);
        if (picker->exec() != 1) {
            delete picker;
            break;
        }
        const QString path = picker->getFileName();
        const Picture picture = judgeWallPaper(path);
        const QString *problem = nullptr;
        if (picture == Picture::NotAnImage)
            problem = &textWallMsg1;
        else if (picture == Picture::WrongSize)
            problem = &textWallMsg2;
        if (problem) {
            auto *notice = new ZNoticeDlg(1, 1000, textWallError, *problem, this, nullptr, true, 0);
            notice->exec();
            delete notice;
            delete picker;
            break;
        }
        if (!configIni->writeEntry(config, QStringLiteral("WallPaper"), path)) {
            delete picker;
            showSaveError();
            break;
        }
        setRowValue(wallPaperItem, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        sendToDaemon("reloadConfig()");
        delete picker;
        break;
    }

    default:
        break;
    }
}

void RSettingInterface::showDaemonState(bool running)
{
    if (running)
        setRowState(statusItem, textRunning, "img/status_on.png");
    else
        setRowState(statusItem, textStopped, "img/status_off.png");
    ZSettingItem *const daemonRows[] = {autoLockItem, autoRunItem, skinItem, wallPaperItem};
    for (ZSettingItem *row : daemonRows)
        row->setSelectable(running);
    for (ZSettingItem *row : daemonRows)
        row->setEnabled(running);
    daemonRunning = running;
}

void RSettingInterface::showSaveError()
{
    auto *notice = new ZNoticeDlg(1, 1000, textWallError, textSaveError, this, nullptr, true, 0);
    notice->exec();
    delete notice;
}

bool RSettingInterface::startDaemon()
{
    const QString program = daemonProgram();
    const QFileInfo info(program);
    if (!info.exists()) {
        showDaemonNotice(textDaemonMissing);
        return false;
    }
    if (!info.isFile() || !info.isExecutable()) {
        showDaemonNotice(textDaemonFailed);
        return false;
    }
    // In the background, so that the slot does not wait for the daemon.
    // The path in the file system's encoding: in Latin-1 a folder named
    // with anything but ASCII would name a file that is not there.
    const QByteArray command = Handset::shellQuote(QFile::encodeName(program)) + " &";
    // With the "&" the shell answers 0 once the daemon is on its way; any
    // other answer means no shell ran the command. Whether the daemon then
    // comes up is for the watcher and the timer to tell.
    if (std::system(command.constData()) != 0) {
        showDaemonNotice(textDaemonFailed);
        return false;
    }
    m_awaitingDaemon = true;
    return true;
}

// The notice names the path, so that a user can see where the daemon was
// looked for. It stays until dismissed: a path takes longer than a second to read.
void RSettingInterface::showDaemonNotice(const QString &text)
{
    auto *notice = new ZNoticeDlg(1, 0, textWallError, text + QLatin1Char('\n') + daemonProgram(), this, nullptr,
                                  true, 0);
    notice->exec();
    delete notice;
}

void RSettingInterface::setDaemonTimeout(int ms)
{
    startWatchingDaemon();
    m_startTimer->setInterval(ms);
}

void RSettingInterface::startWatchingDaemon()
{
    if (m_watcher)
        return;
    m_watcher = new QCopChannelWatcher(QLatin1String(DaemonChannel), this);
    connect(m_watcher, SIGNAL(registered()), this, SLOT(slotDaemonRegistered()));
    connect(m_watcher, SIGNAL(unregistered()), this, SLOT(slotDaemonUnregistered()));
    m_startTimer = new QTimer(this);
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(DaemonStartTimeoutMs);
    connect(m_startTimer, SIGNAL(timeout()), this, SLOT(slotDaemonCheck()));
    // A daemon that came or went between the first look at the channel and the
    // watcher's own look sends no signal: take the watcher's answer now.
    if (m_watcher->isRegistered() != daemonRunning)
        showDaemonState(m_watcher->isRegistered());
}

void RSettingInterface::slotDaemonRegistered()
{
    m_awaitingDaemon = false;
    if (!daemonRunning)
        showDaemonState(true);
}

void RSettingInterface::slotDaemonUnregistered()
{
    if (daemonRunning)
        showDaemonState(false);
}

// A while after a start or a stop: the row takes the state the channel shows.
// A daemon that was started and has not come up is told of; should it come
// after all, the watcher still shows it running.
void RSettingInterface::slotDaemonCheck()
{
    const bool running = m_watcher->isRegistered();
    const bool failedToStart = m_awaitingDaemon && !running;
    m_awaitingDaemon = false;
    if (running != daemonRunning)
        showDaemonState(running);
    if (failedToStart)
        showDaemonNotice(textDaemonFailed);
}
