// The language files shipped in lang/ beside the settings program: each holds
// a text for every key the program's sources read, in group LANGUAGE and
// nothing else, once each; and a window started with Language set to a file
// shows that file's texts in its rows, soft keys and skin chooser.

#include "settingsfixture.h"

#include "rsettinginterface.h"
#include "zconfig.h"
#include "zlistbox.h"
#include "zlistitem.h"
#include "zpopup.h"
#include "zsoftkey.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

using namespace SettingsFixture;
using namespace TestSupport;

namespace {

const QString group = QStringLiteral("LANGUAGE");

// Every "MAIN_...", "SKIN_..." and "WALL_..." literal in the program's
// sources: the keys it reads from the language file.
QSet<QString> sourceKeys()
{
    QSet<QString> keys;
    const QDir dir(QStringLiteral(HANDSET_SOURCE_DIR "/vorlaine"));
    const QRegularExpression literal(QStringLiteral("\"((?:MAIN|SKIN|WALL)_[A-Z0-9_]+)\""));
    for (const QString &name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
        const QString source = QString::fromUtf8(readFile(dir.filePath(name)));
        for (auto it = literal.globalMatch(source); it.hasNext();)
            keys.insert(it.next().captured(1));
    }
    return keys;
}

// What the settings-file reader passes over in silence (a line that is no
// group, entry or comment) or reads only once (a key given twice).
QStringList lineProblems(const QByteArray &bytes)
{
    QStringList problems;
    QMap<QString, int> seen;
    QString current;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            problems << where + QStringLiteral("not an entry: ") + line;
            continue;
        }
        const QString key = current + QLatin1Char('/') + line.left(equals).trimmed();
        if (seen.contains(key))
            problems << where + key + QStringLiteral(" again (first on line %1)").arg(seen.value(key));
        else
            seen.insert(key, int(i + 1));
    }
    return problems;
}

QString languageFile(const QString &name)
{
    return QStringLiteral(HANDSET_BIN_DIR "/lang/") + name + QStringLiteral(".ini");
}

QString rowTitle(RSettingInterface &window, int index)
{
    return static_cast<ZListItem *>(window.settingsList()->item(index))->title();
}

QString rowValue(RSettingInterface &window, int index)
{
    return static_cast<ZListItem *>(window.settingsList()->item(index))->value();
}

}

class TestLanguageFiles : public QObject {
    Q_OBJECT
public:
    explicit TestLanguageFiles(AppFolder &folder) : m_folder(folder) {}

private slots:
    void sourceKeysAreFound();
    void shippedFile_data();
    void shippedFile();
    void windowSpeaksLanguage_data();
    void windowSpeaksLanguage();

private:
    AppFolder &m_folder;
};

// The key scan is what makes the checks below see a key added later; a scan
// that found nothing would let every file pass.
void TestLanguageFiles::sourceKeysAreFound()
{
    const QSet<QString> known = {
        "MAIN_STATUS",  "MAIN_AUTOLOCK", "MAIN_AUTORUN", "MAIN_SKIN",   "MAIN_WALLPAPER",  "MAIN_ENABLED",
        "MAIN_DISABLED", "MAIN_RUNNING", "MAIN_STOPPED", "MAIN_ABOUT",  "MAIN_EXIT",       "SKIN_TITLE",
        "SKIN_SELECT",  "SKIN_CANCEL",   "WALL_ERROR",   "WALL_MSG1",   "WALL_MSG2",       "MAIN_SAVE_ERROR",
        "MAIN_DAEMON_MISSING", "MAIN_DAEMON_FAILED",
    };
    const QSet<QString> found = sourceKeys();
    for (const QString &key : known)
        QVERIFY2(found.contains(key), qPrintable(key));
}

