#pragma once

#include "zkbmainwidget.h"

#include "writeresult.h"
#include "zconfig.h"

#include <QUuid>

#include <functional>

class QCopChannelWatcher;
class QFileSystemWatcher;
class QTimer;
class ZNoticeDlg;
class ZListBox;
class ZSettingItem;

// The settings window of the lock-screen daemon: five rows (Status, AutoLock,
// AutoRun, Skin, WallPaper) and the About and Exit soft keys.
class RSettingInterface : public ZKbMainWidget {
    Q_OBJECT
public:
    RSettingInterface();
    ~RSettingInterface() override;

    // Read-only views for the test suites.
    bool isDaemonRunning() const { return daemonRunning; }
    bool isAutoLockOn() const { return autoLockOn; }
    bool isAutoRunOn() const { return autoRunOn; }
    QUuid uuid() const { return daemonUuid; }
    ZListBox *settingsList() const { return m_listBox; }
    // Whether a write runs in the background now.
    bool isSaving() const { return m_saving; }
    // For the test suites: how long a started daemon has to claim its
    // channel, and a stopped one to let it go (3 s unless set).
    void setDaemonTimeout(int ms);

    void refreshState();
    void loadTexts();
    // The file name under lang/ for a language code ("de-de" -> "Deutsch");
    // empty for English and any language without a file, which read the
    // built-in texts.
    static QString languageFileName(const QByteArray &code);
    // Writes the daemon's record into InstalledDB; false, with the reason, when
    // the write failed.
    Handset::WriteResult registerDaemon();
    // The daemon's record, as registerDaemon writes it.
    ZConfig::Changes daemonRecord() const;

private slots:
    void slotItemClicked(int index);
    void slotAbout();

private:
    QString currentSkin;
    QString wallPaper;
    bool daemonRunning = false;
    bool autoLockOn = false;
    bool autoRunOn = false;
    ZConfig *configIni = nullptr;
    ZConfig *installedDb = nullptr;
    QUuid daemonUuid;
    ZSettingItem *statusItem = nullptr;
    ZSettingItem *autoLockItem = nullptr;
    ZSettingItem *autoRunItem = nullptr;
    ZSettingItem *skinItem = nullptr;
    ZSettingItem *wallPaperItem = nullptr;
    QString textStatus;
    QString textAutoLock;
    QString textAutoRun;
    QString textSkin;
    QString textWallPaper;
    QString textRunning;
    QString textStopped;
    QString textEnabled;
    QString textDisabled;
    QString textAbout;
    QString textExit;
    QString textSkinTitle;
    QString textSkinSelect;
    QString textSkinCancel;
    // The skin chooser's preview, for a skin without a readable picture.
    QString textSkinNoPicture;
    QString textWallError;
    QString textWallMsg1;
    QString textWallMsg2;
    // Shown when a setting could not be written, with the file and one of
    // the reasons below.
    QString textSaveError;
    QString textSaveBusy;
    QString textSaveReadOnlyFile;
    QString textSaveReadOnlyFolder;
    QString textSaveFull;
    QString textSaveNotFile;
    QString textSaveTooLarge;
    QString textSaveUnreadable;
    QString textSaveFailed;
    // Shown, with the program's path, when the daemon is not where it is
    // looked for, or is there but did not come up.
    QString textDaemonMissing;
    QString textDaemonFailed;
    // The About box's lines under the program's name.
    QString textAboutText;

    ZListBox *m_listBox = nullptr;

    // The channel the daemon holds while it runs.
    static QString daemonChannel();
    // Dropped when no daemon holds the channel.
    static void sendToDaemon(const QString &message);

    // One function per row, in the order of the list.
    void switchDaemon();
    void switchAutoLock();
    void switchAutoRun();
    void chooseSkin();
    void chooseWallPaper();
    // The chosen skin's folder name; empty when the chooser was cancelled.
    QString askForSkin();

    // A row with two states: the value text, and the icon img/<icon>_on.png
    // or img/<icon>_off.png.
    static void showSwitch(ZSettingItem *row, bool on, const QString &onText, const QString &offText,
                           const char *icon);
    static void showValue(ZSettingItem *row, const QString &text);
    // The display name in the skin package's skin.ini; empty when it has none.
    static QString skinName(const QString &folderName);

    // Follows the daemon channel's owner, so that the Status row shows the
    // daemon as it is and not only as it was asked to be.
    void startWatchingDaemon();
    void daemonRegistered();
    void daemonUnregistered();
    void checkDaemon();
    void showDaemonState(bool running);
    void showNotice(const QString &text, int timeMs);
    // Names the file and the reason, and stays until OK.
    void showSaveError(const QString &file, Handset::WriteResult why);
    // Writes the changes into the file on a thread of its own while the
    // window goes on painting and taking keys; rows are not activated
    // meanwhile. A quit asked for meanwhile waits for the write to end.
    Handset::WriteResult save(const QString &file, const ZConfig::Changes &changes);
    Handset::WriteResult saveInBackground(const std::function<Handset::WriteResult()> &write);
    QString saveReasonText(Handset::WriteResult why) const;

    // Follows config.ini and the daemon's autostart entry as other programs
    // change them, so that the rows show what is stored now.
    void startWatchingFiles();
    void watchedFileChanged();
    void showStoredState();
    // Runs the start command; false, after a notice saying why, when the
    // daemon can't be started at all.
    bool startDaemon();
    void showDaemonNotice(const QString &text);

    QCopChannelWatcher *m_watcher = nullptr;
    QTimer *m_startTimer = nullptr;
    // A start was asked for and the daemon has not claimed its channel yet.
    bool m_awaitingDaemon = false;
    // The "did not start" notice while it shows, to be withdrawn when the
    // daemon comes up after all.
    ZNoticeDlg *m_daemonNotice = nullptr;
    // A write runs in the background: activating a row does nothing.
    bool m_saving = false;
    QFileSystemWatcher *m_fileWatcher = nullptr;
    QTimer *m_fileSettle = nullptr;
};
