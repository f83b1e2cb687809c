// The launcher of the sanitized build's tests (run-test.sh) must fail a test
// whose child program met a sanitizer error, even when the test never looks
// at how the child ended: the tests that start the real programs often kill
// them or read only part of their output. This suite runs the launcher on
// itself as such a careless parent.
#include "testsupport.h"

#include <QtTest>

#include <climits>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using TestSupport::ProcessResult;
using TestSupport::runProcess;

namespace {

// Set for the copies of this executable that play parent or child.
const char ProbeVariable[] = "TST_SANITIZER_PROBE";

int *volatile g_kept = nullptr;

// In a function of its own, so that no register or stack slot of the caller
// still holds the address when LeakSanitizer looks.
[[gnu::noinline]] void allocateAndForget()
{
    g_kept = new int[8];
    g_kept = nullptr;
}

// Each is a fault of the kind the sanitizers are there for; the volatiles
// keep the compiler from folding them away.
void commitFault(const QByteArray &fault)
{
    if (fault == "use-after-free") {
        int *volatile block = new int[4];
        delete[] block;
        volatile int value = block[1];
        (void)value;
    } else if (fault == "leak") {
        allocateAndForget();
    } else if (fault == "signed-overflow") {
        volatile int big = INT_MAX;
        volatile int sum = big + 1;
        (void)sum;
    }
}

}

class TestSanitizerReports : public QObject {
    Q_OBJECT
public:
    // "parent:<fault>" starts this executable again as "<fault>" and ends
    // with 0 whatever the child did; "<fault>" commits the fault.
    static void initMain();

private slots:
    void childReportFailsTheTest_data();
    void childReportFailsTheTest();
};

void TestSanitizerReports::initMain()
{
    const QByteArray probe = qgetenv(ProbeVariable);
    if (probe.isEmpty())
        return;
    if (probe.startsWith("parent:")) {
        qputenv(ProbeVariable, probe.mid(int(sizeof "parent:") - 1));
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", "tst_sanitizerreports-child", static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        std::exit(0);
    }
    commitFault(probe);
    std::exit(0);
}

void TestSanitizerReports::childReportFailsTheTest_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QByteArray>("report");   // empty: the launcher must pass it

    QTest::newRow("clean") << QByteArray("none") << QByteArray();
    QTest::newRow("use-after-free") << QByteArray("use-after-free") << QByteArray("heap-use-after-free");
    QTest::newRow("leak") << QByteArray("leak") << QByteArray("detected memory leaks");
    QTest::newRow("signed-overflow") << QByteArray("signed-overflow") << QByteArray("signed integer overflow");
}

void TestSanitizerReports::childReportFailsTheTest()
{
    QFETCH(QByteArray, fault);
    QFETCH(QByteArray, report);

    // The launcher this test itself runs under left its options (with its
    // report folder) in the environment; the inner launcher must use its own.
    const QString launcher = QStringLiteral(HANDSET_SOURCE_DIR "/tests/sanitizer/run-test.sh");
    const ProcessResult run = runProcess(
        launcher, {QCoreApplication::applicationFilePath()},
        {QStringLiteral("%1=parent:%2").arg(QLatin1String(ProbeVariable), QString::fromLatin1(fault)),
         QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS")});

    if (report.isEmpty()) {
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY2(!run.err.contains("sanitizer report"), run.err.constData());
    } else {
        QVERIFY2(run.exitCode > 0, run.err.constData());
        QVERIFY2(run.err.contains("sanitizer report of process"), run.err.constData());
        QVERIFY2(run.err.contains(report), run.err.constData());
    }
}

QTEST_MAIN(TestSanitizerReports)
#include "tst_sanitizerreports.moc"