void TestLanguageFiles::shippedFile_data()
{
    QTest::addColumn<QString>("language");
    QStringList names = {QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Francais"),
                         QStringLiteral("Espanol")};
    // Any other file laid in lang/ is held to the same rules.
    const QStringList files = QDir(QStringLiteral(HANDSET_BIN_DIR "/lang")).entryList({"*.ini"}, QDir::Files);
    for (const QString &file : files) {
        const QString name = file.chopped(4);
        if (!names.contains(name))
            names << name;
    }
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TestLanguageFiles::shippedFile()
{
    QFETCH(QString, language);
    const QString path = languageFile(language);
    const QByteArray bytes = readFile(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable(path + " is missing or empty"));

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    QVERIFY2(!utf8.hasError(), "not valid UTF-8");
    Q_UNUSED(decoded);
    const QStringList problems = lineProblems(bytes);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1String("; "))));

    const ZConfig ini(path);
    QCOMPARE(ini.groupList(), QStringList{group});
    const QStringList inFile = ini.keyList(group);
    const QSet<QString> keys = sourceKeys();
    QStringList missing, unknown;
    for (const QString &key : keys) {
        if (ini.readEntry(group, key).trimmed().isEmpty())
            missing << key;
    }
    for (const QString &key : inFile) {
        if (!keys.contains(key))
            unknown << key;
    }
    QVERIFY2(missing.isEmpty(), qPrintable("no text for " + missing.join(QLatin1String(", "))));
    QVERIFY2(unknown.isEmpty(), qPrintable("keys the program never reads: " + unknown.join(QLatin1String(", "))));
}

void TestLanguageFiles::windowSpeaksLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Francais") << "Francais";
    QTest::newRow("Espanol") << "Espanol";
    QTest::newRow("Deutsch") << "Deutsch";
}

// Language names the file as the user would set it in config.ini; the window
// shows its texts, not the built-in English ones.
void TestLanguageFiles::windowSpeaksLanguage()
{
    QFETCH(QString, language);
    const ZConfig file(languageFile(language));
    const auto t = [&file](const char *key) { return file.readEntry(group, QLatin1String(key)); };
    const ZConfig english(languageFile(QStringLiteral("English")));
    QVERIFY(!t("MAIN_AUTOLOCK").isEmpty());
    QVERIFY(t("MAIN_AUTOLOCK") != english.readEntry(group, QStringLiteral("MAIN_AUTOLOCK")));

    HandsetRoot root;
    QVERIFY(root.isValid());
    QVERIFY(m_folder.reset());
    QVERIFY(m_folder.writeConfig("[CONFIG]\nLanguage = " + language.toUtf8() + "\n"));
    QVERIFY2(!QCopChannel::isRegistered(daemonChannel()), "a daemon from elsewhere holds the channel");
    StandInDaemon daemon(root.work() + QStringLiteral("/ravik.log"));
    QVERIFY(daemon.start());

    RSettingInterface window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE((QStringList{rowTitle(window, 0), rowTitle(window, 1), rowTitle(window, 2), rowTitle(window, 3),
                          rowTitle(window, 4)}),
             (QStringList{t("MAIN_STATUS"), t("MAIN_AUTOLOCK"), t("MAIN_AUTORUN"), t("MAIN_SKIN"),
                          t("MAIN_WALLPAPER")}));
    QCOMPARE(rowValue(window, 0), t("MAIN_RUNNING"));
    QCOMPARE(rowValue(window, 1), t("MAIN_DISABLED"));
    QCOMPARE(window.softKey()->shownText(0), t("MAIN_ABOUT"));
    QCOMPARE(window.softKey()->shownText(1), t("MAIN_EXIT"));

    // The skin chooser, opened from its row and left with Cancel.
    ZListBox *list = window.settingsList();
    for (int i = 0; i < 10 && list->currentItem() != 3; ++i)
        pressKey(&window, Qt::Key_Down);
    QCOMPARE(list->currentItem(), 3);
    QString select, cancel;
    {
        ModalAnswer chooser([&select, &cancel](ZPopup *popup) {
            select = popup->getSoftKey()->shownText(0);
            cancel = popup->getSoftKey()->shownText(1);
            pressKey(popup, Qt::Key_F2);
        });
        pressKey(&window, Qt::Key_Return);
        QVERIFY(chooser.wasAnswered());
        QCOMPARE(chooser.seenTitle(), t("SKIN_TITLE"));
    }
    QCOMPARE(select, t("SKIN_SELECT"));
    QCOMPARE(cancel, t("SKIN_CANCEL"));
}

SETTINGS_TEST_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
