// The skin chooser: which folders of skin/ become rows and in which order,
// what a row shows, the keys that choose or cancel, and the one debug line.

#include "actionsfixture.h"

#include "rskinselectdlg.h"
#include "skinitem.h"
#include "zlistbox.h"
#include "zsoftkey.h"

#include <memory>

using namespace ActionsFixture;
using namespace TestSupport;

namespace {

// Kept at file level because a Qt message handler is a plain function pointer and can't carry
// state of its own. A test clears it before installing collectDebug.
QStringList debugLines;

// Nothing is passed on to the handler that was there before, so while this one is installed
// warnings are swallowed too and only debug messages are kept.
void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        debugLines << message;
}

// "folder|Name|Author|thumbnail or -" for each row.
QStringList rowsOf(RSkinSelectDlg &chooser)
{
    QStringList rows;
    ZListBox *list = chooser.skinList();
    for (int i = 0; i < list->count(); ++i) {
        // A row of another type gives a marker text instead of a null dereference, so the
        // comparison in the test fails and shows at which position it stood.
        auto *item = dynamic_cast<SkinItem *>(list->item(i));
        if (!item) {
            rows << QStringLiteral("<not a SkinItem>");
            continue;
        }
        // An empty field keeps its separators, so a missing Name can't be mistaken for a missing
        // Author: folder a without a Name reads "a||by a|thumbnail".
        rows << item->folderName + QLatin1Char('|') + item->getSubItemText(1, 0) + QLatin1Char('|')
                + item->getSubItemText(1, 1) + QLatin1Char('|')
                + (item->pixmap(0).isNull() ? QStringLiteral("-") : QStringLiteral("thumbnail"));
    }
    return rows;
}

}

// Qt Test calls init() and cleanup() around each data row as well as around each plain test, so
// every run starts with a fresh root and program folder and no skins left from the run before.
class TestSkinSelect : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot with its _data slot by name and runs listing() once for each row added
    // there; renaming one without the other breaks the link.
    void listing_data();
    void listing();
    void lookAndDebugLine();
    void choosing_data();
    void choosing();
    void nothingToChoose();
    void opensOnSkinInUse_data();
    void opensOnSkinInUse();

private:
    void makePackages(const QStringList &entries);
    // The closing slash matters: callers append a bare name to this, and lookAndDebugLine()
    // expects the debug line to be exactly this text.
    QString skinFolder() const { return m_folder->path() + QStringLiteral("skin/"); }

    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
};

void TestSkinSelect::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QStringLiteral("/apps/vorlaine"),
                                               ProgramFolder::Daemon::Missing);
    QVERIFY(m_folder->isValid());
}

void TestSkinSelect::cleanup()
{
    // The program folder lies inside the root's directory, so it goes first.
    m_folder.reset();
    m_root.reset();
}

// Each entry is "kind:name": skin (skin.ini with Name and Author, thumbnail),
// noname, noauthor, nothumb, noini (a thumbnail but no skin.ini), file (a
// plain file in skin/), link (a link to a skin package outside skin/),
// nofolder (no skin/ at all), emptyfolder.
void TestSkinSelect::makePackages(const QStringList &entries)
{
    // A kind not listed here fails with the whole entry as its message, except nofolder, which
    // creates nothing. A failed QVERIFY leaves only this helper: the test is marked as failed, but
    // its remaining lines still run.
    for (const QString &entry : entries) {
        const QString kind = entry.section(QLatin1Char(':'), 0, 0);
        // Takes everything after the first colon, so "nofolder:" gives an empty name and is still
        // a valid entry.
        const QString name = entry.section(QLatin1Char(':'), 1);
        // The title is the folder name in capitals, so a row shows which text came from skin.ini
        // and which from the folder: "beta" gives "beta|BETA skin|by beta".
        const QByteArray title = name.toUpper().toUtf8();
        if (kind == QLatin1String("skin"))
            m_folder->addSkin(name, "[SkinInfo]\nName = " + title + " skin\nAuthor = by " + name.toUtf8() + "\n");
        else if (kind == QLatin1String("noname"))
            m_folder->addSkin(name, "[SkinInfo]\nAuthor = by " + name.toUtf8() + "\n");
        else if (kind == QLatin1String("noauthor"))
            m_folder->addSkin(name, "[SkinInfo]\nName = " + title + " skin\n[Other]\nAuthor = wrong group\n");
        else if (kind == QLatin1String("nothumb"))
            m_folder->addSkin(name, "[SkinInfo]\nName = " + title + " skin\nAuthor = by " + name.toUtf8() + "\n",
                              false);
        else if (kind == QLatin1String("noini"))
            m_folder->addSkin(name, QByteArray());
        else if (kind == QLatin1String("file"))
            QVERIFY(writeFile(skinFolder() + name, "[SkinInfo]\nName = a file\n"));
        else if (kind == QLatin1String("link")) {
            const QString target = m_root->path() + QStringLiteral("/elsewhere/") + name;
            QVERIFY(writeFile(target + QStringLiteral("/skin.ini"),
                              "[SkinInfo]\nName = " + title + " skin\nAuthor = by " + name.toUtf8() + "\n"));
            // A link entry can come first in the list, before any addSkin() call, and
            // QFile::link() doesn't create missing parent folders.
            QDir().mkpath(skinFolder());
            QVERIFY(QFile::link(target, skinFolder() + name));
        } else if (kind == QLatin1String("emptyfolder"))
            QDir().mkpath(skinFolder());
        else
            QVERIFY2(kind == QLatin1String("nofolder"), qPrintable(entry));
    }
}

