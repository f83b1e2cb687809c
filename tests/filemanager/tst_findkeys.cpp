// Finding a name in the window with the keypad's digits and a keyboard's
// letters, and the line under the title while a search runs.
#include "filedialog.h"

#include "filenamebytes.h"
#include "fmtest.h"
#include "testsupport.h"
#include "zlistbox.h"

#include <QKeyEvent>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>
#include <QTest>

using namespace FmTest;
using TestSupport::pressKey;

namespace {

// A key that types `text`, as a keyboard sends it to what holds the focus.
void typeKey(fileDialog *window, const QString &text)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// "2" presses the keypad's key 2; any other character is typed as a letter.
void pressKeys(fileDialog *window, const QString &keys)
{
    for (const QChar c : keys) {
        if (c >= u'0' && c <= u'9')
            pressKey(window, Qt::Key(Qt::Key_0 + (c.unicode() - u'0')));
        else
            typeKey(window, QString(c));
    }
}

QString highlighted(const fileDialog *window)
{
    const int row = window->listBox()->currentItem();
    return row < 0 ? QString("(none)") : window->currentName();
}

}

class TestFindKeys : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void jump_data();
    void jump();
    void instructionLine();
    void pauseStartsAfresh();
    void targetModeFindsFolders();
    void oddNames();

private:
    std::unique_ptr<TestSupport::HandsetRoot> m_root;
    QString m_dir;
};

void TestFindKeys::init()
{
    m_root = std::make_unique<TestSupport::HandsetRoot>();
    QVERIFY(m_root->isValid());
    m_dir = m_root->work() + "/dir";
    // Listed in character order, folders first: .., .config, Music, photos,
    // Écoles, 2024 report.txt, Banana.txt, Zebra, _notes, among.txt,
    // apple.txt, cherry, mango, éclair.txt, яблоко
    QVERIFY(makeTree(m_dir, {"d:Music", "d:photos", "d:Écoles", "d:.config", "f:apple.txt", "f:Banana.txt",
                             "f:cherry", "f:éclair.txt", "f:mango", "f:Zebra", "f:_notes", "f:2024 report.txt",
                             "f:among.txt", "f:яблоко"}));
    QVERIFY(writeFile(m_root->work() + "/fm_en-us.lng", bracketCatalogue(allKeys())));
    fileDialog::setFindPause(60000);
}

void TestFindKeys::cleanup()
{
    fileDialog::setFindPause(1000);
    m_root.reset();
}

void TestFindKeys::jump_data()
{
    QTest::addColumn<QString>("start");   // the row highlighted first, or empty for none
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    // Folders come before files, so the first name of 2 is a file only when no folder begins so.
    QTest::newRow("first-in-list-order") << "" << "2" << "2024 report.txt";
    QTest::newRow("repeat-goes-on") << "" << "22" << "Banana.txt";
    QTest::newRow("repeat-again") << "" << "2222" << "apple.txt";
    QTest::newRow("repeat-wraps-round") << "" << "222222" << "2024 report.txt";
    QTest::newRow("second-key-narrows") << "" << "26" << "among.txt";
    QTest::newRow("narrowed-then-repeat") << "" << "266" << "among.txt";
    QTest::newRow("accent-ignored-folder-first") << "" << "3" << "Écoles";
    QTest::newRow("accent-ignored-repeat") << "" << "33" << "éclair.txt";
    QTest::newRow("capital-ignored") << "" << "6" << "Music";
    QTest::newRow("new-search-from-top") << "cherry" << "66" << "mango";
    QTest::newRow("no-match-keeps-highlight") << "cherry" << "5" << "cherry";
    QTest::newRow("no-match-no-highlight") << "" << "5" << "(none)";
    QTest::newRow("narrowing-to-nothing-keeps") << "" << "25" << "2024 report.txt";
    QTest::newRow("digit-name-by-its-digit") << "" << "20" << "2024 report.txt";
    QTest::newRow("letters-typed") << "" << "ba" << "Banana.txt";
    QTest::newRow("letter-any-script") << "" << "я" << "яблоко";
    QTest::newRow("typed-accent") << "" << "É" << "Écoles";
    QTest::newRow("sign-typed") << "" << "_" << "_notes";
    QTest::newRow("dot-never-finds-up-row") << "" << "." << ".config";
    QTest::newRow("dots-find-nothing") << "" << ".." << ".config";
    QTest::newRow("digit-keys-skip-other-scripts") << "" << "9999" << "Zebra";
}

void TestFindKeys::jump()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    auto window = startWindow(m_root->work(), {m_dir});
    fileDialog *w = window.get();
    QCOMPARE(rowTexts(w).mid(0, 5), (QStringList{"..", ".config", "Music", "photos", "Écoles"}));
    if (!start.isEmpty()) {
        while (w->currentName() != start)
            pressKey(w, Qt::Key_Down);
    }
    pressKeys(w, keys);
    QCOMPARE(highlighted(w), expected);
    // Finding only moves the highlight.
    QCOMPARE(w->currentFolder(), m_dir);
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
}

