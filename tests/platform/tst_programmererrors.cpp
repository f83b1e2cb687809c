/*
 * Puts wrong calls to the toolkit's popup, list, menu and soft keys and checks that the outcome
 * fits the build. The table in mistakes() drives both sides: in the parent it gives one data row
 * per mistake, in the child it gives the roles that can be played. Each role function sets up a
 * small valid state, makes the wrong call and looks at that state again. Its answer travels back
 * as the exit code, which counts only where asserts are compiled out.
 */
#include "testsupport.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zoptionsmenu.h"
#include "zpopup.h"
#include "zsoftkey.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

// Mistakes a program can make with the toolkit. Where asserts are compiled in
// each one stops the program with its assert; elsewhere the toolkit refuses it
// and goes on as if it had not been made.
//
// Each mistake runs in a child process (this executable again, with
// TST_PE_ROLE naming it), which exits 0 when the mistake was refused and left
// everything as it was.

namespace {

// The child's application: the roles run before the test framework makes one.
int withApplication(const std::function<bool()> &mistake)
{
    // QApplication keeps referring to argc and argv for as long as it lives and may change them,
    // so they are static and the name is a writable array.
    static int argc = 1;
    static char name[] = "tst_programmererrors";
    static char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    return mistake() ? 0 : 1;
}

// Only column 2 carries text, "row0" and "row1", so rowText(n, 2) tells which row is at n. Valid
// rows are 0 and 1, which makes 2 the first index out of range.
ZListBox *listOfTwo(QWidget *parent)
{
    auto *list = new ZListBox(QStringLiteral("%C%I%M"), parent);
    for (int i = 0; i < 2; ++i) {
        auto *row = new ZListBoxItem(list, QString());
        row->appendSubItem(2, QStringLiteral("row%1").arg(i));
        list->insertItem(row);
    }
    return list;
}

// Each returns whether the mistake was refused without a trace.
bool execTwice()
{
    ZPopup popup(1);
    popup.setSoftkeyText(QStringLiteral("OK"), QStringLiteral("Cancel"));
    // Starts at -1 so that an inner call that never ran is not taken for a refused one, which
    // answers 0.
    int inner = -1;
    // Fires once the outer exec() runs its event loop, so the inner call is truly nested. done(5)
    // has to follow it, as it is what ends the outer exec().
    QTimer::singleShot(0, &popup, [&] {
        inner = popup.exec();
        popup.done(5);
    });
    const int outer = popup.exec();
    return inner == 0 && outer == 5 && !popup.isInExec();
}

bool itemOutOfRange()
{
    QWidget window;
    ZListBox *list = listOfTwo(&window);
    return !list->item(2) && !list->item(-1) && list->count() == 2;
}

bool rowTextOutOfRange()
{
    QWidget window;
    ZListBox *list = listOfTwo(&window);
    // The valid read of row 1 keeps a rowText() that answers null for any row from passing.
    return list->rowText(2, 2).isNull() && list->rowText(1, 2) == QLatin1String("row1");
}

bool checkOutOfRange()
{
    QWidget window;
    ZListBox *list = listOfTwo(&window);
    list->checkItem(2, true);
    return list->itemsChecked()->isEmpty();
}

bool currentOutOfRange()
{
    QWidget window;
    ZListBox *list = listOfTwo(&window);
    // Gives the list a known current row first: the refused move to 2 must leave 1 in place, not
    // clear the selection.
    list->setCurrentItem(1);
    list->setCurrentItem(2);
    return list->currentItem() == 1;
}

bool activateOutOfRange()
{
    QWidget window;
    ZListBox *list = listOfTwo(&window);
    QSignalSpy selected(list, &ZListBox::selected);
    list->activateItem(7);
    return selected.isEmpty() && list->currentItem() == -1 && list->itemsChecked()->isEmpty();
}

bool rowInsertedTwice()
{
    QWidget window;
    ZListBox *list = listOfTwo(&window);
    // item(0) is already in the list, so a second insertion would show as a count of 3 or as a
    // moved first row.
    list->insertItem(list->item(0));
    return list->count() == 2 && list->rowText(0, 2) == QLatin1String("row0");
}

bool menuEntryOutOfRange()
{
    ZPopup window;
    auto *menu = new ZOptionsMenu(QRect(), &window);
    QAction action;
    QSignalSpy triggered(&action, &QAction::triggered);
    menu->insertItem(QStringLiteral("Only"), nullptr, &action, SLOT(trigger()));
    // The single entry has index 0. The spy shows that neither call fell back to triggering it.
    menu->activate(1);
    menu->setCurrentIndex(3);
    return triggered.isEmpty() && menu->currentIndex() == 0;
}

bool menuAsItsOwnSubmenu()
{
    ZPopup window;
    window.show();
    auto *menu = new ZOptionsMenu(QRect(), &window);
    menu->insertItem(QStringLiteral("Self"), menu);
    menu->openMenu();
    // Entry 0 would open the menu inside itself. The menu has to stay open with no submenu
    // recorded.
    menu->activate(0);
    return menu->isOpen() && !menu->openSubmenu();
}

bool softKeyOutOfRange()
{
    ZPopup popup;
    ZSoftKey *bar = popup.getSoftKey();
    bar->setText(2, QStringLiteral("Third"));
    // Reading index 2 back would reveal a text that was stored after all; press() is tried past
    // both ends.
    return bar->text(2).isNull() && !bar->press(2) && !bar->press(-1);
}

// Built on first use and then shared. A name serves as row tag and as role value, so each entry
// needs its own.
const QList<QPair<QString, bool (*)()>> &mistakes()
{
    static const QList<QPair<QString, bool (*)()>> list = {
        {QStringLiteral("popup-exec-while-in-exec"), execTwice},
        {QStringLiteral("list-item-out-of-range"), itemOutOfRange},
        {QStringLiteral("list-row-text-out-of-range"), rowTextOutOfRange},
        {QStringLiteral("list-check-out-of-range"), checkOutOfRange},
        {QStringLiteral("list-current-out-of-range"), currentOutOfRange},
        {QStringLiteral("list-activate-out-of-range"), activateOutOfRange},
        {QStringLiteral("list-row-inserted-twice"), rowInsertedTwice},
        {QStringLiteral("menu-entry-out-of-range"), menuEntryOutOfRange},
        {QStringLiteral("menu-as-its-own-submenu"), menuAsItsOwnSubmenu},
        {QStringLiteral("soft-key-out-of-range"), softKeyOutOfRange},
    };
    return list;
}

}