void TestSkinSelect::listing_data()
{
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<QStringList>("rows");
    // Plain character order would put Delta before beta, since capitals sort first. The packages
    // are also created out of order, so creation order can't pass for sorting.
    QTest::newRow("name-order-ignores-case")
        << QStringList{"skin:beta", "skin:Alpha", "skin:gamma", "skin:Delta"}
        << QStringList{"Alpha|ALPHA skin|by Alpha|thumbnail", "beta|BETA skin|by beta|thumbnail",
                       "Delta|DELTA skin|by Delta|thumbnail", "gamma|GAMMA skin|by gamma|thumbnail"};
    // .hidden is a complete package and is left out for its leading dot alone; thumbs-only has a
    // thumbnail but no skin.ini.
    QTest::newRow("not-skins-give-no-row")
        << QStringList{"skin:.hidden", "file:plain.ini", "noini:thumbs-only", "skin:real"}
        << QStringList{"real|REAL skin|by real|thumbnail"};
    // Package b has an Author key under [Other], so its empty author field shows that only
    // [SkinInfo] is read.
    QTest::newRow("missing-keys-and-thumbnail")
        << QStringList{"noname:a", "noauthor:b", "nothumb:c"}
        << QStringList{"a||by a|thumbnail", "b|B skin||thumbnail", "c|C skin|by c|-"};
    // The linked package is written without a thumbnail, hence the "-" in its row.
    QTest::newRow("link-to-a-folder") << QStringList{"link:linked", "skin:main"}
                                      << QStringList{"linked|LINKED skin|by linked|-", "main|MAIN skin|by main|thumbnail"};
    QTest::newRow("blanks-and-unicode") << QStringList{"skin:Zürich Nacht", "skin:a b"}
                                        << QStringList{"a b|A B skin|by a b|thumbnail",
                                                       "Zürich Nacht|ZÜRICH NACHT skin|by Zürich Nacht|thumbnail"};
    QTest::newRow("no-skin-folder") << QStringList{"nofolder:"} << QStringList();
    QTest::newRow("empty-skin-folder") << QStringList{"emptyfolder:"} << QStringList();
}

void TestSkinSelect::listing()
{
    QFETCH(QStringList, packages);
    QFETCH(QStringList, rows);
    makePackages(packages);
    // The packages must exist before this line: the rows are compared without exec(), so the
    // constructor has to have filled the list.
    RSkinSelectDlg chooser(QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("C"));
    QCOMPARE(rowsOf(chooser), rows);
    // No row is current until the user moves: the stored skin is not consulted.
    QCOMPARE(chooser.skinList()->currentItem(), -1);
    QVERIFY(chooser.selectedSkin.isNull());
}

void TestSkinSelect::lookAndDebugLine()
{
    makePackages({"skin:one"});
    debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    auto chooser = std::make_unique<RSkinSelectDlg>(QStringLiteral("Pick a skin"), QStringLiteral("Take"),
                                                    QStringLiteral("Leave"));
    // Put back before the first comparison, because a failing QCOMPARE returns from the test and
    // would leave collectDebug installed for the tests that follow.
    qInstallMessageHandler(previous);
    QCOMPARE(debugLines, QStringList{skinFolder()});

    QCOMPARE(chooser->title(), QStringLiteral("Pick a skin"));
    // QImage compares as unequal when the formats differ, so the pixmap is converted before it is
    // held against the icon file.
    QCOMPARE(chooser->titleIcon().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             iconFile(*m_folder, QStringLiteral("skin")));
    QCOMPARE(chooser->getSoftKey()->text(0), QStringLiteral("Take"));
    QCOMPARE(chooser->getSoftKey()->text(1), QStringLiteral("Leave"));
    QCOMPARE(chooser->skinList()->itemType(), QStringLiteral("%I%M"));

    // Without img/skin.png the title has no picture, and nothing else changes.
    QVERIFY(QFile::remove(m_folder->path() + QStringLiteral("img/skin.png")));
    chooser = std::make_unique<RSkinSelectDlg>(QStringLiteral("Pick a skin"), QStringLiteral("Take"),
                                               QStringLiteral("Leave"));
    QVERIFY(chooser->titleIcon().isNull());
    QCOMPARE(chooser->skinList()->count(), 1);
}

