#include "filedialog.h"
#include "firstpaintreport.h"
#include "fmtest.h"
#include "testsupport.h"
#include "zlistbox.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QScrollBar>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

#include <unistd.h>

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
    void waitsForTheRowsAndScrollBar();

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

namespace {

// What a widget showed at its last paint.
class PaintLog : public QObject {
public:
    PaintLog(QWidget *widget, std::function<int()> shown)
        : m_shown(std::move(shown))
    {
        widget->installEventFilter(this);
    }
    int lastPainted() const { return m_last; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_last = m_shown();
        return false;
    }

private:
    std::function<int()> m_shown;
    int m_last = -1;
};

}

// A folder read longer than a blink first shows the "reading" line with the
// ".." row; that paint is not the window's first: the line waits until every
// row is in the list, painted, and the scroll bar painted with their range.
void TestFirstPaintReport::waitsForTheRowsAndScrollBar()
{
    QStringList tree;
    for (int i = 0; i < 300; ++i)
        tree << QStringLiteral("f:file%1").arg(i, 3, 10, QLatin1Char('0'));
    const QString folder = m_root->work() + QLatin1String("/many");
    QVERIFY(makeTree(folder, tree));
    fileDialog::setReadingWait(-1);
    const auto restore = qScopeGuard([] { fileDialog::setReadingWait(100); });
    qputenv("HANDSET_REPORT_FIRST_PAINT", "1");

    StderrCapture capture;
    auto window = startWindow(folder, {folder});
    ZApplication::instance()->setMainWidget(window.get());
    const auto unset = qScopeGuard([] { ZApplication::instance()->setMainWidget(nullptr); });
    Handset::FirstPaintReport::installIfAsked(ZApplication::instance());
    ZListBox *list = window->listBox();
    QScrollBar *bar = list->verticalScrollBar();
    const PaintLog rows(list->viewport(), [list] { return list->count(); });
    const PaintLog range(bar, [bar] { return bar->maximum(); });
    // Connected after the report's own: runs right after it in the same wait.
    struct Seen {
        bool reported = false;
        int rows = -1;
        int range = -1;
        int paintedRows = -1;
        int paintedRange = -1;
    } seen;
    const auto check = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                        [&] {
                                            std::fflush(stderr);
                                            char text[4096] = {};
                                            const ssize_t got = ::pread(2, text, sizeof text - 1, 0);
                                            if (seen.reported || got <= 0 || !std::strstr(text, Line))
                                                return;
                                            seen = Seen{true, list->count(), bar->maximum(), rows.lastPainted(),
                                                        range.lastPainted()};
                                        });
    // A real loop, which waits: the report comes when it next does.
    for (int waited = 0; !seen.reported && waited < 20000; waited += 50)
        runLoop(50);
    QVERIFY(seen.reported);
    QObject::disconnect(check);
    QCOMPARE(capture.finish().count(Line), 1);
    QCOMPARE(seen.rows, 301);
    QCOMPARE(seen.paintedRows, 301);
    QVERIFY(seen.range > 0);
    QCOMPARE(seen.paintedRange, seen.range);
    QVERIFY(bar->isVisible());
}

FM_TEST_MAIN(TestFirstPaintReport)

#include "tst_firstpaintreport.moc"
