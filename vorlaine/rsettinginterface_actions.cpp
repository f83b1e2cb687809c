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
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace {

const char ConfigGroup[] = "CONFIG";

// How long a freshly started daemon has to claim its channel before the
// Status row admits that it did not come up.
constexpr int DaemonStartTimeoutMs = 3000;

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

// Switches the daemon's automatic start; the registry's reason when it refused.
Handset::WriteResult switchAutoStart(const QUuid &uuid, bool on)
{
    AM_AppRegistry registry(nullptr, nullptr);
    registry.init();
    // The registry answers 0 on success.
    if (registry.setAutoStartEnabled(uuid, on) == 0)
        return Handset::WriteResult::Written;
    const Handset::WriteResult why = registry.lastWriteResult();
    return why ? Handset::WriteResult::Failed : why;
}

ZConfig::Changes oneChange(const QString &key, const QString &value)
{
    ZConfig::Changes change;
    change.set(QLatin1String(ConfigGroup), key, value);
    return change;
}

ZConfig::Changes oneChange(const QString &key, bool value)
{
    ZConfig::Changes change;
    change.set(QLatin1String(ConfigGroup), key, value);
    return change;
}

}

void RSettingInterface::sendToDaemon(const QString &message)
{
    QCopChannel::send(daemonChannel(), message);
}

void RSettingInterface::slotItemClicked(int index)
{
    // A row activated again while its write waits for the file.
    if (m_saving)
        return;
    switch (index) {
    case 0:
        switchDaemon();
        break;
    case 1:
        switchAutoLock();
        break;
    case 2:
        switchAutoRun();
        break;
    case 3:
        chooseSkin();
        break;
    case 4:
        chooseWallPaper();
        break;
    default:
        break;
    }
}

void RSettingInterface::switchDaemon()
{
    if (daemonRunning) {
        sendToDaemon(QStringLiteral("Quit()"));
        m_awaitingDaemon = false;
        showDaemonState(false);
    } else {
        if (!startDaemon())
            return;
        showDaemonState(true);
    }
    // The row shows the expected state at once; the watcher then puts it
    // right if the daemon never claims its channel or lingers after Quit().
    startWatchingDaemon();
    m_startTimer->start();
}

void RSettingInterface::switchAutoLock()
{
    // What the file holds now, which another program may have changed.
    const bool on = !configIni->readBoolEntry(QLatin1String(ConfigGroup), QStringLiteral("AutoLock"), false);
    // Saved first: the daemon must never act on a state the file does not hold.
    const Handset::WriteResult saved = save(configIni->path(), oneChange(QStringLiteral("AutoLock"), on));
    if (!saved) {
        showSaveError(configIni->path(), saved);
        return;
    }
    sendToDaemon(on ? QStringLiteral("enableAutoLock()") : QStringLiteral("disableAutoLock()"));
    showSwitch(autoLockItem, on, textEnabled, textDisabled, "autolock");
    autoLockOn = on;
}

void RSettingInterface::switchAutoRun()
{
    bool was = false;
    {
        AM_AppRegistry registry(nullptr, nullptr);
        registry.init();
        registry.isAutoStartEnabled(daemonUuid, was);
    }
    const bool on = !was;
    const QString flagFile = AM_AppRegistry::flagFile(daemonUuid);
    if (on) {
        const Handset::WriteResult registered = save(installedDb->path(), daemonRecord());
        if (!registered) {
            showSaveError(installedDb->path(), registered);
            return;
        }
    }
    const QUuid uuid = daemonUuid;
    const auto autoStart = [this, uuid](bool state) {
        return saveInBackground([uuid, state] { return switchAutoStart(uuid, state); });
    };
    const Handset::WriteResult switched = autoStart(on);
    if (!switched) {
        // Put back whatever the registry may have half taken.
        autoStart(was);
        showSaveError(flagFile, switched);
        return;
    }
    const Handset::WriteResult saved = save(configIni->path(), oneChange(QStringLiteral("AutoRun"), on));
    if (!saved) {
        autoStart(was);
        showSaveError(configIni->path(), saved);
        return;
    }
    showSwitch(autoRunItem, on, textEnabled, textDisabled, "autorun");
    autoRunOn = on;
}

QString RSettingInterface::askForSkin()
{
    const auto chooser = std::make_unique<RSkinSelectDlg>(textSkinTitle, textSkinSelect, textSkinCancel);
    chooser->setNoPictureText(textSkinNoPicture);
    // The file, not the row's start-up copy: a skin chosen since is the one in use.
    chooser->highlightSkin(configIni->readEntry(QLatin1String(ConfigGroup), QStringLiteral("CurrentSkin"), QString()));
    if (chooser->exec() == 0)
        return QString();
    return chooser->selectedSkin;
}

