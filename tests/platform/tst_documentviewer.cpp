/*
 * Opens documents through AM_LauncherClient::openDocument() under a HandsetRoot and checks which
 * of three outcomes follows: the desktop takes the document and 0 comes back, the viewer shows it
 * and 0 comes back, or neither does and -1 comes back. A ModalAnswer waits in each test, so
 * wasAnswered() tells whether a popup appeared.
 */
#include "am_launcherclient.h"
#include "documentviewer.h"
#include "testsupport.h"

#include <QTest>
#include <QUrl>

using namespace TestSupport;

// When the desktop has no program for a document, the launcher shows a text
// file in the handset's own viewer, so that a failed command's log is seen.
class TestDocumentViewer : public QObject {
    Q_OBJECT

private slots:
    void textFileShownWithoutDesktopProgram();
    void notShownWhenNotText_data();
    void notShownWhenNotText();
    void desktopProgramComesFirst();
};

void TestDocumentViewer::textFileShownWithoutDesktopProgram()
{
    HandsetRoot root;
    const QString log = root.path() + "/tmp/exec_log.txt";
    const QByteArray text = "cp: cannot stat '/x/gone': No such file or directory\n";
    QVERIFY(writeFile(log, text));

    QString shown;
    ModalAnswer answer([&](ZPopup *popup) {
        auto *viewer = qobject_cast<DocumentViewer *>(popup);
        // A failed check returns from this callback only, so the viewer would then stay open until
        // the helper closes it.
        QVERIFY(viewer);
        shown = viewer->text();
        // Down scrolls and leaves it open; Back closes it.
        pressKey(popup, Qt::Key_Down);
        QVERIFY(popup->isVisible());
        pressKey(popup, Qt::Key_F2);
    });
    QCOMPARE(AM_LauncherClient::openDocument(log, QString(), true), 0);
    QVERIFY(answer.wasAnswered());
    QCOMPARE(answer.seenTitle(), QStringLiteral("exec_log.txt"));
    QCOMPARE(shown, QString::fromUtf8(text));
}

void TestDocumentViewer::notShownWhenNotText_data()
{
    QTest::addColumn<QByteArray>("bytes");   // empty: no file at all
    // The length is given because the bytes contain zeros: without it the array would end after
    // the first four.
    QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\x01", 7);
    QTest::newRow("missing") << QByteArray();
}

void TestDocumentViewer::notShownWhenNotText()
{
    QFETCH(QByteArray, bytes);
    HandsetRoot root;
    const QString path = root.work() + "/file.bin";
    if (!bytes.isEmpty())
        QVERIFY(writeFile(path, bytes));
    // Not expected to be used. Should a viewer open after all, the right key closes it and the
    // test fails instead of hanging.
    ModalAnswer answer(pressRight(), 1000);
    QCOMPARE(AM_LauncherClient::openDocument(path, QString(), true), -1);
    QVERIFY(!answer.wasAnswered());
}

void TestDocumentViewer::desktopProgramComesFirst()
{
    HandsetRoot root;
    const QString path = root.work() + "/notes.txt";
    QVERIFY(writeFile(path, "notes\n"));
    // Has to exist before the document is opened, as it takes the URL in place of a desktop
    // program. The file is plain text, which the viewer could show, so the missing popup proves
    // the order.
    UrlCatcher catcher;
    ModalAnswer answer(pressRight(), 1000);
    QCOMPARE(AM_LauncherClient::openDocument(path, QString(), true), 0);
    QCOMPARE(catcher.urls.size(), 1);
    QVERIFY(!answer.wasAnswered());
}

QTEST_MAIN(TestDocumentViewer)
#include "tst_documentviewer.moc"
