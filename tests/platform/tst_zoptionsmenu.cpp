/*
 * Drives an options menu hung on the left soft key of a popup window with simulated keys and taps,
 * and compares menu state, soft-key labels and focus after the steps. QtTest calls init() before a
 * test function or data row and cleanup() after it, so a test starts with a freshly shown
 * MenuWindow whose menus are closed. The window's slots do no work of their own: they append their
 * name to a shared log, and the tests read that log to learn which entry ran, or that none did.
 */
#include "testsupport.h"
#include "zglobal.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zoptionsmenu.h"
#include "zpopup.h"
#include "zsoftkey.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace TestSupport;

// A window like the file manager's: a list, an options menu with a submenu on
// the left key, and the slots its entries call.
class MenuWindow : public ZPopup {
    Q_OBJECT
public:
    // Builds the menu tree the tests count on: New folder 0, Manage 1, Locked 2, Quit 3, and in
    // the submenu Rename 0, Delete 1. Tests address entries by these numbers and by counts of Down
    // presses, so inserting or reordering an entry here changes what they reach.
    MenuWindow()
    {
        list = new ZListBox(QStringLiteral("%I%M"), this);
        insertChild(list);
        for (int i = 0; i < 3; ++i) {
            auto *row = new ZListBoxItem(list, QString());
            row->appendSubItem(1, QStringLiteral("row%1").arg(i));
            list->insertItem(row);
        }
        options = new ZOptionsMenu(ZGlobal::getContentR(false), this, nullptr, 0, 55);
        manage = new ZOptionsMenu(ZGlobal::getContentR(false), this, nullptr, 0, 55);
        manage->insertItem(QStringLiteral("Rename"), nullptr, this, SLOT(rename()), true, false, false, -1, -1, false);
        manage->insertItem(QStringLiteral("Delete"), nullptr, this, SLOT(del()), true, false, false, -1, -1, false);
        options->insertItem(QStringLiteral("New folder"), nullptr, this, SLOT(createDir()), true, false, false, -1,
                            -1, false);
        // An entry with a submenu carries no slot: the receiver is null and activating it opens
        // the submenu instead.
        options->insertItem(QStringLiteral("Manage"), manage, nullptr, true, -1, -1, false, false, false);
        // Shares createDir() with the first entry but is disabled, so Up and Down pass over index
        // 2.
        options->insertItem(QStringLiteral("Locked"), nullptr, this, SLOT(createDir()), false, false, false, -1, -1,
                            false);
        options->insertItem(QStringLiteral("Quit"), nullptr, this, SLOT(quit_app()), true, false, false, -1, -1,
                            false);
        ZSoftKey *keys = getSoftKey();
        keys->setText(0, QStringLiteral("Options"));
        keys->setText(1, QStringLiteral("Back"));
        // This is the left label once the menu is closed again; the pair set next replaces both
        // labels while a menu is open.
        keys->setTextForOptMenuHide(QStringLiteral("Options"));
        keys->setTextForOptMenuShow(QStringLiteral("Select"), QStringLiteral("Cancel"));
        // The slot just records its name, so the right key leaves the window open here. While a
        // menu is open the same key closes that menu and back() is not called.
        keys->setClickedSlot(1, this, SLOT(back()));
        keys->setOptMenu(0, options);
    }

    ZListBox *list = nullptr;
    ZOptionsMenu *options = nullptr;
    ZOptionsMenu *manage = nullptr;
    QStringList calls;
    // Starts as true so that a test expecting false fails when no slot has run at all.
    bool menuOpenInSlot = true;

public slots:
    void rename() { record(QStringLiteral("rename")); }
    void del() { record(QStringLiteral("del")); }
    void createDir() { record(QStringLiteral("createDir")); }
    void quit_app() { record(QStringLiteral("quit_app")); }
    void back() { record(QStringLiteral("back")); }

private:
    // Notes the call and whether a menu was still open at that moment. The flag is overwritten by
    // a later call, so it describes the last slot run. Both menus are asked because an entry of
    // the submenu has two levels to close before its slot runs.
    void record(const QString &name)
    {
        calls << name;
        menuOpenInSlot = options->isOpen() || manage->isOpen();
    }
};

class TestZOptionsMenu : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entriesInInsertionOrder();
    void opensAboveSoftKeysOnFirstEntry();
    void upDownWrapAndSkipDisabled();
    void submenuByKeys();
    void entryRunsSlotAfterClosing_data();
    void entryRunsSlotAfterClosing();
    void rightKeyWithoutMenuCallsItsSlot();
    void tapOnEntry();
    void openMenuHoldsTheFocus();
    void tapBesideClosesWithoutActivating();
    void tapOnLabelsWhileOpen();
    void clearedMenuDoesNotOpen();

