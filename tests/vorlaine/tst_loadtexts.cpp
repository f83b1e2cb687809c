// The settings program's texts: which language file config.ini names, what
// a file holding only some keys (or keys in the wrong place) gives, and the
// built-in English texts. Every text is read where the user sees it: the rows,
// the soft keys, the skin chooser, the wallpaper notices, the notice of a
// setting that could not be saved and those of a daemon that does not start.

#include "settingsfixture.h"

#include "am_appregistry.h"
#include "rsettinginterface.h"
#include "stuff_insert_dialog.h"
#include "zconfig.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zsettingitem.h"
#include "zsoftkey.h"

#include <QImage>

using namespace SettingsFixture;
using namespace TestSupport;

using Texts = QMap<QString, QString>;

namespace {

// The built-in texts, exactly as the program must show them.
Texts defaultTexts()
{
    return {
        {"MAIN_STATUS", "Status"},
        {"MAIN_AUTOLOCK", "AutoLock"},
        {"MAIN_AUTORUN", "AutoRun"},
        {"MAIN_SKIN", "Skin"},
        {"MAIN_WALLPAPER", "WallPaper"},
        {"MAIN_ENABLED", "Enabled"},
        {"MAIN_DISABLED", "Disabled"},
        {"MAIN_RUNNING", "Running"},
        {"MAIN_STOPPED", "Stopped"},
        {"MAIN_ABOUT", "About"},
        {"MAIN_EXIT", "Exit"},
        {"SKIN_TITLE", "SelectSkin"},
        {"SKIN_SELECT", "Select"},
        {"SKIN_CANCEL", "Cancel"},
        {"WALL_ERROR", "Error"},
        {"WALL_MSG1", "not a image file"},
        {"WALL_MSG2", "image size must be 320x240"},
        {"MAIN_SAVE_ERROR", "cannot save the setting"},
        {"MAIN_SAVE_NOT_FILE", "It is not a regular file."},
        {"MAIN_DAEMON_MISSING", "The lock daemon is not installed. Looked for:"},
        {"MAIN_DAEMON_FAILED", "The lock daemon did not start:"},
    };
}

ZSettingItem *row(RSettingInterface &window, int index)
{
    return static_cast<ZSettingItem *>(window.settingsList()->item(index));
}

// Makes `index` the current row with the Down key, as the user would.
void goToRow(RSettingInterface &window, int index)
{
    ZListBox *list = window.settingsList();
    for (int i = 0; i < 10 && list->currentItem() != index; ++i)
        pressKey(&window, Qt::Key_Down);
}

// Answers the media picker by picking the file of that name in its folder.
std::function<void(ZPopup *)> pickFile(const QString &name)
{
    return [name](ZPopup *popup) {
        auto *picker = qobject_cast<STUFF_INSERT_Dialog *>(popup);
        if (!picker) {
            pressKey(popup, Qt::Key_F2);
            return;
        }
        ZListBox *list = picker->fileList();
        for (int i = 0; i < list->count() + 1; ++i) {
            pressKey(popup, Qt::Key_Down);
            const ZListBoxItem *current = list->item(list->currentItem());
            if (current && current->getSubItemText(1) == name) {
                pressKey(popup, Qt::Key_Return);
                return;
            }
        }
        pressKey(popup, Qt::Key_F2);
    };
}

}

class TestLoadTexts : public QObject {
    Q_OBJECT
public:
    explicit TestLoadTexts(AppFolder &folder) : m_folder(folder) {}

private slots:
    void init();
    void cleanup();

    void textsShown_data();
    void textsShown();
    void shippedLanguages_data();
    void shippedLanguages();
    void aboutBoxSpeaksLanguage();

private:
    Texts shownTexts();

    AppFolder &m_folder;
    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<StandInDaemon> m_daemon;
};

