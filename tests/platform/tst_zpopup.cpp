/*
 * Checks how popups, message dialogs and the main window react to soft keys, taps and list keys,
 * and how their parts are laid out on the screen. Since exec() does not return until the popup
 * ends, the modal tests first create a ModalAnswer, whose callback acts on the popup while exec()
 * is running, and look at the results afterwards. Locals captured by reference carry what was seen
 * inside the callback out to those checks. The layout and key routing tests use show() instead and
 * wait for exposure before they measure or send keys.
 */
#include "testsupport.h"
#include "zglobal.h"
#include "zkbmainwidget.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zmessagedlg.h"
#include "zpopup.h"
#include "zsinglecapturedlg.h"
#include "zsoftkey.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace TestSupport;

// Records the slots that soft keys call.
class Receiver : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    bool popupOpenAtCall = false;
    // A QPointer turns null when the popup is destroyed, and it stays null in tests that just
    // count calls, so hit() checks it before use.
    QPointer<ZPopup> popup;
public slots:
    void hit()
    {
        ++calls;
        popupOpenAtCall = popup && popup->isVisible();
    }
};

class TestZPopup : public QObject {
    Q_OBJECT

private slots:
    void softKeysEndExec_data();
    void softKeysEndExec();
    void leftSignalComesBeforeClosing();
    void clickedSlotReplacesDefault();
    void hideAndDoneEndExec();
    void nestedModalPopups();
    void tapOnSoftKeyLabel();
    void phoneScreenLayout();
    void dialogOverDimmedScreen();
    void mainWidgetRoutesKeys();
    void keysOfAWindowWithoutFocus_data();
    void keysOfAWindowWithoutFocus();
    void keyAFieldLeavesAloneStaysUnused();
};

// F1 and Menu act as the left soft key and end exec() with 1; F2, Escape and Back act as the right
// one and end it with 0. The last column names the signal expected; the other one must stay
// silent.
void TestZPopup::softKeysEndExec_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("leftSignal");
    QTest::newRow("F1") << int(Qt::Key_F1) << 1 << true;
    QTest::newRow("Menu") << int(Qt::Key_Menu) << 1 << true;
    QTest::newRow("F2") << int(Qt::Key_F2) << 0 << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << false;
    QTest::newRow("Back") << int(Qt::Key_Back) << 0 << false;
}

void TestZPopup::softKeysEndExec()
{
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(bool, leftSignal);

    ZPopup popup;
    popup.setTitle(QStringLiteral("Pick"));
    popup.setSoftkeyText(QStringLiteral("Select"), QStringLiteral("Cancel"));
    QSignalSpy left(&popup, &ZPopup::leftSoftkeyClicked);
    QSignalSpy right(&popup, &ZPopup::rightSoftkeyClicked);
    // Has to exist before exec() is called, because nothing after exec() runs until the popup has
    // ended.
    ModalAnswer answer([key](ZPopup *p) { pressKey(p, Qt::Key(key)); });
    QCOMPARE(popup.exec(), result);
    QVERIFY(answer.wasAnswered());
    // The title was noted while the popup was open, so it can still be compared after closing.
    QCOMPARE(answer.seenTitle(), QStringLiteral("Pick"));
    QVERIFY(!popup.isVisible());
    QVERIFY(!popup.isInExec());
    QCOMPARE(left.count(), leftSignal ? 1 : 0);
    QCOMPARE(right.count(), leftSignal ? 0 : 1);
}

// A handler of the left signal may read the selection from the popup, because the signal is
// emitted while the popup is still visible and in exec(). It closes afterwards.
void TestZPopup::leftSignalComesBeforeClosing()
{
    ZPopup popup;
    popup.setSoftkeyText(QStringLiteral("Select"), QStringLiteral("Cancel"));
    auto *list = new ZListBox(QStringLiteral("%I%M"), &popup);
    popup.insertChild(list);
    for (int i = 0; i < 3; ++i) {
        auto *row = new ZListBoxItem(list, QString());
        row->appendSubItem(1, QStringLiteral("skin%1").arg(i));
        list->insertItem(row);
    }
    // Neither a row nor the -1 of a list without a current row, so a handler that never ran can't
    // be mistaken for one that found nothing selected.
    int rowAtSignal = -2;
    bool openAtSignal = false;
    connect(&popup, &ZPopup::leftSoftkeyClicked, &popup, [&] {
        rowAtSignal = list->currentItem();
        openAtSignal = popup.isVisible() && popup.isInExec();
    });
    ModalAnswer answer([](ZPopup *p) {
        // With no row current at first, three Downs go from -1 to 0, 1 and 2.
        pressKey(p, Qt::Key_Down);
        pressKey(p, Qt::Key_Down);
        pressKey(p, Qt::Key_Down);
        pressKey(p, Qt::Key_F1);
    });
    QCOMPARE(popup.exec(), 1);
    QCOMPARE(rowAtSignal, 2);
    QVERIFY(openAtSignal);
}