private:
    std::unique_ptr<MenuWindow> m_window;
};

// Waits until the window is exposed, because the tests read geometry and focus that are settled by
// showing it. If the check fails, QtTest does not run the test function.
void TestZOptionsMenu::init()
{
    m_window = std::make_unique<MenuWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestZOptionsMenu::cleanup()
{
    m_window.reset();
}

// Checks the stored entries without opening the menu. The SLOT macro puts a code digit before the
// signature, and member() gives the signature without it; for the submenu entry it is empty.
void TestZOptionsMenu::entriesInInsertionOrder()
{
    ZOptionsMenu *menu = m_window->options;
    QCOMPARE(menu->count(), 4);
    QCOMPARE(menu->text(0), QStringLiteral("New folder"));
    QCOMPARE(menu->text(1), QStringLiteral("Manage"));
    QCOMPARE(menu->submenu(1), m_window->manage);
    QCOMPARE(menu->member(0), QByteArray("createDir()"));
    QVERIFY(menu->member(1).isEmpty());
    QCOMPARE(m_window->manage->text(1), QStringLiteral("Delete"));
    QCOMPARE(m_window->getSoftKey()->optMenu(0), menu);
}

void TestZOptionsMenu::opensAboveSoftKeysOnFirstEntry()
{
    ZSoftKey *keys = m_window->getSoftKey();
    QCOMPARE(keys->shownText(0), QStringLiteral("Options"));
    QCOMPARE(keys->shownText(1), QStringLiteral("Back"));
    pressKey(m_window.get(), Qt::Key_F1);
    ZOptionsMenu *menu = m_window->options;
    QVERIFY(menu->isOpen());
    QVERIFY(menu->isVisible());
    QCOMPARE(keys->openMenu(), menu);
    QCOMPARE(menu->currentIndex(), 0);
    QCOMPARE(keys->shownText(0), QStringLiteral("Select"));
    QCOMPARE(keys->shownText(1), QStringLiteral("Cancel"));
    // QRect::bottom() is top + height - 1, so a menu with top 100 and height 50 has bottom 149 and
    // the bar must begin at 150. The one added here makes the two touch without a gap or an
    // overlap.
    QCOMPARE(menu->geometry().bottom() + 1, keys->mapTo(m_window.get(), QPoint(0, 0)).y());
    QVERIFY(menu->geometry().top() >= ZGlobal::titleBarHeight());

    // While the menu is open the list does not move.
    pressKey(m_window.get(), Qt::Key_Down);
    // No row is current yet. Had the Down reached the list, row 0 would be current now.
    QCOMPARE(m_window->list->currentItem(), -1);

    pressKey(m_window.get(), Qt::Key_F2);
    QVERIFY(!menu->isOpen());
    QVERIFY(!menu->isVisible());
    QCOMPARE(keys->openMenu(), nullptr);
    QCOMPARE(keys->shownText(0), QStringLiteral("Options"));
    QCOMPARE(keys->shownText(1), QStringLiteral("Back"));
    // The right key was used up by closing the menu: back() did not run and the window stayed
    // open.
    QVERIFY(m_window->calls.isEmpty());
    QVERIFY(m_window->isVisible());
}

// Walks 0, Up to 3, Down to 0, Down to 1, Down to 3, Up to 1. Wrapping is thus seen at both ends
// and the disabled index 2 is passed in both directions.
void TestZOptionsMenu::upDownWrapAndSkipDisabled()
{
    pressKey(m_window.get(), Qt::Key_Menu);
    ZOptionsMenu *menu = m_window->options;
    pressKey(m_window.get(), Qt::Key_Up);
    QCOMPARE(menu->currentIndex(), 3);
    pressKey(m_window.get(), Qt::Key_Down);
    QCOMPARE(menu->currentIndex(), 0);
    pressKey(m_window.get(), Qt::Key_Down);
    QCOMPARE(menu->currentIndex(), 1);
    // "Locked" is disabled and skipped.
    pressKey(m_window.get(), Qt::Key_Down);
    QCOMPARE(menu->currentIndex(), 3);
    pressKey(m_window.get(), Qt::Key_Up);
    QCOMPARE(menu->currentIndex(), 1);
    // Reopened, the menu starts again on its first entry.
    pressKey(m_window.get(), Qt::Key_Escape);
    pressKey(m_window.get(), Qt::Key_F1);
    // The menu was closed on index 1, so 0 shows that the old position is not kept.
    QCOMPARE(menu->currentIndex(), 0);
}

// Both levels stay open together while the submenu is in use. The parent names its child through
// openSubmenu(), and the soft-key bar reports the innermost open menu, which is the one the keys
// work on.
void TestZOptionsMenu::submenuByKeys()
{
    ZSoftKey *keys = m_window->getSoftKey();
    ZOptionsMenu *menu = m_window->options;
    ZOptionsMenu *manage = m_window->manage;
    pressKey(m_window.get(), Qt::Key_F1);
    pressKey(m_window.get(), Qt::Key_Down);
    pressKey(m_window.get(), Qt::Key_Select);
    QVERIFY(manage->isOpen());
    QVERIFY(menu->isOpen());
    QCOMPARE(menu->openSubmenu(), manage);
    QCOMPARE(keys->openMenu(), manage);
    QCOMPARE(manage->currentIndex(), 0);
    QCOMPARE(keys->shownText(0), QStringLiteral("Select"));
    QVERIFY(m_window->calls.isEmpty());

    // Up wraps inside the submenu; the right key closes one level only.
    pressKey(m_window.get(), Qt::Key_Up);
    QCOMPARE(manage->currentIndex(), 1);
    // The parent stays on its Manage entry; if it had also taken the Up, it would be on 0.
    QCOMPARE(menu->currentIndex(), 1);
    pressKey(m_window.get(), Qt::Key_Back);
    QVERIFY(!manage->isOpen());
    QVERIFY(menu->isOpen());
    QCOMPARE(keys->openMenu(), menu);
    QCOMPARE(keys->shownText(1), QStringLiteral("Cancel"));

    // Opened again with the left key, on its first entry; the entry runs its slot.
    pressKey(m_window.get(), Qt::Key_F1);
    // No Down is needed first, because the parent kept index 1 while its submenu was open. The
    // submenu, left on 1, starts again on 0, so one Down leads to Delete.
    QVERIFY(manage->isOpen());
    QCOMPARE(manage->currentIndex(), 0);
    pressKey(m_window.get(), Qt::Key_Down);
    pressKey(m_window.get(), Qt::Key_Select);
    QCOMPARE(m_window->calls, QStringList{QStringLiteral("del")});
    QVERIFY(!m_window->menuOpenInSlot);
    QVERIFY(!manage->isOpen());
    QVERIFY(!menu->isOpen());
    QCOMPARE(keys->shownText(0), QStringLiteral("Options"));
}

// The column types must match the QFETCH types, hence the int casts of the keys. In the last row
// two Downs go from 0 to 1 to 3, over the disabled entry, and so reach Quit.
void TestZOptionsMenu::entryRunsSlotAfterClosing_data()
{
    QTest::addColumn<int>("downs");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("slot");
    QTest::newRow("select-first") << 0 << int(Qt::Key_Select) << "createDir";
    QTest::newRow("left-key-first") << 0 << int(Qt::Key_F1) << "createDir";
    QTest::newRow("return-last") << 2 << int(Qt::Key_Return) << "quit_app";
}

void TestZOptionsMenu::entryRunsSlotAfterClosing()
{
    QFETCH(int, downs);
    QFETCH(int, key);
    QFETCH(QString, slot);
    pressKey(m_window.get(), Qt::Key_F1);
    for (int i = 0; i < downs; ++i)
        pressKey(m_window.get(), Qt::Key_Down);
    pressKey(m_window.get(), Qt::Key(key));
    QCOMPARE(m_window->calls, QStringList{slot});
    // The menu closes before the slot is called, so a slot can open a dialog or change the window
    // without a menu lying over it.
    QVERIFY(!m_window->menuOpenInSlot);
    QVERIFY(!m_window->options->isOpen());
    // The key that ran the entry did not reach the popup's own reaction.
    QVERIFY(m_window->isVisible());
}

void TestZOptionsMenu::rightKeyWithoutMenuCallsItsSlot()
{
    pressKey(m_window.get(), Qt::Key_F2);
    QCOMPARE(m_window->calls, QStringList{QStringLiteral("back")});
    QVERIFY(m_window->isVisible());
}

void TestZOptionsMenu::tapOnEntry()
{
    ZSoftKey *keys = m_window->getSoftKey();
    QTest::mouseClick(keys, Qt::LeftButton, Qt::NoModifier, QPoint(10, keys->height() / 2));
    ZOptionsMenu *menu = m_window->options;
    QVERIFY(menu->isOpen());
    // Measured up from the bottom edge, so the tap falls on the last entry whatever the menu's
    // height. It is computed after the menu has opened and has its size.
    const QPoint onQuit(20, menu->height() - 12);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, onQuit);
    QCOMPARE(m_window->calls, QStringList{QStringLiteral("quit_app")});
    QVERIFY(!menu->isOpen());
}

