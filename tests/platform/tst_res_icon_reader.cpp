/*
 * Checks that icons are found by name and that a document is handed to the desktop, all against a
 * temporary handset root. initTestCase() makes the root and saves one bitmap in its icon folder,
 * which iconFolderComesFirst() depends on. The other icon tests ask for names that have no file
 * there.
 */
#include "am_launcherclient.h"
#include "res_icon_reader.h"
#include "testsupport.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <QUrl>
#include <memory>

using namespace TestSupport;

// Named icons and the launcher: the platform services a program reaches by name.
class TestResIconReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawnIcons_data();
    void drawnIcons();
    void iconFolderComesFirst();
    void sameNameSamePixmap();
    void openDocumentHandsFileToDesktop();

private:
    // Created in initTestCase() and kept for the whole run, as the tests use its folder and path.
    std::unique_ptr<HandsetRoot> m_root;
};

void TestResIconReader::initTestCase()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    const QString folder = RES_ICON_Reader::iconFolder();
    // Makes sure the icon folder lies under the temporary root before anything is written to it.
    QVERIFY(folder.startsWith(m_root->path()));
    QVERIFY(QDir().mkpath(folder));
    // 7 by 5 is below the 12 pixels drawnIcons() requires of a drawn icon, so this picture cannot
    // be mistaken for one.
    QImage custom(7, 5, QImage::Format_RGB32);
    custom.fill(Qt::green);
    QVERIFY(custom.save(folder + QStringLiteral("/info_pop.bmp"), "BMP"));
}

void TestResIconReader::drawnIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("folder") << "fm_folder_small.bmp" << true;
    QTest::newRow("file") << "fm_insert_file_small.bmp" << true;
    QTest::newRow("up") << "gen_back_to_arrw_small.bmp" << true;
    QTest::newRow("error") << "error_pop.bmp" << true;
    QTest::newRow("busy") << "recur_enable_pop.bmp" << true;
    QTest::newRow("unknown") << "no_such_icon.bmp" << false;
    // A name that contains a path has to give a null pixmap.
    QTest::newRow("path-is-not-a-name") << "../info_pop.bmp" << false;
}

void TestResIconReader::drawnIcons()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    const QPixmap pm = RES_ICON_Reader().getIcon(name, true);
    // Checks both ways: known names must give a picture, unknown ones must not.
    QCOMPARE(!pm.isNull(), exists);
    if (exists) {
        QVERIFY(pm.width() >= 12 && pm.width() <= 32);
        QVERIFY(pm.height() >= 12 && pm.height() <= 32);
    }
}

void TestResIconReader::iconFolderComesFirst()
{
    const QPixmap pm = RES_ICON_Reader().getIcon(QStringLiteral("info_pop.bmp"), true);
    QCOMPARE(pm.size(), QSize(7, 5));
    // (3, 2) is the centre of the 7 by 5 bitmap.
    QCOMPARE(pm.toImage().pixelColor(3, 2), QColor(Qt::green));
}

void TestResIconReader::sameNameSamePixmap()
{
    RES_ICON_Reader a;
    RES_ICON_Reader b;
    const QPixmap first = a.getIcon(QStringLiteral("fm_folder_small.bmp"), true);
    const QPixmap again = b.getIcon(QStringLiteral("fm_folder_small.bmp"), true);
    // Equal cache keys mean the same pixmap data, not just equal pixels. Two readers are used, so
    // the cache has to be shared between them.
    QCOMPARE(again.cacheKey(), first.cacheKey());
    QVERIFY(a.getIcon(QStringLiteral("fm_insert_file_small.bmp"), true).cacheKey() != first.cacheKey());
    // Uncached, a fresh pixmap of the same picture.
    const QPixmap fresh = a.getIcon(QStringLiteral("fm_folder_small.bmp"), false);
    QVERIFY(fresh.cacheKey() != first.cacheKey());
    // The key differs but the pixels match, so skipping the cache changes only the identity.
    QCOMPARE(fresh.toImage(), first.toImage());
}

void TestResIconReader::openDocumentHandsFileToDesktop()
{
    // Has to exist before the first openDocument(), so that it receives the URLs.
    UrlCatcher catcher;
    const QString path = m_root->path() + QStringLiteral("/tmp/exec_log.txt");
    QCOMPARE(AM_LauncherClient::openDocument(path, QString(), true), 0);
    // Read as a URL, the doubled slash would make "ezxlocal" a host. The blank has to survive the
    // trip as well.
    QCOMPARE(AM_LauncherClient::openDocument(QStringLiteral("//ezxlocal/a b.txt"), QString(), true), 0);
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls.at(0).toLocalFile(), path);
    // A path joined at the root ("//name") names the file, not a host.
    QCOMPARE(catcher.urls.at(1).host(), QString());
    QCOMPARE(catcher.urls.at(1).toLocalFile(), QStringLiteral("/ezxlocal/a b.txt"));
}

QTEST_MAIN(TestResIconReader)
#include "tst_res_icon_reader.moc"