// A slot set on a soft key takes the place of its default reaction: the popup stays open and
// rightSoftkeyClicked is not emitted. The left key has no slot here and keeps its default.
void TestZPopup::clickedSlotReplacesDefault()
{
    ZPopup popup;
    popup.setSoftkeyText(QStringLiteral("Select"), QStringLiteral("Cancel"));
    Receiver receiver;
    receiver.popup = &popup;
    popup.getSoftKey()->setClickedSlot(1, &receiver, SLOT(hit()));
    QVERIFY(popup.getSoftKey()->hasClickedSlot(1));
    QSignalSpy right(&popup, &ZPopup::rightSoftkeyClicked);
    ModalAnswer answer([&receiver](ZPopup *p) {
        pressKey(p, Qt::Key_F2);
        // Back counts as the right soft key too, so it calls the same slot and brings the count to
        // 2.
        pressKey(p, Qt::Key_Back);
        // The slot ran and the popup is still up; the left key ends it.
        QCOMPARE(receiver.calls, 2);
        QVERIFY(p->isInExec());
        pressKey(p, Qt::Key_F1);
    });
    QCOMPARE(popup.exec(), 1);
    QCOMPARE(receiver.calls, 2);
    QVERIFY(receiver.popupOpenAtCall);
    QCOMPARE(right.count(), 0);
}

// Runs one popup object several times with different endings. hide() gives 0, done(n) gives n and
// accept() gives 1. The inner blocks end the life of one ModalAnswer before the next run creates
// its own.
void TestZPopup::hideAndDoneEndExec()
{
    ZPopup popup;
    popup.setSoftkeyText(QStringLiteral("Select"), QStringLiteral("Cancel"));
    {
        ModalAnswer answer([](ZPopup *p) { p->hide(); });
        QCOMPARE(popup.exec(), 0);
    }
    {
        ModalAnswer answer([](ZPopup *p) { p->done(7); });
        QCOMPARE(popup.exec(), 7);
        QCOMPARE(popup.result(), 7);
    }
    {
        ModalAnswer answer([](ZPopup *p) { p->accept(); });
        QCOMPARE(popup.exec(), 1);
    }
    // A popup already shown (as the please-wait popup shows itself) runs as well.
    popup.show();
    // Hides from a timer, so the popup ends from its running event loop and not inside the
    // callback. With p as the context object, the timer does nothing if the popup is gone by then.
    ModalAnswer answer([](ZPopup *p) { QTimer::singleShot(10, p, [p] { p->hide(); }); });
    // The 1 from the accept() run before is not carried over.
    QCOMPARE(popup.exec(), 0);
    QVERIFY(answer.wasAnswered());
    QCOMPARE(ZPopup::activeModal(), nullptr);
}

// The first answer runs inner.exec() from inside its callback, so one modal run is nested in
// another. The second answer, also created before outer.exec(), serves the inner dialog. The
// active modal is outer, then inner, then outer again, and null once both have ended.
void TestZPopup::nestedModalPopups()
{
    ZPopup outer;
    outer.setSoftkeyText(QStringLiteral("Select"), QStringLiteral("Cancel"));
    outer.setTitle(QStringLiteral("outer"));
    ZMessageDlg inner(QStringLiteral("inner"), QStringLiteral("Sure?"), ZMessageDlg::TypeAsk);
    int innerResult = -1;
    ZPopup *modalInside = nullptr;
    ModalAnswer first([&](ZPopup *p) {
        QCOMPARE(ZPopup::activeModal(), p);
        innerResult = inner.exec();
        // Ending the inner dialog hands the modal role back to the outer popup, which the F2 below
        // then closes with 0.
        QCOMPARE(ZPopup::activeModal(), p);
        pressKey(p, Qt::Key_F2);
    });
    ModalAnswer second([&](ZPopup *p) {
        modalInside = ZPopup::activeModal();
        // No target is given: the key goes to the modal popup on top, so it is the inner dialog
        // that ends with 1.
        pressKey(nullptr, Qt::Key_F1);
        QCOMPARE(p->title(), QStringLiteral("inner"));
    });
    QCOMPARE(outer.exec(), 0);
    QCOMPARE(innerResult, 1);
    QCOMPARE(modalInside, &inner);
    QCOMPARE(first.seenTitle(), QStringLiteral("outer"));
    QCOMPARE(second.seenText(), QStringLiteral("Sure?"));
    QCOMPARE(ZPopup::activeModal(), nullptr);
}

