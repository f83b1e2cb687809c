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
            showDaemonState(false);
        } else {
            // In the background, so that the slot does not wait for the daemon.
            // The path in the file system's encoding: in Latin-1 a folder named
            // with anything but ASCII would name a file that is not there.
            const QByteArray command =
                Handset::shellQuote(QFile::encodeName(applicationFolder() + QStringLiteral("Ravik"))) + " &";
            // Its result says nothing about the daemon: the watcher does.
            std::system(command.constData());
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
        const QPixmap image(path, nullptr, Qt::AutoColor);
        const QString *problem = nullptr;
        if (image.width() == 0)
            problem = &textWallMsg1;
        else if (image.width() != 320 || image.height() != 240)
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
    if (!daemonRunning)
        showDaemonState(true);
}

void RSettingInterface::slotDaemonUnregistered()
{
    if (daemonRunning)
        showDaemonState(false);
}

// A while after a start or a stop: the row takes the state the channel shows.
void RSettingInterface::slotDaemonCheck()
{
    const bool running = m_watcher->isRegistered();
    if (running != daemonRunning)
        showDaemonState(running);
}
