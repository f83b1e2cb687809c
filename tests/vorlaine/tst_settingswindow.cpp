// The settings window as it opens: its five rows, their values and icons for
// each state the stored settings and the daemon can be in, which rows the user
// can reach, the soft keys, the About box and the Exit key.

#include "settingsfixture.h"

#include "am_appregistry.h"
#include "rsettinginterface.h"
#include "zconfig.h"
#include "zkbmainwidget.h"
#include "zlistbox.h"
#include "zmessagedlg.h"
#include "zsettingitem.h"
#include "zsoftkey.h"

#include <QSignalSpy>
#include <QTimer>

using namespace SettingsFixture;
using namespace TestSupport;

namespace {

// Row titles in list order: the index here is the index row() takes, so a row added to or moved in
// the window must be changed here as well as in the loops that count to five.
const char *const Titles[] = {"Status", "AutoLock", "AutoRun", "Skin", "WallPaper"};

// The cast is unchecked: each item of the settings list has to be a ZSettingItem, and the index
// has to be within the list. rowsShowTheState() therefore compares the count before it asks for a
// row.
ZSettingItem *row(RSettingInterface &window, int index)
{
    return static_cast<ZSettingItem *>(window.settingsList()->item(index));
}

// QImage's comparison also looks at the pixel format, so shown and expected pictures are both
// brought to this one format before they are compared.
QImage asImage(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}

class TestSettingsWindow : public QObject {
    Q_OBJECT
public:
    // Only a reference is kept, so the folder must outlive the suite.
    explicit TestSettingsWindow(AppFolder &folder) : m_folder(folder) {}

private slots:
    void init();
    void cleanup();