void TestZPopup::tapOnSoftKeyLabel()
{
    ZPopup popup;
    popup.setSoftkeyText(QStringLiteral("Select"), QStringLiteral("Cancel"));
    QSignalSpy left(&popup, &ZPopup::leftSoftkeyClicked);
    ModalAnswer answer([](ZPopup *p) {
        ZSoftKey *bar = p->getSoftKey();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, bar->height() / 2));
    });
    QCOMPARE(popup.exec(), 1);
    QCOMPARE(left.count(), 1);

    ModalAnswer right([](ZPopup *p) {
        ZSoftKey *bar = p->getSoftKey();
        // Ten pixels from the right edge lies on the right label, as x = 10 lies on the left one.
        // This tap ends the second run with 0.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 10, bar->height() / 2));
    });
    QCOMPARE(popup.exec(), 0);
}

void TestZPopup::phoneScreenLayout()
{
    ZPopup popup;
    popup.setTitle(QStringLiteral("Files"));
    popup.setTitleIcon(QStringLiteral("fm_folder_small.bmp"));
    popup.setInstructText(QStringLiteral("/ezxlocal/download/mystuff/a/very/long/path/that/does/not/fit/at/all"));
    auto *list = new ZListBox(QStringLiteral("%I%M"), &popup);
    popup.insertChild(list);
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QCOMPARE(popup.size(), ZGlobal::screenSize());
    QVERIFY(popup.isFullScreen());
    QCOMPARE(popup.titleIconName(), QStringLiteral("fm_folder_small.bmp"));
    QVERIFY(!popup.titleIcon().isNull());
    // Only the inserted list counts as content; the title bar and the soft-key bar are not in this
    // list.
    QCOMPARE(popup.contentChildren(), QList<QWidget *>{list});
    // Title bar and instruction line above the list, the soft-key bar below it.
    const QRect listArea(list->mapTo(&popup, QPoint(0, 0)), list->size());
    // The popup has an instruction line, and the area asked for with true is the one the list must
    // fill exactly from top to bottom.
    QCOMPARE(listArea.top(), ZGlobal::getContentR(true).top());
    QCOMPARE(listArea.bottom(), ZGlobal::getContentR(true).bottom());
    QCOMPARE(listArea.width(), 240);
    QCOMPARE(popup.getSoftKey()->mapTo(&popup, QPoint(0, 0)).y(), 320 - ZGlobal::softKeyBarHeight());
}

// A dialog that reports it is not full screen still has a window as large as the screen, so its
// soft keys sit at the same place as those of the screen below. Its size and label are copied
// inside the callback, while it is open.
void TestZPopup::dialogOverDimmedScreen()
{
    ZPopup screen;
    screen.setTitle(QStringLiteral("Files"));
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    ZMessageDlg dialog(QStringLiteral("Copy"), QStringLiteral("Copy /ezxlocal/download/mystuff/notes.txt -> /mmc/docs ?"),
                       ZMessageDlg::TypeAsk);
    QVERIFY(!dialog.isFullScreen());
    QSize size;
    int softKeyTop = -1;
    QString leftLabel;
    ModalAnswer answer([&](ZPopup *p) {
        size = p->size();
        softKeyTop = p->getSoftKey()->mapTo(p, QPoint(0, 0)).y();
        leftLabel = p->getSoftKey()->shownText(0);
        pressKey(p, Qt::Key_F2);
    });
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(size, ZGlobal::screenSize());
    QCOMPARE(softKeyTop, 320 - ZGlobal::softKeyBarHeight());
    QCOMPARE(leftLabel, QStringLiteral("Yes"));
    // The message box sits over the lower part only: its text is well below the title bar.
    QWidget *text = dialog.contentChildren().value(0);
    QVERIFY(text);
    // 160 is half of the 320 pixel screen height.
    QVERIFY(text->mapTo(&dialog, QPoint(0, 0)).y() > 160);
}

