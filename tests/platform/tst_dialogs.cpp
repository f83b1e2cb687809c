/*
 * Checks what exec() returns when message, text entry, notice and plain popups are closed by a
 * key, a timer or the helper's timeout. As exec() blocks, each test makes its ModalAnswer first;
 * the helper hands the open popup to a callback and keeps the title and text it saw. The callbacks
 * press keys or copy out what is shown, and the checks on the result follow once exec() has
 * returned. OK and Yes give 1, Cancel, No and the helper's timeout give 0, and a number passed to
 * done() comes back as it is.
 */
#include "testsupport.h"
#include "zlineedit.h"
#include "zmessagedlg.h"
#include "znoticedlg.h"
#include "zpopup.h"
#include "zsinglecapturedlg.h"
#include "zsoftkey.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace TestSupport;

// The modal dialogs, run with exec() and answered through ModalAnswer as a
// test of a program does it.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void messageAnswers_data();
    void messageAnswers();
    void captureReturnsTypedText_data();
    void captureReturnsTypedText();
    void noticeClosesByItself();
    void selectKeyIsOk_data();
    void selectKeyIsOk();
    void answersUsedInOrder();
    void unansweredPopupIsClosed();
    void pleaseWaitPopupTakesNoAnswer();
};

void TestDialogs::messageAnswers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    // Type 1 is a question with two labels, type 2 a message with a left label only. F1 stands for
    // the left soft key, F2 and Back for the right one.
    QTest::newRow("ask-yes") << 1 << int(Qt::Key_F1) << 1 << "Yes" << "No";
    QTest::newRow("ask-no") << 1 << int(Qt::Key_F2) << 0 << "Yes" << "No";
    QTest::newRow("ask-back-is-no") << 1 << int(Qt::Key_Back) << 0 << "Yes" << "No";
    QTest::newRow("inform-ok") << 2 << int(Qt::Key_F1) << 1 << "OK" << "";
    // The right key closes the message with 0 although no label is shown for it.
    QTest::newRow("inform-right-closes") << 2 << int(Qt::Key_F2) << 0 << "OK" << "";
}

void TestDialogs::messageAnswers()
{
    QFETCH(int, type);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(QString, left);
    QFETCH(QString, right);

    auto *dlg = new ZMessageDlg(QStringLiteral("Quit"), QStringLiteral("Leave the program?"), type, 0, nullptr,
                                nullptr, true, 0);
    QCOMPARE(dlg->dialogType(), type);
    QString shownLeft;
    QString shownRight;
    // The labels are read before the key is pressed, because the key ends the dialog.
    ModalAnswer answer([&, key](ZPopup *p) {
        shownLeft = p->getSoftKey()->shownText(0);
        shownRight = p->getSoftKey()->shownText(1);
        pressKey(p, Qt::Key(key));
    });
    QCOMPARE(dlg->exec(), result);
    // The title and text are checked after this, so the helper must hold them independently of the
    // dialog.
    delete dlg;
    QVERIFY(answer.wasAnswered());
    QCOMPARE(answer.seenTitle(), QStringLiteral("Quit"));
    QCOMPARE(answer.seenText(), QStringLiteral("Leave the program?"));
    QCOMPARE(shownLeft, left);
    QCOMPARE(shownRight, right);
}

void TestDialogs::captureReturnsTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("ok") << "New folder" << int(Qt::Key_F1) << 1;
    QTest::newRow("return-accepts") << "notes.txt" << int(Qt::Key_Return) << 1;
    QTest::newRow("non-ascii") << QStringLiteral("Übung ёж") << int(Qt::Key_Select) << 1;
    // Cancel changes only the result of exec(): getResultText() is still expected to give
    // "dropped", so a caller has to look at the result before using the text.
    QTest::newRow("cancel") << "dropped" << int(Qt::Key_F2) << 0;
}

void TestDialogs::captureReturnsTypedText()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, result);

    ZSingleCaptureDlg dlg(QStringLiteral("Rename"), QStringLiteral("New name:\nno / allowed"), 0, nullptr,
                          "ZSingleCaptureDlg", true, 0, 0);
    dlg.getLineEdit()->setText(QStringLiteral("old"));
    // Without the selection "old" would stay in the field beside the typed characters, and the
    // last comparison would fail.
    dlg.getLineEdit()->selectAll();
    QCOMPARE(dlg.prompt(), QStringLiteral("New name:\nno / allowed"));
    ModalAnswer answer([typed, key](ZPopup *p) {
        typeText(p, typed);
        pressKey(p, Qt::Key(key));
    });
    QCOMPARE(dlg.exec(), result);
    QVERIFY(answer.wasAnswered());
    QCOMPARE(answer.seenText(), QStringLiteral("New name:\nno / allowed"));
    // The typed text replaced the selected one.
    QCOMPARE(dlg.getResultText(), typed);
}

