// What the please-wait popup says while a paste of many small files runs:
// the share of bytes hardly moves there, so the files that have arrived are
// counted too ("12 of 1,001 files, 3% done"), in the program's own English
// words, and the count only grows.
#include "fileops_fixture.h"

#include "treesnapshot.h"

#include <QRegularExpression>
#include <QTimer>

#include <memory>

using namespace FileOps;
using namespace TestSupport;

namespace {

// The progress lines of the please-wait popup as they change, read every
// 10 ms from inside its event loop, as a user watching the screen would.
class ProgressWatch : public QObject {
public:
    QStringList texts;
    QStringList instructions;

    ProgressWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *runner = qobject_cast<deathDlg *>(ZPopup::activeModal());
            if (!runner || !runner->isVisible())
                return;
            const QString text = runner->progressText();
            if (!text.isEmpty() && (texts.isEmpty() || texts.last() != text))
                texts << text;
            if (!instructions.contains(runner->instructText()))
                instructions << runner->instructText();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

}

class tst_pasteprogress : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void manySmallFiles_data();
    void manySmallFiles();

private:
    QByteArray m_path;
};

void tst_pasteprogress::init()
{
    if (!makeRoot())
        return;
    QVERIFY(QDir().mkpath(m_root->path() + "/programs"));
    QVERIFY(QFile::copy(QStringLiteral(HANDSET_BIN_DIR "/filemanager_en-us.lng"),
                        m_root->path() + "/programs/fm_en-us.lng"));
    m_root->setLanguage("en-us");

    // A slow cp ahead on PATH: it copies the first files of the folder one
    // at a time with a pause between, then lets the real cp do the whole,
    // so that a copy of small files lasts long enough to watch.
    const QString bin = work() + "/bin";
    QVERIFY(writeFile(bin + "/cp",
                      "#!/bin/sh\n"
                      "src=; dst=\n"
                      "for arg; do src=$dst; dst=$arg; done\n"
                      "case $dst in */) dst=$dst$(basename \"$src\") ;; esac\n"
                      "if [ -d \"$src\" ]; then\n"
                      "  (cd \"$src\" && find . -type d) | while read -r d; do mkdir -p \"$dst/$d\"; done\n"
                      "  (cd \"$src\" && find . -type f | sort | head -n 40) | while read -r f; do\n"
                      "    /bin/cp -p \"$src/$f\" \"$dst/$f\"; sleep 0.03\n"
                      "  done\n"
                      "fi\n"
                      "exec /bin/cp \"$@\"\n"));
    QVERIFY(QFile::setPermissions(bin + "/cp", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + m_path);

    // 1,000 small files in 100 folders, and one bigger file beside them.
    QStringList entries;
    for (int d = 0; d < 100; ++d)
        for (int f = 0; f < 10; ++f)
            entries << QString("f:src/many/d%1/f%2").arg(d, 3, 10, QChar('0')).arg(f);
    QVERIFY(FmTest::makeTree(work(), entries));
    QVERIFY(writeFile(work() + "/src/many/big.bin", QByteArray(1 << 20, 'b')));
    QVERIFY(writeFile(work() + "/src/one.txt", "one"));
    QVERIFY(QDir().mkpath(work() + "/dst"));
    openWindow(work() + "/src");
}

void tst_pasteprogress::cleanup()
{
    closeAll();
    qputenv("PATH", m_path);
}

void tst_pasteprogress::manySmallFiles_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("entryOf");  // a pattern: the entry of how many, for checked entries
    QTest::newRow("one-folder") << false << "";
    QTest::newRow("checked-folder-and-file") << true << "[12] of 2";
}

void tst_pasteprogress::manySmallFiles()
{
    QFETCH(bool, checked);
    QFETCH(QString, entryOf);
    fileDialog *w = m_window.get();
    if (checked) {
        QVERIFY(chooseMenu(w, {"Select several"}));
        QVERIFY(checkRows(w, {"many", "one.txt"}));
    } else {
        QVERIFY(goToRow(w, "many"));
    }
    QVERIFY(chooseMenu(w, {"Manage", "Copy"}));
    QVERIFY(walkTo(w, work() + "/dst"));

    Snapshot expected = snapshot(work());
    copyEntry(expected, "src/many", "dst/many");
    if (checked)
        copyEntry(expected, "src/one.txt", "dst/one.txt");
    DocumentCatcher documents;
    ProgressWatch watch;
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {"Copy here"}));
    QVERIFY(yes.wasAnswered());
    QVERIFY(waitFor([&] { return w->mode() == fileDialog::ModeBrowse; }));
    QVERIFY2(documents.opened.isEmpty(), readFile(deathDlg::execLogPath()).constData());
    const Snapshot after = snapshot(work());
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));

    // One entry is named as one of several is.
    QCOMPARE(watch.instructions.value(0), QString("Copying many"));

    // The files' count shows as soon as the source is counted, moves while
    // the copy runs and never goes back; the share of bytes may follow it.
    const QString total = checked ? "1,002" : "1,001";
    const QRegularExpression line("^" + (entryOf.isEmpty() ? QString() : entryOf + ", ") + "(\\d+) of " + total
                                  + " files(, (\\d+)% done)?$");
    const QRegularExpression entryAlone("^" + entryOf + "$");
    qint64 last = -1;
    bool between = false;
    for (const QString &text : watch.texts) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch()) {
            // Before the count is in, only the entry of how many shows.
            QVERIFY2(last < 0 && !entryOf.isEmpty() && entryAlone.match(text).hasMatch(),
                     qPrintable(watch.texts.join(" | ")));
            continue;
        }
        const qint64 arrived = match.captured(1).toLongLong();
        QVERIFY2(arrived >= last, qPrintable(watch.texts.join(" | ")));
        between = between || (arrived > 0 && arrived < 1000);
        last = arrived;
    }
    QVERIFY2(between, qPrintable(watch.texts.join(" | ")));
}

FM_TEST_MAIN(tst_pasteprogress)
#include "tst_pasteprogress.moc"
#include "moc_fileops_catchers.cpp"
