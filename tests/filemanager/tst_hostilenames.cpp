// Names that a shell would read as code, options or several words, and paths
// far longer than any fixed buffer: each operation must act on exactly the
// entry named and create nothing else.
#include "fileops_fixture.h"

#include "shellcommands.h"

#include <memory>

using namespace FileOps;
using namespace TestSupport;

namespace {

// One name to try: the tag goes into the row's name, where the name itself would be unreadable.
struct HostileName {
    const char *tag;
    QString name;
};

// Several names contain "touch pwned": should a shell ever run that part, a file called "pwned"
// appears and the comparison of the tree fails.
QList<HostileName> hostileNames()
{
    // The 200 characters of the last name also serve as its mark: both tests take a length of 200
    // as the sign to lay the folders out deep, so no other name here may have that length.
    return {
        {"blanks", "two  words here"},
        {"single-quote", "it's"},
        {"quote-escape", "'; touch pwned; '"},
        {"double-quote", "say \"hi\""},
        {"backslash", "back\\slash\\'"},
        {"command-substitution", "$(touch pwned)"},
        {"backquotes", "`touch pwned`"},
        {"variable", "$HOME"},
        {"asterisk", "star*"},
        {"semicolon", "semi;touch pwned"},
        {"ampersand", "amp&touch pwned&"},
        {"pipe-redirect", "a|touch pwned>x"},
        {"newline", "new\nline"},
        {"leading-dash", "-rf"},
        {"leading-double-dash", "--remove-destination"},
        {"non-latin", QString::fromUtf8("Ünïcödé Папка 写真")},
        {"long-path", QString(200, QLatin1Char('n'))},
    };
}

// Five folders of 220 bytes: every path below is over 1,100 bytes long.
QString deepPart()
{
    // Five parts of 220 and four slashes make 1,104 bytes. Each part stays below the usual limit
    // of 255 for one name, so the total is long and yet the folders can be made.
    QStringList parts;
    for (int i = 0; i < 5; ++i)
        parts.append(QString(220, QLatin1Char('a' + i)));
    return parts.join(QLatin1Char('/'));
}

}

// Each row gets a fresh sandbox from init(), fills it through layOut(), acts through the window as
// a user would, and then compares the commands run and the whole tree with what should have come
// of it.
class TestHostileNames : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void operation_data();
    void operation();
    void typedNewName_data();
    void typedNewName();

private:
    // Lays out sandbox/src/<name>, sandbox/src/bystander and sandbox/dst; the
    // long-path row puts src and dst five long folders deep.
    void layOut(const QString &name, bool deep);

    // Source and target folder of the current row, as absolute paths. The two below are the same
    // folders relative to the sandbox, the form in which the tree is compared. All four are set by
    // layOut().
    QString m_src;
    QString m_dst;
    QString m_srcRel;
    QString m_dstRel;
};

// The sandbox is entered only when the root could be made.
void TestHostileNames::init()
{
    if (makeRoot())
        enterSandbox();
}

void TestHostileNames::cleanup()
{
    closeAll();
}

// Fills the sandbox for one row and opens the window on the source folder. A failing check returns
// from here alone, not from the test that called it.
void TestHostileNames::layOut(const QString &name, bool deep)
{
    m_srcRel = deep ? "src/" + deepPart() : QString("src");
    m_dstRel = deep ? "dst/" + deepPart() : QString("dst");
    m_src = m_sandbox + "/" + m_srcRel;
    m_dst = m_sandbox + "/" + m_dstRel;
    QVERIFY(QDir().mkpath(m_src));
    QVERIFY(QDir().mkpath(m_dst));
    // For the deep layout this proves that the path exceeds 1,024 bytes. It is measured in UTF-8,
    // since that is what the system calls get.
    QVERIFY((m_src + "/" + name).toUtf8().size() > (deep ? 1024 : 0));
    QVERIFY(writeFile(m_src + "/" + name, "payload"));
    // An entry no operation names: it shows when a command reaches further than it should, as an
    // unquoted "star*" or "-rf" might.
    QVERIFY(writeFile(m_src + "/bystander", "keep"));
    // After the files are written, so that the first listing already shows them.
    openWindow(m_src);
}

// Each of the 17 names goes through 7 operations, 119 rows in all.
void TestHostileNames::operation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("op");
    for (const HostileName &h : hostileNames())
        for (const char *op : {"copy", "move", "copy-checked", "move-checked", "delete", "delete-checked", "rename"})
            QTest::newRow(qPrintable(QString("%1-%2").arg(h.tag, op))) << h.name << QString(op);
}