void TestLoadTexts::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    QVERIFY(m_folder.reset());
    QVERIFY2(!QCopChannel::isRegistered(daemonChannel()), "a daemon from elsewhere holds the channel");
    m_daemon = std::make_unique<StandInDaemon>(m_root->work() + "/ravik.log");

    // A text file and a portrait image to offer as wallpapers.
    const QString media = m_root->platformPath("/ezxlocal/download/mystuff");
    QVERIFY(writeFile(media + "/a-note.txt", "not a picture\n"));
    QImage portrait(240, 320, QImage::Format_RGB32);
    portrait.fill(Qt::darkCyan);
    QVERIFY(portrait.save(media + "/b-portrait.png"));
}

void TestLoadTexts::cleanup()
{
    m_daemon.reset();
    m_root.reset();
}

// Everything the texts end up in, read off the screen. The daemon runs for
// the first window (so every row can be used) and is stopped for the second.
Texts TestLoadTexts::shownTexts()
{
    Texts shown;
    {
        RSettingInterface probe;
        AM_AppRegistry registry;
        registry.init();
        // AutoRun then reads Enabled, AutoLock (not in config.ini) Disabled.
        if (registry.setAutoStartEnabled(probe.uuid(), true) != 0)
            return shown;
    }
    if (!m_daemon->start())
        return shown;

    {
        RSettingInterface window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return shown;
        shown["MAIN_STATUS"] = row(window, 0)->title();
        shown["MAIN_AUTOLOCK"] = row(window, 1)->title();
        shown["MAIN_AUTORUN"] = row(window, 2)->title();
        shown["MAIN_SKIN"] = row(window, 3)->title();
        shown["MAIN_WALLPAPER"] = row(window, 4)->title();
        shown["MAIN_RUNNING"] = row(window, 0)->value();
        shown["MAIN_DISABLED"] = row(window, 1)->value();
        shown["MAIN_ENABLED"] = row(window, 2)->value();
        shown["MAIN_ABOUT"] = window.softKey()->shownText(0);
        shown["MAIN_EXIT"] = window.softKey()->shownText(1);

        goToRow(window, 3);
        {
            ModalAnswer chooser([&shown](ZPopup *popup) {
                shown["SKIN_SELECT"] = popup->getSoftKey()->shownText(0);
                shown["SKIN_CANCEL"] = popup->getSoftKey()->shownText(1);
                pressKey(popup, Qt::Key_F2);
            });
            pressKey(&window, Qt::Key_Return);
            if (chooser.wasAnswered())
                shown["SKIN_TITLE"] = chooser.seenTitle();
        }

        goToRow(window, 4);
        {
            ModalAnswer picker(pickFile("a-note.txt"));
            ModalAnswer notice(pressLeft());
            pressKey(&window, Qt::Key_Return);
            if (picker.wasAnswered() && notice.wasAnswered()) {
                shown["WALL_ERROR"] = notice.seenTitle();
                shown["WALL_MSG1"] = notice.seenText();
            }
        }
        {
            ModalAnswer picker(pickFile("b-portrait.png"));
            ModalAnswer notice(pressLeft());
            pressKey(&window, Qt::Key_Return);
            if (picker.wasAnswered() && notice.wasAnswered())
                shown["WALL_MSG2"] = notice.seenText();
        }

        // A folder where config.ini should be: the AutoLock switch cannot be
        // saved, and the program says so.
        const QByteArray config = readFile(m_folder.configPath());
        QFile::remove(m_folder.configPath());
        QDir().mkpath(m_folder.configPath());
        window.settingsList()->setCurrentItem(1);
        {
            ModalAnswer notice(pressLeft());
            pressKey(&window, Qt::Key_Return);
            // The text, the file and the reason, each on a line of its own.
            const QStringList lines = notice.seenText().split(QLatin1Char('\n'));
            if (notice.wasAnswered() && lines.size() == 3 && lines.at(1) == m_folder.configPath()) {
                shown["MAIN_SAVE_ERROR"] = lines.at(0);
                shown["MAIN_SAVE_NOT_FILE"] = lines.at(2);
            }
        }
        QDir(m_folder.configPath()).removeRecursively();
        if (!config.isNull())
            writeFile(m_folder.configPath(), config);
    }

    m_daemon->stop();
    RSettingInterface stopped;
    stopped.show();
    if (!QTest::qWaitForWindowExposed(&stopped))
        return shown;
    shown["MAIN_STOPPED"] = row(stopped, 0)->value();

    // The Status row with no daemon beside the program, then with one that
    // can't be run; each notice names the program's path on a line of its own.
    const QString program = m_folder.path() + "Ravik";
    const auto daemonNotice = [&](const char *key) {
        ModalAnswer notice(pressLeft());
        goToRow(stopped, 0);
        pressKey(&stopped, Qt::Key_Return);
        const QString path = "\n" + program;
        if (notice.wasAnswered() && notice.seenText().endsWith(path))
            shown[key] = notice.seenText().chopped(path.size());
    };
    daemonNotice("MAIN_DAEMON_MISSING");
    writeFile(program, "#!/bin/sh\n");
    daemonNotice("MAIN_DAEMON_FAILED");
    QFile::remove(program);
    return shown;
}

