/*
 * Checks the way from a key or a tap to a handset action. keyIntent() turns Qt keys into intents,
 * and a tap on a soft key's label becomes such a key press, sent to the widget that holds the
 * focus. In the focus test IntentRecorder is that widget, while SlotCounter and a signal spy watch
 * the soft key, which shows whether the key stopped at the holder or went on to the window. The
 * dialog test repeats the tap with a real text field while exec() runs.
 */
#include "handsetkeys.h"
#include "testsupport.h"
#include "zkbmainwidget.h"
#include "zlineedit.h"
#include "zpopup.h"
#include "zsinglecapturedlg.h"
#include "zsoftkey.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Handset;

// QtTest stores column values by their meta type, so addColumn() and QFETCH need this for
// KeyIntent. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Handset::KeyIntent)

// A widget that holds the focus and records the intents of the keys it gets;
// it takes them or leaves them to its window.
class IntentRecorder : public QWidget {
public:
    explicit IntentRecorder(bool takesKeys)
        : m_takesKeys(takesKeys)
    {
        // A plain QWidget accepts no focus by default, and the check of focusWidget() would fail.
        setFocusPolicy(Qt::StrongFocus);
    }
    QList<KeyIntent> intents;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        intents << keyIntent(event);
        // Qt offers a key event that is not accepted to the parent widget next, which is how the
        // window gets its turn.
        event->setAccepted(m_takesKeys);
    }

private:
    bool m_takesKeys;
};

// Counts the calls of a soft key's slot.
class SlotCounter : public QObject {
    Q_OBJECT
public:
    int calls = 0;
public slots:
    void hit() { ++calls; }
};

class TestHandsetKeys : public QObject {
    Q_OBJECT

private slots:
    void oneTableOfIntents_data();
    void oneTableOfIntents();
    void tapIsTheSoftKeyOfTheFocusHolder_data();
    void tapIsTheSoftKeyOfTheFocusHolder();
    void tapOnTheLabelsOfAFieldsDialog_data();
    void tapOnTheLabelsOfAFieldsDialog();
};

void TestHandsetKeys::oneTableOfIntents_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<KeyIntent>("intent");
    QTest::addColumn<int>("digit");
    // Typed as the flags rather than the bare enum, because QtTest insists that a value has
    // exactly the type of its column.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("up") << int(Qt::Key_Up) << none << KeyIntent::Up << -1;
    QTest::newRow("down") << int(Qt::Key_Down) << none << KeyIntent::Down << -1;
    QTest::newRow("page-up") << int(Qt::Key_PageUp) << none << KeyIntent::PageUp << -1;
    QTest::newRow("page-down") << int(Qt::Key_PageDown) << none << KeyIntent::PageDown << -1;
    QTest::newRow("return") << int(Qt::Key_Return) << none << KeyIntent::Select << -1;
    // Enter sits on the number pad, so it arrives with the keypad modifier.
    QTest::newRow("enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << KeyIntent::Select
                           << -1;
    QTest::newRow("select") << int(Qt::Key_Select) << none << KeyIntent::Select << -1;
    QTest::newRow("f1") << int(Qt::Key_F1) << none << KeyIntent::LeftSoftKey << -1;
    QTest::newRow("menu") << int(Qt::Key_Menu) << none << KeyIntent::LeftSoftKey << -1;
    QTest::newRow("f2") << int(Qt::Key_F2) << none << KeyIntent::RightSoftKey << -1;
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << KeyIntent::RightSoftKey << -1;
    QTest::newRow("back") << int(Qt::Key_Back) << none << KeyIntent::RightSoftKey << -1;
    for (int d = 0; d <= 9; ++d) {
        // Relies on the digits following one another in both enums: for d = 7 the key is Key_0 +
        // 7, the intent Digit0 + 7 and the digit 7.
        QTest::addRow("digit-%d", d) << int(Qt::Key_0 + d) << none << KeyIntent(int(KeyIntent::Digit0) + d) << d;
        QTest::addRow("keypad-%d", d) << int(Qt::Key_0 + d) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                      << KeyIntent(int(KeyIntent::Digit0) + d) << d;
    }
    // Keys the handset has no use for, among them neighbours of the table's.
    QTest::newRow("left") << int(Qt::Key_Left) << none << KeyIntent::None << -1;
    QTest::newRow("tab") << int(Qt::Key_Tab) << none << KeyIntent::None << -1;
    QTest::newRow("f3") << int(Qt::Key_F3) << none << KeyIntent::None << -1;
    QTest::newRow("letter") << int(Qt::Key_A) << none << KeyIntent::None << -1;
    // Slash and colon are the codes just before 0 and just after 9, so a digit range that is one
    // too wide shows up here.
    QTest::newRow("slash") << int(Qt::Key_Slash) << none << KeyIntent::None << -1;
    QTest::newRow("colon") << int(Qt::Key_Colon) << none << KeyIntent::None << -1;
}