void TestHostileNames::operation()
{
    QFETCH(QString, name);
    QFETCH(QString, op);
    // The length 200 marks the long-path name and asks for the deep folders.
    layOut(name, name.size() == 200);
    fileDialog *w = m_window.get();
    const bool checked = op.endsWith("-checked");
    const QString entry = m_src + "/" + name;

    // Both catchers must be in place before the first menu choice, so that nothing opened or run
    // in between goes unseen.
    DocumentCatcher documents;
    StdoutCapture out;
    QByteArray command;
    // Set for a paste only, while a delete or rename sets the command above. The check after the
    // operation picks the one that was filled in.
    QString pasted;
    // Begins with the folders every row has. Each branch below adds what its operation should
    // leave behind, so an entry not added is expected to be gone.
    QStringList expected{"cwd/", "src/", "dst/"};
    // Adds a folder and those above it, as the tree lists each one: "src/aaa/bbb" gives "src/",
    // "src/aaa/" and "src/aaa/bbb/". Those already present are skipped.
    auto addFolders = [&expected](const QString &rel) {
        QString sofar;
        for (const QString &part : rel.split('/')) {
            sofar += (sofar.isEmpty() ? "" : "/") + part;
            if (!expected.contains(sofar + "/"))
                expected.append(sofar + "/");
        }
    };
    addFolders(m_srcRel);
    addFolders(m_dstRel);
    // The bystander survives every operation.
    expected.append(m_srcRel + "/bystander");

    // A checked row and a highlighted row are two ways to choose the entry; both must lead to the
    // same result.
    if (checked) {
        QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
        QVERIFY(checkRows(w, {name}));
    } else {
        QVERIFY(goToRow(w, name));
    }

    // The prefix covers the "-checked" variants too.
    if (op.startsWith("copy") || op.startsWith("move")) {
        const bool moving = op.startsWith("move");
        QVERIFY(chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}));
        QVERIFY(walkTo(w, m_dst));
        // Set up before the menu choice, because the question appears while that choice is still
        // being carried out.
        ModalAnswer yes(pressLeft());
        QVERIFY(chooseMenu(w, {moving ? "FT_MOVE_HERE" : "FT_COPY_HERE"}));
        QVERIFY(yes.wasAnswered());
        // Checked entries are given as folder and name and joined, so the expected source is built
        // by the same joining function.
        const QString source = checked ? ShellCommands::joinInFolder(m_src, name, ShellCommands::AtRoot::TwoSlashes) : entry;
        pasted = pasteCommand(moving, source, m_dst);
        // A copy leaves its source; a move does not, and then the source must be missing from the
        // tree.
        if (!moving)
            expected.append(m_srcRel + "/" + name);
        expected.append(m_dstRel + "/" + name);
    } else if (op.startsWith("delete")) {
        // Nothing is added to the expected tree in this branch: the entry has to be gone.
        ModalAnswer yes(pressLeft());
        QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_DELETE"}));
        QVERIFY(yes.wasAnswered());
        command = ShellCommands::removeCommand(entry);
    } else {
        ModalAnswer typed([](ZPopup *popup) {
            typeText(popup, "renamed");
            pressKey(popup, Qt::Key_F1);
        });
        QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_RENAME"}));
        QVERIFY(typed.wasAnswered());
        command = ShellCommands::renameCommand(entry, m_src + "/renamed");
        expected.append(m_srcRel + "/renamed");
    }

    QVERIFY(pasted.isEmpty() ? out.ran(command) : out.ranMatching(pasted));
    // One operation, one command: a name read as several commands or a second attempt would raise
    // the count.
    QCOMPARE(out.commandCount(), 1);
    QVERIFY2(documents.opened.isEmpty(), readFile(deathDlg::execLogPath()).constData());
    // The entries were appended in the order of the steps above, while the tree comes sorted.
    expected.sort();
    // Compares the whole sandbox, so a stray "pwned", a half-made copy or a missing folder fails
    // here.
    QCOMPARE(tree(m_sandbox), expected);
    // The entry that arrived (or stayed) holds what it held.
    for (const QString &path : expected)
        if (!path.endsWith('/') && !path.endsWith("bystander"))
            QCOMPARE(readFile(m_sandbox + "/" + path), QByteArray("payload"));
    // The loop above leaves the bystander out because its contents differ.
    QCOMPARE(readFile(m_src + "/bystander"), QByteArray("keep"));
}

void TestHostileNames::typedNewName_data()
{
    QTest::addColumn<QString>("name");
    for (const HostileName &h : hostileNames()) {
        // A line edit takes no line break.
        if (!h.name.contains('\n'))
            QTest::newRow(h.tag) << h.name;
    }
}

void TestHostileNames::typedNewName()
{
    // The hostile name typed as the new name of a plain entry: either refused
    // with the notice, or given to exactly that entry.
    QFETCH(QString, name);
    // The folders are deep when the new name is the long one, though the entry itself has the
    // short name "plain".
    layOut("plain", name.size() == 200);
    fileDialog *w = m_window.get();
    QVERIFY(goToRow(w, "plain"));
    // Taken before the rename; both outcomes are measured against it.
    const QStringList before = tree(m_sandbox);
    // The window's own rule decides which outcome is due, so the test checks that the rename keeps
    // to it whatever the name.
    const bool valid = fileDialog::isValidName(name);

    DocumentCatcher documents;
    StdoutCapture out;
    ModalAnswer typed([name](ZPopup *popup) {
        typeText(popup, name);
        pressKey(popup, Qt::Key_F1);
    });
    // A refused name brings a second popup after the one for typing, so a second answer is
    // prepared, and only in that case.
    std::unique_ptr<ModalAnswer> notice;
    if (!valid)
        notice = std::make_unique<ModalAnswer>(pressLeft());
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_RENAME"}));
    QVERIFY(typed.wasAnswered());

    if (!valid) {
        QVERIFY(notice->wasAnswered());
        QCOMPARE(notice->seenText(), QString("FT_INVALID_NAME"));
        // Refused means that nothing was run and nothing changed on disk.
        QCOMPARE(out.commandCount(), 0);
        QCOMPARE(tree(m_sandbox), before);
        return;
    }
    QVERIFY(out.ran(ShellCommands::renameCommand(m_src + "/plain", m_src + "/" + name)));
    QVERIFY(documents.opened.isEmpty());
    // The tree as it was, with one entry exchanged. It is sorted again because the new name may
    // belong elsewhere.
    QStringList expected = before;
    expected.removeAll(m_srcRel + "/plain");
    expected.append(m_srcRel + "/" + name);
    expected.sort();
    QCOMPARE(tree(m_sandbox), expected);
    QCOMPARE(readFile(m_src + "/" + name), QByteArray("payload"));
}

FM_TEST_MAIN(TestHostileNames)
#include "tst_hostilenames.moc"
