#include "firstpaintreport.h"
#include "fmtest.h"
#include "testsupport.h"

#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace FmTest;

// The line the benchmarks wait for: printed once, after the main window's
// first paint, and only when asked for.
class TestFirstPaintReport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void onlyWhenAsked();
    void onceAfterTheFirstPaint();
    void realProgramReports();

private:
    std::unique_ptr<TestSupport::HandsetRoot> m_root;
};

namespace {

const char Line[] = "handset: first paint\n";

// A real event loop, which waits for events: the line comes when it next does.
void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QList<Handset::FirstPaintReport *> reporters()
{
    return ZApplication::instance()->findChildren<Handset::FirstPaintReport *>();
}

}

void TestFirstPaintReport::init()
{
    m_root = std::make_unique<TestSupport::HandsetRoot>();
    QVERIFY(m_root->isValid());
}

void TestFirstPaintReport::cleanup()
{
    qunsetenv("HANDSET_REPORT_FIRST_PAINT");
    m_root.reset();
}

void TestFirstPaintReport::onlyWhenAsked()
{
    // The test's application object was made without the variable.
    QVERIFY(reporters().isEmpty());
    Handset::FirstPaintReport::installIfAsked(ZApplication::instance());
    QVERIFY(reporters().isEmpty());
}

void TestFirstPaintReport::onceAfterTheFirstPaint()
{
    qputenv("HANDSET_REPORT_FIRST_PAINT", "1");
    Handset::FirstPaintReport::installIfAsked(ZApplication::instance());
    QCOMPARE(reporters().size(), 1);

    StderrCapture capture;
    // Another window's paint is not the main window's.
    QWidget other;
    other.resize(50, 50);
    other.show();
    runLoop(100);
    QWidget main;
    main.resize(240, 320);
    ZApplication::instance()->setMainWidget(&main);
    runLoop(100);
    QVERIFY(!capture.finish().contains(Line));
    QCOMPARE(reporters().size(), 1);

    StderrCapture painted;
    main.show();
    runLoop(200);
    QCOMPARE(reporters().size(), 0);
    main.update();
    runLoop(100);
    ZApplication::instance()->setMainWidget(nullptr);
    QCOMPARE(painted.finish().count(Line), 1);
}

void TestFirstPaintReport::realProgramReports()
{
    const QString folder = m_root->work() + QLatin1String("/folder");
    QVERIFY(makeTree(folder, {QStringLiteral("d:sub"), QStringLiteral("f:file")}));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HANDSET_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(HANDSET_BIN_DIR "/filemanager"), {folder});
    QVERIFY(program.waitForStarted());
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardError()).contains(Line), 20000);
    // Still running, and the line came once.
    QTest::qWait(200);
    output += program.readAllStandardError();
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(output.count(Line), 1);
    program.kill();
    program.waitForFinished();
}

FM_TEST_MAIN(TestFirstPaintReport)

#include "tst_firstpaintreport.moc"