void TestHandsetKeys::oneTableOfIntents()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(KeyIntent, intent);
    QFETCH(int, digit);
    const QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCOMPARE(keyIntent(&event), intent);
    // The bare key must give the same intent as the event, so the keypad modifier makes no
    // difference.
    QCOMPARE(keyIntent(key), intent);
    QCOMPARE(digitOf(intent), digit);
}

void TestHandsetKeys::tapIsTheSoftKeyOfTheFocusHolder_data()
{
    QTest::addColumn<bool>("mainWidget");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("holderTakesKeys");
    // Key 0 is the left label and key 1 the right one.
    QTest::newRow("popup-left-taken") << false << 0 << true;
    QTest::newRow("popup-left-left-alone") << false << 0 << false;
    QTest::newRow("popup-right-left-alone") << false << 1 << false;
    QTest::newRow("main-left-taken") << true << 0 << true;
    QTest::newRow("main-right-left-alone") << true << 1 << false;
}

// A tap on a label is the soft key's key press to what holds the focus; only
// a key the holder leaves alone reaches the window's soft key.
void TestHandsetKeys::tapIsTheSoftKeyOfTheFocusHolder()
{
    QFETCH(bool, mainWidget);
    QFETCH(int, key);
    QFETCH(bool, holderTakesKeys);
    auto *holder = new IntentRecorder(holderTakesKeys);
    std::unique_ptr<QWidget> window;
    ZSoftKey *bar = nullptr;
    if (mainWidget) {
        auto *main = new ZKbMainWidget;
        main->setContentWidget(holder);
        // A main widget is given its soft key bar here, while a popup brings its own.
        bar = new ZSoftKey("CST_2", main);
        main->setCSTWidget(bar);
        window.reset(main);
    } else {
        auto *popup = new ZPopup;
        popup->insertChild(holder);
        bar = popup->getSoftKey();
        window.reset(popup);
    }
    bar->setText(0, QStringLiteral("Left"));
    bar->setText(1, QStringLiteral("Right"));
    QSignalSpy clicked(bar, &ZSoftKey::clicked);
    SlotCounter counter;
    // Only the label under test gets a slot, so a tap that reached the wrong label would leave the
    // counter at 0.
    bar->setClickedSlot(key, &counter, &SlotCounter::hit);
    window->show();
    // The focus and the width of the bar are settled once the window is on screen, and the tap
    // below depends on both.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->focusWidget(), holder);

    // Ten pixels in from the left or right edge at half height: on a bar 240 wide and 20 high, key
    // 1 is tapped at (230, 10).
    const QPoint label(key == 0 ? 10 : bar->width() - 10, bar->height() / 2);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, label);
    // The holder gets the key exactly once, whether it takes it or not. What differs is whether
    // the soft key hears of it afterwards.
    QCOMPARE(holder->intents, QList<KeyIntent>{key == 0 ? KeyIntent::LeftSoftKey : KeyIntent::RightSoftKey});
    QCOMPARE(counter.calls, holderTakesKeys ? 0 : 1);
    QCOMPARE(clicked.count(), holderTakesKeys ? 0 : 1);
}

void TestHandsetKeys::tapOnTheLabelsOfAFieldsDialog_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("ok") << 0 << 1;
    QTest::newRow("cancel") << 1 << 0;
}

// The soft key a tap sends goes through the text field that holds the focus,
// which leaves it to the dialog: OK and Cancel work by tap as by key.
void TestHandsetKeys::tapOnTheLabelsOfAFieldsDialog()
{
    QFETCH(int, key);
    QFETCH(int, result);
    ZSingleCaptureDlg dialog(QStringLiteral("Rename"), QStringLiteral("New name:"));
    dialog.getLineEdit()->setText(QStringLiteral("typed"));
    bool focusInField = false;
    TestSupport::ModalAnswer answer([key, &focusInField](ZPopup *popup) {
        // Noted while the dialog is open, because the tap that follows closes it.
        focusInField = qobject_cast<ZLineEdit *>(popup->focusWidget()) != nullptr;
        ZSoftKey *bar = popup->getSoftKey();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          QPoint(key == 0 ? 10 : bar->width() - 10, bar->height() / 2));
    });
    QCOMPARE(dialog.exec(), result);
    QVERIFY(answer.wasAnswered());
    QVERIFY(focusInField);
    // The text is the same after OK and after Cancel, so the soft key left no character in the
    // field.
    QCOMPARE(dialog.getResultText(), QStringLiteral("typed"));
}

QTEST_MAIN(TestHandsetKeys)
#include "tst_handsetkeys.moc"