void RSettingInterface::chooseSkin()
{
    const QString folderName = askForSkin();
    // Select pressed with no skin highlighted names no package: writing it
    // would blank the skin and point the wallpaper at nothing.
    if (folderName.isEmpty())
        return;

    const QString config = QLatin1String(ConfigGroup);
    const QString wallPaperPath =
        applicationFolder() + QStringLiteral("skin/") + folderName + QStringLiteral("/background.png");
    // One replace for both: a skin without its background would be half a
    // change, and the daemon hears of it only once the file holds both.
    ZConfig::Changes changes;
    changes.set(config, QStringLiteral("CurrentSkin"), folderName).set(config, QStringLiteral("WallPaper"), wallPaperPath);
    const Handset::WriteResult saved = save(configIni->path(), changes);
    if (!saved) {
        showSaveError(configIni->path(), saved);
        return;
    }
    showValue(skinItem, skinName(folderName));
    sendToDaemon(QStringLiteral("reloadConfig()"));
}

void RSettingInterface::chooseWallPaper()
{
    auto picker = std::make_unique<STUFF_INSERT_Dialog>(4, QStringList(), QStringLiteral("/ezxlocal/download/mystuff"),
                                                        QStringLiteral("Vorlaine"), this, false, nullptr, true, 0);
    if (picker->exec() != 1)
        return;
    const QString path = picker->getFileName();
    switch (judgeWallPaper(path)) {
    case Picture::NotAnImage:
        showNotice(textWallMsg1, 1000);
        return;
    case Picture::WrongSize:
        showNotice(textWallMsg2, 1000);
        return;
    case Picture::Fits:
        break;
    }
    picker.reset();
    const Handset::WriteResult saved = save(configIni->path(), oneChange(QStringLiteral("WallPaper"), path));
    if (!saved) {
        showSaveError(configIni->path(), saved);
        return;
    }
    showValue(wallPaperItem, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    sendToDaemon(QStringLiteral("reloadConfig()"));
}

void RSettingInterface::showDaemonState(bool running)
{
    showSwitch(statusItem, running, textRunning, textStopped, "status");
    // The other settings mean something only to a running daemon.
    ZSettingItem *const daemonRows[] = {autoLockItem, autoRunItem, skinItem, wallPaperItem};
    for (ZSettingItem *row : daemonRows)
        row->setSelectable(running);
    for (ZSettingItem *row : daemonRows)
        row->setEnabled(running);
    daemonRunning = running;
}

void RSettingInterface::showNotice(const QString &text, int timeMs)
{
    const auto notice = std::make_unique<ZNoticeDlg>(1, timeMs, textWallError, text, this, nullptr, true, 0);
    notice->exec();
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
    const auto notice = std::make_unique<ZNoticeDlg>(1, 0, textWallError, text + QLatin1Char('\n') + daemonProgram(),
                                                     this, nullptr, true, 0);
    m_daemonNotice = notice.get();
    notice->exec();
    m_daemonNotice = nullptr;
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
    m_watcher = new QCopChannelWatcher(daemonChannel(), this);
    connect(m_watcher, &QCopChannelWatcher::registered, this, &RSettingInterface::daemonRegistered);
    connect(m_watcher, &QCopChannelWatcher::unregistered, this, &RSettingInterface::daemonUnregistered);
    m_startTimer = new QTimer(this);
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(DaemonStartTimeoutMs);
    connect(m_startTimer, &QTimer::timeout, this, &RSettingInterface::checkDaemon);
    // A daemon that came or went between the first look at the channel and the
    // watcher's own look sends no signal: take the watcher's answer now.
    if (m_watcher->isRegistered() != daemonRunning)
        showDaemonState(m_watcher->isRegistered());
}

void RSettingInterface::daemonRegistered()
{
    m_awaitingDaemon = false;
    if (!daemonRunning)
        showDaemonState(true);
    // A daemon slow to come up: the notice that it did not start is no longer true.
    if (m_daemonNotice)
        m_daemonNotice->accept();
}

void RSettingInterface::daemonUnregistered()
{
    if (daemonRunning)
        showDaemonState(false);
}

// A while after a start or a stop: the row takes the state the channel shows.
// A daemon that was started and has not come up is told of; should it come
// after all, the watcher still shows it running.
void RSettingInterface::checkDaemon()
{
    const bool running = m_watcher->isRegistered();
    const bool failedToStart = m_awaitingDaemon && !running;
    m_awaitingDaemon = false;
    if (running != daemonRunning)
        showDaemonState(running);
    if (failedToStart)
        showDaemonNotice(textDaemonFailed);
}