class TestProgrammerErrors : public QObject {
    Q_OBJECT
public:
    static void initMain();

private slots:
    void assertedOrRefused_data();
    void assertedOrRefused();
};

// QTEST_MAIN calls this before it constructs its application. A process can hold only one, so a
// role could not make its own any later.
void TestProgrammerErrors::initMain()
{
    TestSupport::ChildRoles roles;
    for (const auto &mistake : mistakes()) {
        bool (*run)() = mistake.second;
        roles.append({mistake.first, [run] { return withApplication(run); }});
    }
    TestSupport::playChildRole("TST_PE_ROLE", roles);
}

void TestProgrammerErrors::assertedOrRefused_data()
{
    QTest::addColumn<QString>("role");
    for (const auto &mistake : mistakes())
        QTest::newRow(qPrintable(mistake.first)) << mistake.first;
}

void TestProgrammerErrors::assertedOrRefused()
{
    QFETCH(QString, role);
    QProcess child;
    child.setProcessEnvironment(TestSupport::environmentWith({QStringLiteral("TST_PE_ROLE=") + role}));
    // An assert ends the child by abort(), which need leave no core behind.
    child.setChildProcessModifier([] {
        // Runs in the forked child before the new program is loaded, so the limit carries over to
        // it and the parent keeps its own.
        const struct rlimit none = {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    });
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // A role that hangs, say in an exec() that nothing ends, fails here after 20 seconds.
    QVERIFY(child.waitForFinished(20000));
    const QByteArray err = child.readAllStandardError();
    if (TestSupport::assertsEnabled()) {
        // A crash for some other reason also gives CrashExit, so the assert's text is required as
        // well.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(err.contains("ASSERT"), err.constData());
    } else {
        // The exit code has a meaning only after a normal exit, so the status is compared first.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, err.constData());
    }
}

QTEST_MAIN(TestProgrammerErrors)
#include "tst_programmererrors.moc"