void TestLoadTexts::textsShown_data()
{
    QTest::addColumn<QByteArray>("config");       // null: no config.ini
    QTest::addColumn<QString>("languageName");    // file written under lang/; empty: none
    QTest::addColumn<QByteArray>("languageFile");
    QTest::addColumn<Texts>("changed");           // the texts that differ from the built-in ones

    const QByteArray none;
    QTest::newRow("no-config") << none << QString() << none << Texts();
    QTest::newRow("no-language-key") << QByteArray("[CONFIG]\nCurrentSkin = x\n") << QString() << none << Texts();
    QTest::newRow("language-names-no-file") << QByteArray("[CONFIG]\nLanguage = Klingon\n") << QString() << none
                                            << Texts();
    // "English.ini" is there, but the name is taken as it stands.
    QTest::newRow("name-case-kept") << QByteArray("[CONFIG]\nLanguage = english\n") << QString() << none
                                    << Texts();
    QTest::newRow("only-main-skin") << QByteArray("[CONFIG]\nLanguage = Partial\n") << "Partial"
                                    << QByteArray("[LANGUAGE]\nMAIN_SKIN = Look\n") << Texts{{"MAIN_SKIN", "Look"}};
    QTest::newRow("key-in-another-group")
        << QByteArray("[CONFIG]\nLanguage = Mixed\n") << "Mixed"
        << QByteArray("[TEXTS]\nMAIN_STATUS = Zustand\n[LANGUAGE]\nMAIN_EXIT = Leave\n[MORE]\nWALL_MSG1 = nope\n")
        << Texts{{"MAIN_EXIT", "Leave"}};
    QTest::newRow("no-language-group") << QByteArray("[CONFIG]\nLanguage = Bare\n") << "Bare"
                                       << QByteArray("MAIN_STATUS = Top\n[LANG]\nMAIN_ABOUT = x\n") << Texts();
    QTest::newRow("empty-file") << QByteArray("[CONFIG]\nLanguage = Empty\n") << "Empty" << QByteArray("")
                                << Texts();
    QTest::newRow("truncated-file") << QByteArray("[CONFIG]\nLanguage = Cut\n") << "Cut"
                                    << QByteArray("[LANGUAGE]\nMAIN_ABOUT = Inf") << Texts{{"MAIN_ABOUT", "Inf"}};
    QTest::newRow("garbled-file") << QByteArray("[CONFIG]\nLanguage = Noise\n") << "Noise"
                                  << QByteArray("\xff\xfe\x00\x01[LANGUAGE\n\x80=\x81\n=\n[", 17) << Texts();
    QTest::newRow("texts-kept-as-written")
        << QByteArray("[CONFIG]\r\nLanguage = Raw\r\n") << "Raw"
        << QByteArray("; comment\r\n[LANGUAGE]\r\nMAIN_ENABLED=  on  \r\nMAIN_WALLPAPER = Wall\\npaper\r\n"
                      "MAIN_STOPPED = %1 & <b>\r\nWALL_MSG2 = \\s320 x 240\\s\r\n")
        << Texts{{"MAIN_ENABLED", "on"},
                 {"MAIN_WALLPAPER", "Wall\npaper"},
                 {"MAIN_STOPPED", "%1 & <b>"},
                 {"WALL_MSG2", " 320 x 240 "}};
    QTest::newRow("utf8-and-empty-value")
        << QByteArray("[CONFIG]\nLanguage = Eigen\n") << "Eigen"
        << QByteArray("[LANGUAGE]\nMAIN_RUNNING = L\xc3\xa4uft\nMAIN_ABOUT =\n")
        << Texts{{"MAIN_RUNNING", QString::fromUtf8("L\xc3\xa4uft")}, {"MAIN_ABOUT", ""}};
}

