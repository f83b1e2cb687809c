#include "fmtest.h"
#include "testsupport.h"

#include <QProcess>
#include <QTest>

using namespace FmTest;

// The real program, started as a user starts it. Offscreen it can't be given
// keys from outside, so the test reads what it reports on stderr while it
// builds its window, checks that it is still running, and then ends it.
class TestFileManagerProcess : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startsWithCatalogueBesideIt_data();
    void startsWithCatalogueBesideIt();

private:
    std::unique_ptr<TestSupport::HandsetRoot> m_root;
};

void TestFileManagerProcess::init()
{
    m_root = std::make_unique<TestSupport::HandsetRoot>();
    QVERIFY(m_root->isValid());
}

void TestFileManagerProcess::cleanup()
{
    m_root.reset();
}

void TestFileManagerProcess::startsWithCatalogueBesideIt_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("copyAs");       // empty: run the built program where it lies
    QTest::addColumn<QByteArray>("catalogue"); // written beside the copy
    QTest::addColumn<QByteArrayList>("messages");   // "%1" is the catalogue file name

    const QByteArray read = "liblc --debug--: read lngfile '%1'";
    QTest::newRow("shipped-german") << QByteArray("de-de") << QString() << QByteArray() << QByteArrayList{read};
    QTest::newRow("shipped-english") << QByteArray("en-us") << QString() << QByteArray() << QByteArrayList{read};
    QTest::newRow("no-catalogue-for-language")
        << QByteArray("xx-yy") << QString() << QByteArray()
        << QByteArrayList{"liblc --debug--: error get lngfile '%1'"};
    // The window looks its texts up in this order: the title, then the browse
    // menus as they are built.
    QTest::newRow("started-by-bare-name-with-partial-catalogue")
        << QByteArray("en-us") << QStringLiteral("fm")
        << QByteArray("FT_FILEMANAGER = Files\nFT_DELETE = Delete\nFT_QUIT = Quit\n")
        << QByteArrayList{read,
                          "liblc --debug--: error get key 'FT_MKDIR'",
                          "liblc --debug--: error get key 'FT_RENAME'",
                          "liblc --debug--: error get key 'FT_COPY'",
                          "liblc --debug--: error get key 'FT_MOVE'",
                          "liblc --debug--: error get key 'FT_DETAILS'",
                          "liblc --debug--: error get key 'FT_MANAGE'",
                          "liblc --debug--: error get key 'FT_MULTI_SEL'",
                          "liblc --debug--: error get key 'FT_ABOUT'"};
}

void TestFileManagerProcess::startsWithCatalogueBesideIt()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, copyAs);
    QFETCH(QByteArray, catalogue);
    QFETCH(QByteArrayList, messages);

    m_root->setLanguage(language);
    const QString work = m_root->work();
    QVERIFY(makeTree(work, {QStringLiteral("d:start/sub"), QStringLiteral("f:start/a.txt"),
                            QStringLiteral("f:start/b.png")}));
    const QString built = QStringLiteral(HANDSET_BIN_DIR "/filemanager");
    QVERIFY2(QFileInfo(built).isExecutable(), qPrintable(built));

    QProcess process;
    // The line after the window's first paint tells that every lookup is done:
    // the texts are looked up while the window is built, before it shows.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HANDSET_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    QByteArray catalogueFile;
    const QStringList args = {work + QLatin1String("/start"), QStringLiteral("*.txt")};
    if (copyAs.isEmpty()) {
        catalogueFile = QFile::encodeName(built) + '_' + language + ".lng";
        process.start(built, args);
    } else {
        // Argument 0 without a folder: the catalogue is looked for in the working folder.
        const QString copy = work + QLatin1Char('/') + copyAs;
        QVERIFY(QFile::copy(built, copy));
        QVERIFY(writeFile(work + QLatin1Char('/') + copyAs + QLatin1Char('_') + QString::fromLatin1(language)
                              + QLatin1String(".lng"),
                          catalogue));
        catalogueFile = copyAs.toUtf8() + '_' + language + ".lng";
        process.setWorkingDirectory(work);
        process.start(QStringLiteral("bash"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" ./\"$0\" \"$@\""), copyAs} + args);
    }
    QVERIFY(process.waitForStarted());

    QByteArray err;
    QVERIFY(TestSupport::waitFor([&] {
        process.waitForReadyRead(50);
        err += process.readAllStandardError();
        return err.contains("handset: first paint\n") || process.state() != QProcess::Running;
    }, 20000));
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished();
    QVERIFY2(running, err.constData());

    QByteArrayList lines;
    for (const QByteArray &line : err.split('\n')) {
        if (line.startsWith("liblc --debug--: "))
            lines << line;
    }
    for (QByteArray &message : messages)
        message.replace("%1", catalogueFile);
    QCOMPARE(lines, messages);
}

QTEST_GUILESS_MAIN(TestFileManagerProcess)
#include "tst_filemanager_process.moc"
