#include "rsettinginterface.h"

#include "am_appregistry.h"
#include "qcopchannel.h"
#include "zconfig.h"
#include "znoticedlg.h"
#include "zsettingitem.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// How long after the first change of a burst the rows read the files again:
// a burst of writes costs one read, and the rows follow well within a second.
constexpr int SettleMs = 150;

}

Handset::WriteResult RSettingInterface::save(const QString &file, const ZConfig::Changes &changes)
{
    // An object of the thread's own: nothing of the window's is touched there.
    return saveInBackground([file, changes] { return ZConfig(file).writeEntries(changes); });
}

Handset::WriteResult RSettingInterface::saveInBackground(const std::function<Handset::WriteResult()> &write)
{
    // Another writer may hold the file's lock for up to two seconds: waited
    // for on the GUI thread, the window would stop painting and answering.
    m_saving = true;
    Handset::WriteResult result = Handset::WriteResult::Failed;
    std::unique_ptr<QThread> thread(QThread::create([&result, &write] { result = write(); }));
    QEventLoop loop;
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // Returns early when the program is told to quit; it then ends once the
    // write has finished or given up.
    loop.exec();
    thread->wait();
    m_saving = false;
    return result;
}

QString RSettingInterface::saveReasonText(Handset::WriteResult why) const
{
    switch (why.reason()) {
    case Handset::WriteResult::Busy:
        return textSaveBusy;
    case Handset::WriteResult::ReadOnlyFile:
        return textSaveReadOnlyFile;
    case Handset::WriteResult::ReadOnlyFolder:
        return textSaveReadOnlyFolder;
    case Handset::WriteResult::MediumFull:
        return textSaveFull;
    case Handset::WriteResult::NotRegularFile:
        return textSaveNotFile;
    case Handset::WriteResult::TooLarge:
        return textSaveTooLarge;
    case Handset::WriteResult::Unreadable:
        return textSaveUnreadable;
    case Handset::WriteResult::Written:
    case Handset::WriteResult::Failed:
        break;
    }
    return textSaveFailed;
}

void RSettingInterface::showSaveError(const QString &file, Handset::WriteResult why)
{
    showNotice(textSaveError + QLatin1Char('\n') + file + QLatin1Char('\n') + saveReasonText(why), 0);
}

void RSettingInterface::startWatchingFiles()
{
    m_fileWatcher = new QFileSystemWatcher(this);
    m_fileSettle = new QTimer(this);
    m_fileSettle->setSingleShot(true);
    m_fileSettle->setInterval(SettleMs);
    connect(m_fileSettle, &QTimer::timeout, this, &RSettingInterface::showStoredState);
    connect(m_fileWatcher, &QFileSystemWatcher::fileChanged, this, &RSettingInterface::watchedFileChanged);
    connect(m_fileWatcher, &QFileSystemWatcher::directoryChanged, this, &RSettingInterface::watchedFileChanged);
    watchedFileChanged();
    m_fileSettle->stop();
}

void RSettingInterface::watchedFileChanged()
{
    // A file replaced by a rename (as every settings write does) is a new
    // file the watcher does not follow; its folder tells of the rename, and
    // the file is watched again. A file not there yet is found by its folder.
    const QString files[] = {configIni->path(), AM_AppRegistry::flagFile(daemonUuid)};
    for (const QString &file : files) {
        const QString folder = QFileInfo(file).absolutePath();
        if (!m_fileWatcher->directories().contains(folder) && QFileInfo(folder).isDir())
            m_fileWatcher->addPath(folder);
        if (!m_fileWatcher->files().contains(file) && QFileInfo(file).isFile())
            m_fileWatcher->addPath(file);
    }
    // Started by the first change of a burst and not pushed back by the
    // others, so that a steady stream of writes still shows.
    if (!m_fileSettle->isActive())
        m_fileSettle->start();
}

// Like refreshState, but a row is painted only when what is stored differs
// from what it shows: the window's own writes cause no flicker.
void RSettingInterface::showStoredState()
{
    const QString config = QStringLiteral("CONFIG");
    const bool autoLock = configIni->readBoolEntry(config, QStringLiteral("AutoLock"), false);
    if (autoLock != autoLockOn) {
        autoLockOn = autoLock;
        showSwitch(autoLockItem, autoLockOn, textEnabled, textDisabled, "autolock");
    }

    bool autoRun = false;
    AM_AppRegistry registry(nullptr, nullptr);
    registry.init();
    registry.isAutoStartEnabled(daemonUuid, autoRun);
    if (autoRun != autoRunOn) {
        autoRunOn = autoRun;
        showSwitch(autoRunItem, autoRunOn, textEnabled, textDisabled, "autorun");
    }

    const QString skin = skinName(configIni->readEntry(config, QStringLiteral("CurrentSkin"), QString()));
    if (skinItem->value() != skin)
        showValue(skinItem, skin);
    const QString paper = configIni->readEntry(config, QStringLiteral("WallPaper"), QString());
    const QString paperName = paper.mid(paper.lastIndexOf(QLatin1Char('/')) + 1);
    if (wallPaperItem->value() != paperName)
        showValue(wallPaperItem, paperName);
}