// Every key of an open menu is its own because it holds the focus; closed, the
// focus is back on the list, which has the keys again.
void TestZOptionsMenu::openMenuHoldsTheFocus()
{
    ZListBox *list = m_window->list;
    QCOMPARE(m_window->focusWidget(), list);
    pressKey(m_window.get(), Qt::Key_F1);
    QCOMPARE(m_window->focusWidget(), m_window->options);
    pressKey(m_window.get(), Qt::Key_Down);
    pressKey(m_window.get(), Qt::Key_Select);
    QCOMPARE(m_window->focusWidget(), m_window->manage);
    // A key sent to the list itself while the menu is open is the list's.
    QTest::keyClick(list, Qt::Key_Down);
    // The direct key moved the list from -1 to 0 although a menu was open, and left the submenu
    // alone. What keeps keys from the list is the focus, not a block on the list.
    QCOMPARE(list->currentItem(), 0);
    QCOMPARE(m_window->manage->currentIndex(), 0);
    pressKey(m_window.get(), Qt::Key_Back);
    QCOMPARE(m_window->focusWidget(), m_window->options);
    pressKey(m_window.get(), Qt::Key_Escape);
    QVERIFY(!m_window->options->isOpen());
    QCOMPARE(m_window->focusWidget(), list);
    pressKey(m_window.get(), Qt::Key_Down);
    // Goes to 1, not 0, since the direct key above had already made row 0 current.
    QCOMPARE(list->currentItem(), 1);
    QVERIFY(m_window->calls.isEmpty());
}