void TestSkinSelect::choosing_data()
{
    // No row is current at first, so the first Down lands on row 0 and two Downs reach beta in row
    // 1. Up from that same state goes to the last row, gamma.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("chosen");
    // Rows: Alpha, beta, gamma.
    QTest::newRow("select-key-on-second") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Select} << 1
                                          << QStringLiteral("beta");
    QTest::newRow("return-on-first") << QList<int>{Qt::Key_Down, Qt::Key_Return} << 1 << QStringLiteral("Alpha");
    QTest::newRow("left-key-on-third") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_F1} << 1
                                       << QStringLiteral("gamma");
    QTest::newRow("up-wraps-to-last") << QList<int>{Qt::Key_Up, Qt::Key_F1} << 1 << QStringLiteral("gamma");
    QTest::newRow("cancel-on-a-row") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_F2} << 0 << QString();
    QTest::newRow("back-key") << QList<int>{Qt::Key_Escape} << 0 << QString();
}

void TestSkinSelect::choosing()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, result);
    QFETCH(QString, chosen);
    makePackages({"skin:gamma", "skin:Alpha", "skin:beta"});
    auto *chooser = new RSkinSelectDlg(QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("C"));
    bool closedAtOnce = false;
    // Set up before exec(), which blocks until the popup closes; the keys are pressed from inside
    // that call.
    ModalAnswer answer([&](ZPopup *popup) {
        for (int key : keys)
            pressKey(popup, Qt::Key(key));
        // Read straight after the last key, still inside the callback, so a popup that closes only
        // later doesn't pass.
        closedAtOnce = !popup->isInExec() || popup->isHidden();
    });
    const int got = chooser->exec();
    QVERIFY(answer.wasAnswered());
    // Only zero or non-zero counts; the exact value exec() returns for an accepted choice is left
    // open.
    QCOMPARE(got != 0, result != 0);
    QVERIFY(closedAtOnce);
    if (result)
        QCOMPARE(chooser->selectedSkin, chosen);
    else
        QVERIFY(chooser->selectedSkin.isNull());
    delete chooser;
}

// makePackages() isn't called here, so the list is empty and the Down key has no row to move to.
void TestSkinSelect::nothingToChoose()
{
    auto *chooser = new RSkinSelectDlg(QStringLiteral("Skins"), QStringLiteral("S"), QStringLiteral("C"));
    QCOMPARE(chooser->skinList()->count(), 0);
    ModalAnswer answer([](ZPopup *popup) {
        QCOMPARE(popup->title(), QStringLiteral("Skins"));
        pressKey(popup, Qt::Key_Down);
        pressKey(popup, Qt::Key_F1);
    });
    const int got = chooser->exec();
    QVERIFY(answer.wasAnswered());
    // The left key still accepts; the caller then gets no folder name.
    QVERIFY(got != 0);
    QVERIFY(chooser->selectedSkin.isNull());
    delete chooser;
}

void TestSkinSelect::opensOnSkinInUse_data()
{
    QTest::addColumn<QString>("inUse");
    QTest::addColumn<int>("row");
    QTest::newRow("first") << "skin00" << 0;
    QTest::newRow("below-the-screen") << "skin27" << 27;
    QTest::newRow("last") << "skin29" << 29;
    // Matching the stored name is exact, although the order of the rows ignores case.
    QTest::newRow("case-matters") << "SKIN27" << -1;
    QTest::newRow("not-installed") << "gone" << -1;
    QTest::newRow("none") << "" << -1;
}

void TestSkinSelect::opensOnSkinInUse()
{
    QFETCH(QString, inUse);
    QFETCH(int, row);
    QStringList packages;
    // Two digits with a leading zero give skin00 to skin29, so name order equals number order and
    // skin27 is row 27. Unpadded, skin10 would sort before skin2.
    for (int i = 0; i < 30; ++i)
        packages << QStringLiteral("skin:skin%1").arg(i, 2, 10, QLatin1Char('0'));
    makePackages(packages);
    RSkinSelectDlg chooser(QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("C"));
    chooser.highlightSkin(inUse);
    // -2 is neither a row nor the -1 of "no highlight", so a callback that never ran can't pass
    // for one of those.
    int current = -2;
    bool inView = false;
    ModalAnswer answer([&](ZPopup *popup) {
        ZListBox *list = chooser.skinList();
        current = list->currentItem();
        const int top = list->topItem();
        // The division drops a partly visible row. With room for 4 whole rows and row 24 on top,
        // row 27 counts as in view and row 28 doesn't.
        const int rows = list->viewport()->height() / list->rowHeight();
        // Without a highlight there is nothing to scroll to, so this counts as in view and the row
        // comparison after exec() decides alone.
        inView = current < 0 || (current >= top && current < top + rows);
        pressKey(popup, Qt::Key_F1);
    });
    const int got = chooser.exec();
    QVERIFY(answer.wasAnswered());
    QCOMPARE(current, row);
    QVERIFY2(inView, "the highlighted skin is scrolled into view");
    // The left key takes the highlighted skin as it is.
    QVERIFY(got != 0);
    // With no highlight the left key still accepts but hands over no folder. QCOMPARE treats a
    // null and an empty QString as equal, so this is looser than the isNull() checks in the other
    // tests.
    QCOMPARE(chooser.selectedSkin, row < 0 ? QString() : inUse);
}

// The test class is declared in a .cpp file, so the moc output for it has to be included at the
// end, after the class.
ACTIONS_TEST_MAIN(TestSkinSelect)
#include "tst_skinselect.moc"
