#pragma once

#include "zkbmainwidget.h"

#include <QUuid>

class QCopChannelWatcher;
class QTimer;
class ZConfig;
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
    // For the test suites: how long a started daemon has to claim its
    // channel, and a stopped one to let it go (3 s unless set).
    void setDaemonTimeout(int ms);

    void refreshState();
    void loadTexts();
    // The file name under lang/ for a language code ("de-de" -> "Deutsch");
    // empty for English and any language without a file, which read the
    // built-in texts.
    static QString languageFileName(const QByteArray &code);
    // Writes the daemon's record into InstalledDB; false when a write failed.
    bool registerDaemon();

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
    QString textWallError;
    QString textWallMsg1;
    QString textWallMsg2;
    // Shown when a setting could not be written.
    QString textSaveError;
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
    void showSaveError();
    // Runs the start command; false, after a notice saying why, when the
    // daemon can't be started at all.
    bool startDaemon();
    void showDaemonNotice(const QString &text);

    QCopChannelWatcher *m_watcher = nullptr;
    QTimer *m_startTimer = nullptr;
    // A start was asked for and the daemon has not claimed its channel yet.
    bool m_awaitingDaemon = false;
};