void TestLoadTexts::textsShown()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, languageName);
    QFETCH(QByteArray, languageFile);
    QFETCH(Texts, changed);

    if (!config.isNull())
        QVERIFY(m_folder.writeConfig(config));
    if (!languageName.isEmpty())
        QVERIFY(m_folder.writeLanguage(languageName, languageFile));

    Texts expected = defaultTexts();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        expected[it.key()] = it.value();
    const Texts shown = shownTexts();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(QString("%1: %2").arg(it.key(), shown.value(it.key(), "<not shown>")),
                 QString("%1: %2").arg(it.key(), it.value()));
}

void TestLoadTexts::shippedLanguages_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "English";
    QTest::newRow("Deutsch") << "Deutsch";
}

// Each language file the program ships holds every text.
void TestLoadTexts::shippedLanguages()
{
    QFETCH(QString, language);
    const QString file = m_folder.path() + "lang/" + language + ".ini";
    QVERIFY2(QFile::exists(file), qPrintable(file));
    QVERIFY(m_folder.writeConfig("[CONFIG]\nLanguage = " + language.toUtf8() + "\n"));

    const ZConfig ini(file);
    const QStringList keys = ini.keyList("LANGUAGE");
    Texts expected;
    for (const QString &key : defaultTexts().keys()) {
        QVERIFY2(keys.contains(key), qPrintable(key + " is missing"));
        expected[key] = ini.readEntry("LANGUAGE", key);
        QVERIFY2(!expected[key].trimmed().isEmpty(), qPrintable(key + " is empty"));
    }
    QCOMPARE(shownTexts(), expected);
}

// The About box speaks the language too; only the name and version stay.
void TestLoadTexts::aboutBoxSpeaksLanguage()
{
    QVERIFY(m_folder.writeConfig("[CONFIG]\nLanguage = Deutsch\n"));
    RSettingInterface window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString translated = ZConfig(m_folder.path() + "lang/Deutsch.ini").readEntry("LANGUAGE", "MAIN_ABOUT");
    QVERIFY(!translated.isEmpty() && translated != "About");
    QCOMPARE(window.softKey()->shownText(0), translated);

    ModalAnswer about(pressLeft());
    pressKey(&window, Qt::Key_F1);
    QVERIFY(about.wasAnswered());
    QCOMPARE(about.seenTitle(), translated);
    const QString credits = ZConfig(m_folder.path() + "lang/Deutsch.ini").readEntry("LANGUAGE", "MAIN_ABOUT_TEXT");
    QVERIFY(credits.contains(QLatin1Char('\n')));
    QCOMPARE(about.seenText(), "Vorlaine ver1.0beta\n" + credits);
}

SETTINGS_TEST_MAIN(TestLoadTexts)
#include "tst_loadtexts.moc"