// The main window sends list keys to its content widget and soft keys to the bar given to
// setCSTWidget(). The two receivers have no popup set, so just their call counts matter.
void TestZPopup::mainWidgetRoutesKeys()
{
    ZKbMainWidget::setAppTitle(QStringLiteral("Vorlaine"));
    ZKbMainWidget window(3, nullptr, nullptr, 0);
    auto *list = new ZListBox(QStringLiteral("%I%M"), &window);
    window.setContentWidget(list);
    for (int i = 0; i < 2; ++i) {
        auto *row = new ZListBoxItem(list, QString());
        row->appendSubItem(1, QStringLiteral("row%1").arg(i));
        list->insertItem(row);
    }
    auto *bar = new ZSoftKey("CST_2A", &window, nullptr);
    Receiver about;
    Receiver exitKey;
    bar->setText(0, QStringLiteral("About"));
    bar->setText(1, QStringLiteral("Exit"));
    bar->setClickedSlot(0, &about, SLOT(hit()));
    bar->setClickedSlot(1, &exitKey, SLOT(hit()));
    window.setCSTWidget(bar);
    QCOMPARE(window.softKey(), bar);
    QCOMPARE(window.contentWidget(), list);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), ZGlobal::screenSize());

    QSignalSpy returned(list, qOverload<int>(&ZListBox::returnPressed));
    pressKey(&window, Qt::Key_Down);
    pressKey(&window, Qt::Key_Down);
    pressKey(&window, Qt::Key_Return);
    QCOMPARE(returned.count(), 1);
    // Two Downs lead from -1 to row 1. The first at(0) picks the first emission, the second its
    // first argument, which is the row.
    QCOMPARE(returned.at(0).at(0).toInt(), 1);
    pressKey(&window, Qt::Key_F1);
    QCOMPARE(about.calls, 1);
    // Escape is taken as the right soft key here as well, so it calls the Exit slot.
    pressKey(&window, Qt::Key_Escape);
    QCOMPARE(exitKey.calls, 1);
    QCOMPARE(ZKbMainWidget::appTitle(), QStringLiteral("Vorlaine"));
}

// A key that reaches the window itself while nothing inside holds the focus:
// a list key makes the list the focus holder and does its work there once.
void TestZPopup::keysOfAWindowWithoutFocus_data()
{
    QTest::addColumn<bool>("mainWidget");
    QTest::newRow("popup") << false;
    QTest::newRow("main-widget") << true;
}

// Runs the same steps on a popup and on a main window, held through their common QWidget base. The
// list is created without a parent and handed over later by insertChild() or setContentWidget().
void TestZPopup::keysOfAWindowWithoutFocus()
{
    QFETCH(bool, mainWidget);
    std::unique_ptr<QWidget> window;
    auto *list = new ZListBox(QStringLiteral("%M"));
    for (int i = 0; i < 3; ++i) {
        auto *row = new ZListBoxItem(list, QString());
        row->appendSubItem(1, QStringLiteral("row%1").arg(i));
        list->insertItem(row);
    }
    if (mainWidget) {
        auto *main = new ZKbMainWidget(3, nullptr, nullptr, 0);
        main->setContentWidget(list);
        window.reset(main);
    } else {
        auto *popup = new ZPopup;
        popup->insertChild(list);
        window.reset(popup);
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The list must give up the focus first, or the next key would not meet a window without a
    // focus holder.
    list->clearFocus();
    QCOMPARE(window->focusWidget(), nullptr);

    // keyClick delivers to the very widget named, here the window. The list goes from -1 to 0 and
    // not to 1, so the key was not handled both on the way and again in the list.
    QTest::keyClick(window.get(), Qt::Key_Down);
    QCOMPARE(window->focusWidget(), list);
    QCOMPARE(list->currentItem(), 0);
    // Now the list holds the focus; a key sent to the window itself stays there.
    QTest::keyClick(window.get(), Qt::Key_Down);
    QCOMPARE(list->currentItem(), 0);
    // pressKey reaches the focus holder inside the window, unlike the keyClick before it, so this
    // Down moves the list to 1.
    pressKey(window.get(), Qt::Key_Down);
    QCOMPARE(list->currentItem(), 1);
}

// Up and Down mean nothing to the name field of a capture dialog: they pass up
// to the dialog, which leaves them too, and the dialog stays as it was.
void TestZPopup::keyAFieldLeavesAloneStaysUnused()
{
    ZSingleCaptureDlg dlg(QStringLiteral("Rename"), QStringLiteral("New name:"), 0, nullptr, "capture", true, 0, 0);
    ModalAnswer answer([](ZPopup *popup) {
        auto *capture = qobject_cast<ZSingleCaptureDlg *>(popup);
        // The cast gives null for another kind of popup, and the check leaves the lambda before
        // the pointer is used.
        QVERIFY(capture);
        typeText(capture, QStringLiteral("ab"));
        pressKey(capture, Qt::Key_Up);
        pressKey(capture, Qt::Key_Down);
        QVERIFY(capture->isVisible());
        QCOMPARE(capture->getResultText(), QStringLiteral("ab"));
        // Select, unlike Up and Down, does mean something to the dialog: it accepts the text and
        // ends exec() with 1. The text can still be read afterwards, as dlg lives until the test
        // returns.
        pressKey(capture, Qt::Key_Select);
    });
    QCOMPARE(dlg.exec(), 1);
    QVERIFY(answer.wasAnswered());
    QCOMPARE(dlg.getResultText(), QStringLiteral("ab"));
}

QTEST_MAIN(TestZPopup)
#include "tst_zpopup.moc"
