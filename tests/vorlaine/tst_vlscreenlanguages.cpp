// Every screen of the settings program in each language, chosen by the
// user's locale with no language in config.ini: the settings list with its
// keys, the About box, the skin chooser and the wallpaper picker. None shows
// a text of another language, soft keys included.
#include "settingsfixture.h"
#include "languagewalk.h"
#include "rsettinginterface.h"
#include "zlistbox.h"
#include "zconfig.h"
#include "zlistitem.h"

using namespace LanguageWalk;
using namespace SettingsFixture;
using namespace TestSupport;

class TestScreenLanguages : public QObject {
    Q_OBJECT
public:
    explicit TestScreenLanguages(AppFolder &folder) : m_folder(folder) {}

private slots:
    void everyScreen_data();
    void everyScreen();

private:
    AppFolder &m_folder;
};

void TestScreenLanguages::everyScreen_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("locale");
    const QList<QByteArray> locales = {"en_GB.UTF-8", "de_DE.UTF-8", "fr_CA.UTF-8", "es_ES.UTF-8"};
    for (int i = 0; i < languages().size(); ++i)
        QTest::newRow(languages().at(i).code.constData()) << i << locales.at(i);
}

void TestScreenLanguages::everyScreen()
{
    QFETCH(int, index);
    QFETCH(QByteArray, locale);
    const Language &language = languages().at(index);
    HandsetRoot root;
    QVERIFY(root.isValid());
    QVERIFY(m_folder.reset());
    QVERIFY(m_folder.writeConfig("[CONFIG]\nAutoLock = false\n"));
    // With the daemon running every row can be opened.
    QVERIFY2(!QCopChannel::isRegistered(daemonChannel()), "a daemon from elsewhere holds the channel");
    StandInDaemon daemon(root.work() + QStringLiteral("/ravik.log"));
    QVERIFY(daemon.start());
    const QByteArray oldLocale = qgetenv("LC_ALL");
    qputenv("LC_ALL", locale);
    LanguageTranslator translator(PlatformTranslator::systemLanguage());
    RSettingInterface window;
    qputenv("LC_ALL", oldLocale);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Seen seen;
    ZListBox *list = window.settingsList();
    for (int i = 0; i < list->count(); ++i) {
        auto *row = static_cast<ZListItem *>(list->item(i));
        seen.add(QStringLiteral("settings row title"), row->title());
        seen.add(QStringLiteral("settings row value"), row->value());
    }
    seen.addSoftKeys(QStringLiteral("settings"), window.softKey());
    {
        ModalAnswer about(seen.readThenPress(QStringLiteral("About"), Qt::Key_F1));
        pressKey(&window, Qt::Key_F1);
        QVERIFY(about.wasAnswered());
    }
    // The skin chooser (row 3) and the wallpaper picker (row 4), each left
    // with its right key.
    for (int rowIndex : {3, 4}) {
        for (int i = 0; i < 10 && list->currentItem() != rowIndex; ++i)
            pressKey(&window, Qt::Key_Down);
        QCOMPARE(list->currentItem(), rowIndex);
        ModalAnswer chooser(seen.readThenPress(rowIndex == 3 ? QStringLiteral("skin chooser")
                                                             : QStringLiteral("wallpaper picker"),
                                               Qt::Key_F2));
        pressKey(&window, Qt::Key_Return);
        QVERIFY(chooser.wasAnswered());
    }

    const ZConfig file(m_folder.path() + QStringLiteral("lang/") + language.vorlaineName + QStringLiteral(".ini"));
    const auto t = [&file](const char *key) { return file.readEntry(QStringLiteral("LANGUAGE"), QLatin1String(key)); };
    // English reads the built-in texts; the other languages their file.
    if (language.code != "en-us") {
        for (const char *key : {"MAIN_STATUS", "MAIN_WALLPAPER", "MAIN_ABOUT", "MAIN_EXIT", "SKIN_TITLE"})
            QVERIFY2(seen.contains(t(key)), key);
    } else {
        QVERIFY(seen.contains(QStringLiteral("SelectSkin")));
    }
    PlatformTranslator own(language.code);
    for (const char *id : {"TXT_RID_SOFTKEY_OK", "TXT_RID_TITLE_SELECT_FILE", "TXT_RID_SOFTKEY_SELECT",
                           "TXT_RID_SOFTKEY_CANCEL"})
        QVERIFY2(seen.contains(own.translate("", id, "?")), id);
    const QStringList foreign = seen.foreignFound(foreignTexts(language));
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1Char('\n'))));
}

SETTINGS_TEST_MAIN(TestScreenLanguages)
#include "tst_vlscreenlanguages.moc"