void TestFindKeys::instructionLine()
{
    auto window = startWindow(m_root->work(), {m_dir});
    fileDialog *w = window.get();
    QCOMPARE(w->instructText(), m_dir);
    pressKeys(w, "2");
    QCOMPARE(w->instructText(), QString("[FT_FIND]2"));
    pressKeys(w, "6");
    QCOMPARE(w->instructText(), QString("[FT_FIND]26"));
    // What was typed shows also when nothing matches it.
    pressKeys(w, "9");
    QCOMPARE(w->instructText(), QString("[FT_FIND]269"));
    QCOMPARE(highlighted(w), QString("among.txt"));
    // A new listing ends the search.
    pressKey(w, Qt::Key_Up);
    pressKey(w, Qt::Key_Up);
    QCOMPARE(w->currentName(), QString("Zebra"));
    while (w->currentName() != "Music")
        pressKey(w, Qt::Key_Up);
    pressKey(w, Qt::Key_Return);
    QCOMPARE(w->currentFolder(), m_dir + "/Music");
    QCOMPARE(w->instructText(), m_dir + "/Music");
}

void TestFindKeys::pauseStartsAfresh()
{
    fileDialog::setFindPause(50);
    auto window = startWindow(m_root->work(), {m_dir});
    fileDialog *w = window.get();
    pressKeys(w, "2");
    QCOMPARE(highlighted(w), QString("2024 report.txt"));
    QCOMPARE(w->instructText(), QString("[FT_FIND]2"));
    // A second after the last key the search is over: the line shows the folder again.
    QTRY_COMPARE(w->instructText(), m_dir);
    // The same key then starts a new search from the top instead of going on.
    pressKey(w, Qt::Key_Down);
    pressKeys(w, "2");
    QCOMPARE(highlighted(w), QString("2024 report.txt"));
}

void TestFindKeys::targetModeFindsFolders()
{
    auto window = startWindow(m_root->work(), {m_dir});
    fileDialog *w = window.get();
    // Mark a file for copying: the listing then has folders only.
    while (w->currentName() != "cherry")
        pressKey(w, Qt::Key_Down);
    pressKey(w, Qt::Key_F1);
    pressKey(w, Qt::Key_Down);
    pressKey(w, Qt::Key_Return);
    pressKey(w, Qt::Key_Down);
    pressKey(w, Qt::Key_Down);
    pressKey(w, Qt::Key_Return);
    QCOMPARE(w->mode(), int(fileDialog::ModeCopyTarget));
    pressKeys(w, "7");
    QCOMPARE(highlighted(w), QString("photos"));
    pressKeys(w, "7");
    QCOMPARE(highlighted(w), QString("photos"));
    pressKeys(w, "2");
    QCOMPARE(highlighted(w), QString("photos"));
}

// Names of every kind in one folder: none of them upsets a search, and a
// name whose bytes are not UTF-8 is found by the letters it begins with.
void TestFindKeys::oddNames()
{
    const QString odd = m_root->work() + "/odd";
    QVERIFY(QDir().mkpath(odd));
    for (const QByteArray &name : QByteArrayList{"caf\xe9.jpg", "\xff\xfe", "\xe9t\xe9", "!bang", "#hash", "~tilde",
                                                 "\xe6\x97\xa5\xe6\x9c\xac", "9lives", "e\xcc\x81t\xc3\xa9"})
    {
        // Made by their bytes: QFile would make the stray ones UTF-8.
        const int fd = ::open((odd.toUtf8() + "/" + name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    // Each key a search of its own.
    fileDialog::setFindPause(1);
    auto window = startWindow(m_root->work(), {odd});
    fileDialog *w = window.get();
    const QList<QPair<QString, QByteArray>> searches = {
        {"2", "caf\xe9.jpg"}, {"3", "e\xcc\x81t\xc3\xa9"}, {"9", "9lives"}, {"#", "#hash"}, {"~", "~tilde"},
        {"1", "~tilde"},       {"0", "~tilde"},               {"!", "!bang"},   {"日", "\xe6\x97\xa5\xe6\x9c\xac"},
    };
    for (const auto &[keys, found] : searches) {
        pressKeys(w, keys);
        QCOMPARE(Handset::encodeFileName(w->currentName()), found);
        QTRY_COMPARE(w->instructText(), odd);
    }
    // QTemporaryDir can't remove names that aren't UTF-8.
    window.reset();
    QCOMPARE(QProcess::execute("rm", {"-rf", odd}), 0);
}

FM_TEST_MAIN(TestFindKeys)
#include "tst_findkeys.moc"