void TestDialogs::noticeClosesByItself()
{
    ZNoticeDlg notice(1, 50, QStringLiteral("Error"), QStringLiteral("not a image file"), nullptr, nullptr, true, 0);
    QCOMPARE(notice.time(), 50);
    QCOMPARE(notice.text(), QStringLiteral("not a image file"));
    bool sawIt = false;
    // The callback only looks and presses nothing, so the notice has to end by its own time of 50.
    // The helper's timeout of 5000 lies above the limit of 4000 checked below, so a notice closed
    // by the helper would fail the test.
    ModalAnswer answer([&sawIt](ZPopup *p) { sawIt = p->isVisible(); }, 5000);
    QElapsedTimer timer;
    timer.start();
    notice.exec();
    QVERIFY(sawIt);
    QVERIFY(timer.elapsed() < 4000);
    QCOMPARE(answer.seenTitle(), QStringLiteral("Error"));

    // With a time of 0 the notice is left for a key to close.
    ZNoticeDlg keyed(1, 0, QStringLiteral("Note"), QStringLiteral("Saved"), nullptr, nullptr, true, 0);
    ModalAnswer byKey(pressLeft());
    keyed.exec();
    QVERIFY(byKey.wasAnswered());
    QVERIFY(!keyed.isVisible());
}

void TestDialogs::selectKeyIsOk_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");   // with 1, as OK does; else it stays open
    QTest::newRow("about-select") << "inform" << int(Qt::Key_Select) << true;
    QTest::newRow("about-return") << "inform" << int(Qt::Key_Return) << true;
    QTest::newRow("about-enter") << "inform" << int(Qt::Key_Enter) << true;
    QTest::newRow("notice-select") << "notice" << int(Qt::Key_Select) << true;
    QTest::newRow("notice-return") << "notice" << int(Qt::Key_Return) << true;
    // Yes is never given by the key that also opens things.
    QTest::newRow("question-return") << "ask" << int(Qt::Key_Return) << false;
    QTest::newRow("question-select") << "ask" << int(Qt::Key_Select) << false;
}

void TestDialogs::selectKeyIsOk()
{
    QFETCH(QString, dialog);
    QFETCH(int, key);
    QFETCH(bool, closes);

    std::unique_ptr<ZPopup> popup;
    if (dialog == QLatin1String("notice"))
        popup = std::make_unique<ZNoticeDlg>(1, 0, QStringLiteral("Error"), QStringLiteral("not a image file"));
    else
        popup = std::make_unique<ZMessageDlg>(QStringLiteral("About"), QStringLiteral("A file manager"),
                                              dialog == QLatin1String("ask") ? 1 : 2);
    bool openAfterKey = false;
    ModalAnswer answer([&openAfterKey, key](ZPopup *p) {
        pressKey(p, Qt::Key(key));
        openAfterKey = p->isVisible();
        // A question ignores the key under test, so F2 has to end it; otherwise exec() would run
        // on until the helper's timeout.
        if (openAfterKey)
            pressKey(p, Qt::Key_F2);
    });
    const int result = popup->exec();
    QVERIFY(answer.wasAnswered());
    // This is the check that counts for a question, since its result of 0 comes from the F2
    // pressed afterwards.
    QCOMPARE(openAfterKey, !closes);
    QCOMPARE(result, closes ? 1 : 0);
}

void TestDialogs::answersUsedInOrder()
{
    ZMessageDlg first(QStringLiteral("First"), QStringLiteral("one"), ZMessageDlg::TypeAsk);
    ZMessageDlg second(QStringLiteral("Second"), QStringLiteral("two"), ZMessageDlg::TypeAsk);
    // Both answers wait at the same time and are used in the order they were made: the right key
    // goes to "First", giving 0, and the left key to "Second", giving 1.
    ModalAnswer no(pressRight());
    ModalAnswer yes(pressLeft());
    QCOMPARE(first.exec(), 0);
    QCOMPARE(second.exec(), 1);
    QCOMPARE(no.seenTitle(), QStringLiteral("First"));
    QCOMPARE(yes.seenTitle(), QStringLiteral("Second"));
}

void TestDialogs::unansweredPopupIsClosed()
{
    // A running count that earlier tests may have raised, so only the difference is checked.
    const int before = unansweredPopups();
    ZMessageDlg dlg(QStringLiteral("Stuck"), QStringLiteral("nobody answers"), ZMessageDlg::TypeAsk);
    // An action that does not close the popup: the timeout does, with 0.
    ModalAnswer idle([](ZPopup *) {}, 200);
    // Has to be announced before exec(). QtTest also fails the test if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not answered in time")));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(dlg.exec(), 0);
    // 150 leaves some room below the timeout of 200 for a timer that fires a little early.
    QVERIFY(timer.elapsed() >= 150);
    // True although the action did nothing: it tells that the callback ran, not that it closed the
    // popup.
    QVERIFY(idle.wasAnswered());
    QCOMPARE(unansweredPopups(), before + 1);
}

void TestDialogs::pleaseWaitPopupTakesNoAnswer()
{
    // A popup without labels that closes itself a moment later, then a question.
    ZPopup wait(1);
    wait.setTitle(QStringLiteral("Please wait"));
    ZMessageDlg question(QStringLiteral("Done"), QStringLiteral("Again?"), ZMessageDlg::TypeAsk);
    ModalAnswer yes(pressLeft());
    // Has to be queued before exec() blocks. With the popup as context object, the call is dropped
    // if the popup is gone by then.
    QTimer::singleShot(30, &wait, [&wait] { wait.done(5); });
    // 5 is neither of the results a key or the timeout gives, so it shows that done() closed the
    // popup. The waiting answer must pass this popup over and stay free for the question.
    QCOMPARE(wait.exec(), 5);
    QVERIFY(!yes.wasAnswered());
    QCOMPARE(question.exec(), 1);
    QVERIFY(yes.wasAnswered());
    QCOMPARE(yes.seenTitle(), QStringLiteral("Done"));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