    void rowsShowTheState_data();
    void rowsShowTheState();
    void greyedRowsCannotBeReached_data();
    void greyedRowsCannotBeReached();
    void filesComeFromTheProgramsFolder();
    void missingIconsLeaveRowsWithoutIcon();
    void iconOfAnotherFormatStillShows();
    void softKeysAndTitle();
    void aboutBox();
    void exitEndsTheProgram();

private:
    // The expected picture, read straight from the program folder. The name must be that of an
    // existing icon: a missing file gives a null image, the same as a row without an icon gives.
    QImage icon(const QString &name) const
    {
        return QImage(m_folder.path() + "img/" + name + ".png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Writes the autostart flag under the window's own uuid, so init() must have filled m_uuid. A
    // failed QCOMPARE leaves only this helper: the test is marked as failed, but its caller runs
    // on.
    void setRegistryAutoStart(bool on)
    {
        AM_AppRegistry registry;
        QCOMPARE(registry.init(), 0);
        QCOMPARE(registry.setAutoStartEnabled(m_uuid, on), 0);
    }

    AppFolder &m_folder;
    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<StandInDaemon> m_daemon;
    // Taken from a probe window before the first test and kept for the rest of the run.
    QUuid m_uuid;
};

// Runs before each test and each data row. The daemon is only created here, not started: a test
// that wants it running calls start() before it opens its window.
void TestSettingsWindow::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    // Tests write config.ini, overwrite skin.png and delete img, so the next one needs the folder
    // put back to its starting state.
    QVERIFY(m_folder.reset());
    // A daemon already on the channel would make the "stopped" cases show a running one, so the
    // test ends here rather than fail later for a puzzling reason.
    QVERIFY2(!QCopChannel::isRegistered(daemonChannel()), "a daemon from elsewhere holds the channel");
    m_daemon = std::make_unique<StandInDaemon>(m_root->work() + "/ravik.log");
    // The probe comes after the root and the folder are ready, since building a window already
    // reads from them.
    if (m_uuid.isNull()) {
        RSettingInterface probe;
        m_uuid = probe.uuid();
    }
}

// The daemon goes first, as its log lies in the root's work folder.
void TestSettingsWindow::cleanup()
{
    m_daemon.reset();
    m_root.reset();
}

void TestSettingsWindow::rowsShowTheState_data()
{
    QTest::addColumn<bool>("daemon");
    QTest::addColumn<QByteArray>("config");     // config.ini; null: no file
    QTest::addColumn<bool>("registryAutoRun");
    QTest::addColumn<QString>("statusValue");
    QTest::addColumn<QString>("statusIcon");
    QTest::addColumn<QString>("autoLockValue");
    QTest::addColumn<QString>("autoLockIcon");
    QTest::addColumn<QString>("autoRunValue");
    QTest::addColumn<QString>("autoRunIcon");
    QTest::addColumn<QString>("skinValue");
    QTest::addColumn<QString>("wallPaperValue");

    // A null array means that no file is written. The "empty-config" row passes QByteArray("")
    // instead, which is empty but not null, so there a file of no bytes is written.
    const QByteArray none;
    QTest::newRow("no-config-stopped") << false << none << false << "Stopped" << "status_off" << "Disabled"
                                       << "autolock_off" << "Disabled" << "autorun_off" << "" << "";
    QTest::newRow("no-config-running") << true << none << false << "Running" << "status_on" << "Disabled"
                                       << "autolock_off" << "Disabled" << "autorun_off" << "" << "";
    QTest::newRow("autolock-on-while-stopped")
        << false << QByteArray("[CONFIG]\nAutoLock = true\n") << false << "Stopped" << "status_off" << "Enabled"
        << "autolock_on" << "Disabled" << "autorun_off" << "" << "";
    QTest::newRow("autorun-comes-from-the-registry")
        << true << QByteArray("[CONFIG]\nAutoRun = false\n") << true << "Running" << "status_on" << "Disabled"
        << "autolock_off" << "Enabled" << "autorun_on" << "" << "";
    QTest::newRow("autorun-key-alone-is-not-read")
        << true << QByteArray("[CONFIG]\nAutoRun = true\n") << false << "Running" << "status_on" << "Disabled"
        << "autolock_off" << "Disabled" << "autorun_off" << "" << "";
    // CurrentSkin names the skin's folder, and the row shows the Name from that folder's ini,
    // "Night Sky". The wallpaper shows what follows the last slash: /x/y/a.png gives a.png.
    QTest::newRow("skin-shows-its-name")
        << true << QByteArray("[CONFIG]\nCurrentSkin = night\nWallPaper = /x/y/a.png\n") << false << "Running"
        << "status_on" << "Disabled" << "autolock_off" << "Disabled" << "autorun_off" << "Night Sky" << "a.png";
    // No ini is written for "gone", and the row stays empty rather than falling back to the
    // folder's name.
    QTest::newRow("skin-without-skin-ini")
        << true << QByteArray("[CONFIG]\nCurrentSkin = gone\n") << false << "Running" << "status_on" << "Disabled"
        << "autolock_off" << "Disabled" << "autorun_off" << "" << "";
    QTest::newRow("skin-ini-garbled")
        << true << QByteArray("[CONFIG]\nCurrentSkin = broken\n") << false << "Running" << "status_on" << "Disabled"
        << "autolock_off" << "Disabled" << "autorun_off" << "" << "";
    QTest::newRow("empty-current-skin")
        << true << QByteArray("[CONFIG]\nCurrentSkin =\n") << false << "Running" << "status_on" << "Disabled"
        << "autolock_off" << "Disabled" << "autorun_off" << "" << "";
    QTest::newRow("wallpaper-without-slash")
        << false << QByteArray("[CONFIG]\nWallPaper = beach.png\n") << false << "Stopped" << "status_off"
        << "Disabled" << "autolock_off" << "Disabled" << "autorun_off" << "" << "beach.png";
    // Nothing follows the last slash, so the value is empty.
    QTest::newRow("wallpaper-naming-a-folder")
        << false << QByteArray("[CONFIG]\nWallPaper = /x/y/\n") << false << "Stopped" << "status_off" << "Disabled"
        << "autolock_off" << "Disabled" << "autorun_off" << "" << "";
    // A carriage return left on a value would spoil both "true" and "b.png", and the commented-out
    // line would switch AutoLock off if it were read as a key.
    QTest::newRow("crlf-and-comments")
        << true << QByteArray("; mine\r\n[CONFIG]\r\nAutoLock=true\r\n# old: AutoLock=false\r\nWallPaper=/m/b.png\r\n")
        << true << "Running" << "status_on" << "Enabled" << "autolock_on" << "Enabled" << "autorun_on" << ""
        << "b.png";
    // The file holds a backslash and an n, which are read as one newline. The wallpaper's name
    // therefore spans two lines, while the skin's name no longer matches any folder and shows
    // nothing.
    QTest::newRow("values-holding-newlines")
        << true << QByteArray("[CONFIG]\nCurrentSkin = ni\\nght\nWallPaper = /m/two\\nlines.png\n") << false
        << "Running" << "status_on" << "Disabled" << "autolock_off" << "Disabled" << "autorun_off" << ""
        << "two\nlines.png";
    QTest::newRow("empty-config") << false << QByteArray("") << false << "Stopped" << "status_off" << "Disabled"
                                  << "autolock_off" << "Disabled" << "autorun_off" << "" << "";
    // The file breaks off inside the value: "tr" does not count as true, but the complete
    // WallPaper line before it is still used.
    QTest::newRow("truncated-config")
        << false << QByteArray("[CONFIG]\nWallPaper = /m/a.png\nAutoLock = tr") << false << "Stopped"
        << "status_off" << "Disabled" << "autolock_off" << "Disabled" << "autorun_off" << "" << "a.png";
    // The length is passed because the data begins with a zero byte, at which a plain C string
    // would end.
    QTest::newRow("garbled-config")
        << false << QByteArray("\x00\xff\xfe[CONF\x01IG\n=\n===\n[\nAutoLock\n\x80\x81", 30) << false << "Stopped"
        << "status_off" << "Disabled" << "autolock_off" << "Disabled" << "autorun_off" << "" << "";
    // The same keys outside [CONFIG] have no effect.
    QTest::newRow("other-group-only")
        << true << QByteArray("[SETTINGS]\nAutoLock = true\nCurrentSkin = night\n") << false << "Running"
        << "status_on" << "Disabled" << "autolock_off" << "Disabled" << "autorun_off" << "" << "";
}

void TestSettingsWindow::rowsShowTheState()
{
    QFETCH(bool, daemon);
    QFETCH(QByteArray, config);
    QFETCH(bool, registryAutoRun);

    if (!config.isNull())
        QVERIFY(m_folder.writeConfig(config));
    // Both skins are written for every row; they matter only where CurrentSkin names them.
    QVERIFY(m_folder.writeSkinIni("night", "[SkinInfo]\nName = Night Sky\nAuthor = someone\n"));
    QVERIFY(m_folder.writeSkinIni("broken", QByteArray("\xff\x00[SkinInfo\nName", 16)));
    setRegistryAutoStart(registryAutoRun);
    // InstalledDB is opened but not read at start: a garbled one changes nothing.
    QVERIFY(writeFile(m_root->platformPath("/ezxlocal/download/appwrite/am/InstalledDB"), "\x01\x02[[[\n"));
    if (daemon)
        QVERIFY(m_daemon->start());

    // The window is never shown here: the rows must have their values and icons from construction
    // alone.
    RSettingInterface window;
    QCOMPARE(window.isDaemonRunning(), daemon);

    ZListBox *list = window.settingsList();
    QVERIFY(list);
    // Must hold before the row() calls below, as a failure here returns before a missing item is
    // used.
    QCOMPARE(list->count(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(row(window, i)->title(), QString::fromLatin1(Titles[i]));

    QFETCH(QString, statusValue);
    QFETCH(QString, autoLockValue);
    QFETCH(QString, autoRunValue);
    QFETCH(QString, skinValue);
    QFETCH(QString, wallPaperValue);
    QCOMPARE(row(window, 0)->value(), statusValue);
    QCOMPARE(row(window, 1)->value(), autoLockValue);
    QCOMPARE(row(window, 2)->value(), autoRunValue);
    QCOMPARE(row(window, 3)->value(), skinValue);
    QCOMPARE(row(window, 4)->value(), wallPaperValue);

    QFETCH(QString, statusIcon);
    QFETCH(QString, autoLockIcon);
    QFETCH(QString, autoRunIcon);
    QCOMPARE(asImage(row(window, 0)->pixmap(0)), icon(statusIcon));
    QCOMPARE(asImage(row(window, 1)->pixmap(0)), icon(autoLockIcon));
    QCOMPARE(asImage(row(window, 2)->pixmap(0)), icon(autoRunIcon));
    // These two icons are the same in every state; only the first three rows change theirs.
    QCOMPARE(asImage(row(window, 3)->pixmap(0)), icon("skin"));
    QCOMPARE(asImage(row(window, 4)->pixmap(0)), icon("wallpaper"));

    // The Status row can be activated in either state, while the four rows below it can be used
    // only when the daemon runs.
    QVERIFY(row(window, 0)->isActivatable());
    for (int i = 1; i < 5; ++i) {
        QCOMPARE(row(window, i)->isSelectable(), daemon);
        QCOMPARE(row(window, i)->isEnabled(), daemon);
    }
    QCOMPARE(window.isAutoLockOn(), autoLockValue == "Enabled");
    QCOMPARE(window.isAutoRunOn(), autoRunValue == "Enabled");
}

void TestSettingsWindow::greyedRowsCannotBeReached_data()
{
    QTest::addColumn<bool>("daemon");
    QTest::addColumn<QList<int>>("downStops");
    QTest::addColumn<QList<int>>("upStops");

    // Stopped, every Down ends on row 0 again. Running, the sixth Down wraps from row 4 to 0, and
    // Up from row 0 wraps to 4 and then goes to 3.
    QTest::newRow("stopped") << false << QList<int>{0, 0, 0, 0, 0, 0} << QList<int>{0, 0};
    QTest::newRow("running") << true << QList<int>{0, 1, 2, 3, 4, 0} << QList<int>{4, 3};
}

// Keys and taps as the user gives them: while the daemon is stopped only the
// Status row can be made current, and a tap on a grey row activates nothing.
void TestSettingsWindow::greyedRowsCannotBeReached()
{
    QFETCH(bool, daemon);
    QFETCH(QList<int>, downStops);
    QFETCH(QList<int>, upStops);
    if (daemon)
        QVERIFY(m_daemon->start());

    RSettingInterface window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ZListBox *list = window.settingsList();
    // No row is current at first, which is why the first Down lands on row 0 and not on row 1.
    QCOMPARE(list->currentItem(), -1);

    QList<int> seen;
    for (int i = 0; i < downStops.size(); ++i) {
        pressKey(&window, Qt::Key_Down);
        seen << list->currentItem();
    }
    QCOMPARE(seen, downStops);

    // Gives the Up keys a known start, whatever the Down keys ended on.
    list->setCurrentItem(0);
    seen.clear();
    for (int i = 0; i < upStops.size(); ++i) {
        pressKey(&window, Qt::Key_Up);
        seen << list->currentItem();
    }
    QCOMPARE(seen, upStops);

    if (!daemon) {
        QSignalSpy activated(list, SIGNAL(returnPressed(int)));
        for (int i = 1; i < 5; ++i) {
            // The top of a row is the sum of the heights above it. With rows 30 high, row 2 would
            // begin at 60 and be tapped at 75. This holds only while the list is not scrolled.
            int top = 0;
            for (int j = 0; j < i; ++j)
                top += list->item(j)->height();
            const QPoint middle(list->viewport()->width() / 2, top + list->item(i)->height() / 2);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
            QVERIFY2(list->currentItem() != i, qPrintable(QStringLiteral("grey row %1 became current").arg(i)));
        }
        QCOMPARE(activated.count(), 0);
        QVERIFY(m_daemon->log().isEmpty());
    }
}

// Started as <folder>/Vorlaine, the program reads <folder>/config.ini and
// <folder>/img, whatever the working directory holds.
void TestSettingsWindow::filesComeFromTheProgramsFolder()
{
    QVERIFY(m_folder.writeConfig("[CONFIG]\nWallPaper = /here/mine.png\n"));
    const QString elsewhere = m_root->work() + "/cwd/";
    QVERIFY(QDir().mkpath(elsewhere + "img"));
    // Each value differs from the program folder's, so reading the wrong file would show in the
    // WallPaper row and in the AutoLock state.
    QVERIFY(writeFile(elsewhere + "config.ini", "[CONFIG]\nAutoLock = true\nWallPaper = /there/other.png\n"));
    // Another picture under the skin icon's name, so that an icon taken from the working directory
    // fails the comparison.
    QVERIFY(QFile::copy(m_folder.path() + "img/status_on.png", elsewhere + "img/skin.png"));

    const QString previous = QDir::currentPath();
    // The working directory is changed only around construction and put back before the
    // comparisons, since a failing one returns at once and would leave later tests in the wrong
    // folder.
    QVERIFY(QDir::setCurrent(elsewhere));
    RSettingInterface window;
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(row(window, 4)->value(), QString("mine.png"));
    QVERIFY(!window.isAutoLockOn());
    QCOMPARE(asImage(row(window, 3)->pixmap(0)), icon("skin"));
}

void TestSettingsWindow::missingIconsLeaveRowsWithoutIcon()
{
    // The next init() has to bring the folder back.
    QVERIFY(QDir(m_folder.path() + "img").removeRecursively());
    QVERIFY(m_daemon->start());
    RSettingInterface window;
    QCOMPARE(window.settingsList()->count(), 5);
    for (int i = 0; i < 5; ++i) {
        QVERIFY2(row(window, i)->pixmap(0).isNull(), qPrintable(QString::number(i)));
        QCOMPARE(row(window, i)->title(), QString::fromLatin1(Titles[i]));
    }
    QCOMPARE(row(window, 0)->value(), QString("Running"));
}

// The icons are read as PNG first; an image of another format under the
// same name shows all the same.
void TestSettingsWindow::iconOfAnotherFormatStillShows()
{
    // A size and colour of its own prove that this picture is shown, unscaled. It is opaque, so
    // the premultiplied format leaves the colour as it is.
    QImage picture(12, 10, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x80, 0x40));
    // The format is named because save() would otherwise choose PNG from the suffix.
    QVERIFY(picture.save(m_folder.path() + "img/skin.png", "BMP"));
    RSettingInterface window;
    const QImage shown = asImage(row(window, 3)->pixmap(0));
    QCOMPARE(shown.size(), QSize(12, 10));
    QCOMPARE(shown.pixelColor(5, 5), QColor(0x20, 0x80, 0x40));
}

void TestSettingsWindow::softKeysAndTitle()
{
    RSettingInterface window;
    QCOMPARE(ZKbMainWidget::appTitle(), QString("Vorlaine"));
    ZSoftKey *keys = window.softKey();
    QVERIFY(keys);
    QCOMPARE(keys->shownText(0), QString("About"));
    QCOMPARE(keys->shownText(1), QString("Exit"));
    QCOMPARE(window.contentWidget(), static_cast<QWidget *>(window.settingsList()));
}

void TestSettingsWindow::aboutBox()
{
    RSettingInterface window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    int dialogType = 0;
    // Set up before the key is pressed: the box is opened and answered while pressKey() is still
    // running, and wasAnswered() is checked as soon as it returns.
    ModalAnswer answer([&dialogType](ZPopup *popup) {
        if (auto *message = qobject_cast<ZMessageDlg *>(popup))
            dialogType = message->dialogType();
        pressKey(popup, Qt::Key_F1);
    });
    pressKey(&window, Qt::Key_F1);
    QVERIFY(answer.wasAnswered());
    QCOMPARE(answer.seenTitle(), QString("About"));
    const QStringList lines = answer.seenText().split('\n');
    QCOMPARE(lines.size(), 3);
    // Only the first line is fixed text; the other two just have to be there.
    QCOMPARE(lines.at(0), QString("Vorlaine ver1.0beta"));
    QVERIFY(!lines.at(1).isEmpty());
    QVERIFY(!lines.at(2).isEmpty());
    QCOMPARE(dialogType, int(ZMessageDlg::TypeInform));
    QVERIFY(!ZPopup::activeModal());
}

// The right soft key ends the event loop, and with it the program.
void TestSettingsWindow::exitEndsTheProgram()
{
    RSettingInterface window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool quitByKey = false;
    // Queued so that the key arrives once exec() is running; a quit before that would have no
    // effect on the loop.
    QTimer::singleShot(0, &window, [&] {
        pressKey(&window, Qt::Key_F2);
        quitByKey = true;
    });
    // Should the key do nothing, the loop still ends, with a result that fails.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    // The result tells who ended the loop: 0 for the key, 99 for the guard after five seconds.
    // quitByKey alone only shows that the key was sent.
    const int result = QCoreApplication::exec();
    guard.stop();
    QCOMPARE(result, 0);
    QVERIFY(quitByKey);
}

// QTEST_MAIN would not fit, as it constructs the suite without arguments and this one needs an
// AppFolder.
SETTINGS_TEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