void TestZOptionsMenu::tapBesideClosesWithoutActivating()
{
    ZListBox *list = m_window->list;
    // returnPressed is overloaded, so the int version has to be picked by name for the spy.
    QSignalSpy activated(list, qOverload<int>(&ZListBox::returnPressed));
    pressKey(m_window.get(), Qt::Key_F1);
    pressKey(m_window.get(), Qt::Key_Down);
    pressKey(m_window.get(), Qt::Key_Select);
    QVERIFY(m_window->manage->isOpen());
    const QPoint onRow0(20, list->rowHeight() / 2);
    // One tap closes both levels at once, where the right key would need two presses. The tap goes
    // to the viewport, the child that receives mouse events for the rows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow0);
    QVERIFY(!m_window->manage->isOpen());
    QVERIFY(!m_window->options->isOpen());
    QCOMPARE(activated.count(), 0);
    // The tap was used up by closing: it did not even make row 0 current.
    QCOMPARE(list->currentItem(), -1);
    QVERIFY(m_window->calls.isEmpty());
    // Closed, the next tap is the list's again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow0);
    QCOMPARE(activated.count(), 1);
}

// The labels of the soft-key bar do what the soft keys do to an open menu.
void TestZOptionsMenu::tapOnLabelsWhileOpen()
{
    ZSoftKey *keys = m_window->getSoftKey();
    const QPoint left(10, keys->height() / 2);
    const QPoint right(keys->width() - 10, keys->height() / 2);
    QTest::mouseClick(keys, Qt::LeftButton, Qt::NoModifier, left);
    QVERIFY(m_window->options->isOpen());
    pressKey(m_window.get(), Qt::Key_Down);
    // The Down before put the menu on Manage, so the Select label opens the submenu, as the left
    // key would.
    QTest::mouseClick(keys, Qt::LeftButton, Qt::NoModifier, left);
    QVERIFY(m_window->manage->isOpen());
    QTest::mouseClick(keys, Qt::LeftButton, Qt::NoModifier, right);
    QVERIFY(!m_window->manage->isOpen());
    QVERIFY(m_window->options->isOpen());
    // The second tap on the right label closes the remaining level; a third would reach back().
    QTest::mouseClick(keys, Qt::LeftButton, Qt::NoModifier, right);
    QVERIFY(!m_window->options->isOpen());
    QVERIFY(m_window->calls.isEmpty());
    QVERIFY(m_window->isVisible());
}

// An empty menu stays attached to the left key, so the key neither opens it nor falls back to
// closing the popup.
void TestZOptionsMenu::clearedMenuDoesNotOpen()
{
    m_window->options->clear();
    QCOMPARE(m_window->options->count(), 0);
    pressKey(m_window.get(), Qt::Key_F1);
    QVERIFY(!m_window->options->isOpen());
    // The key has its menu (empty): it is not the popup's accept.
    QVERIFY(m_window->isVisible());
}

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// classes are declared in this source file rather than in a header.
QTEST_MAIN(TestZOptionsMenu)
#include "tst_zoptionsmenu.moc"
