/*
 * Exercises a ZListBox inside a shown ZPopup: moving the current row, activation, check boxes,
 * typed keys, taps, bulk rows, painting and the scroll bar. init() builds a new popup and list
 * before each test and cleanup() drops them, so no rows or current row carry over. Most keys are
 * sent to the popup, as on the phone, and the results are read from the list's state or its
 * signals. The painting tests compare pixels grabbed from the screen, so they need an exposed
 * window and must let pending paints run first.
 */
#include "testsupport.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zpopup.h"
#include "zsettingitem.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace TestSupport;

namespace {
// A row that counts how often it is painted.
class CountingItem : public ZListBoxItem {
public:
    using ZListBoxItem::ZListBoxItem;
    // paint() is const and the rows are many, so the count lives in a static that the rows share.
    // A test has to set it to zero before the paint it wants to measure.
    void paint(QPainter *painter, const QRect &rect, bool current) const override
    {
        ++paints;
        ZListBoxItem::paint(painter, rect, current);
    }
    static int paints;
};
int CountingItem::paints = 0;
}

class TestZListBox : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keysMoveCurrent_data();
    void keysMoveCurrent();
    void keysToListItself();
    void clearedListHasNoCurrentRow();
    void activationSignals_data();
    void activationSignals();
    void unusableRowsAreNotActivated();
    void currentRowTurnedUnusable_data();
    void currentRowTurnedUnusable();
    void checkBoxesToggleOnSelect();
    void typedKeys();
    void tapMakesCurrentAndActivates();
    void subItemsTextsAndPixmaps();
    void hundredThousandRows();
    void bulkRows();
    void scrolledPaintMatchesFullPaint_data();
    void scrolledPaintMatchesFullPaint();
    void bulkRowsDrawLikeObjectRows();
    void scrollBarWhenRowsPassTheScreen_data();
    void scrollBarWhenRowsPassTheScreen();

private:
    // Fills the list; each letter is a row: s selectable, u not selectable, d disabled.
    void fill(const QString &pattern, const QString &itemType = QStringLiteral("%I%M"));
    // What the screen shows of the list's rows, from the top of the view down
    // `height` pixels, once the pending paints have run.
    QImage shownRows(int height) const;

    // Owns the window. The list is created with the popup as its parent and goes with it, so
    // m_list is a plain pointer that must not be deleted separately.
    std::unique_ptr<ZPopup> m_popup;
    ZListBox *m_list = nullptr;
};

QImage TestZListBox::shownRows(int height) const
{
    // Paints that are still queued would leave old pixels on the screen.
    QCoreApplication::processEvents();
    // grabWindow() counts from the window's corner, so the corner of the viewport is translated
    // first. The screen is grabbed rather than the widget, since grabbing a widget renders it anew
    // and would hide whatever scrolling left wrong.
    const QPoint at = m_list->viewport()->mapTo(m_popup.get(), QPoint(0, 0));
    return m_popup->screen()
        ->grabWindow(m_popup->winId(), at.x(), at.y(), m_list->viewport()->width(), height)
        .toImage();
}

void TestZListBox::init()
{
    m_popup = std::make_unique<ZPopup>();
    m_popup->setTitle(QStringLiteral("Files"));
    m_list = new ZListBox(QStringLiteral("%I%M"), m_popup.get());
    m_popup->insertChild(m_list);
    m_popup->show();
    // Pixels and paint counts mean nothing until the window is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_popup.get()));
}

void TestZListBox::cleanup()
{
    // Deletes the list too, as a child of the popup, which leaves m_list dangling until the next
    // line.
    m_popup.reset();
    m_list = nullptr;
}

void TestZListBox::fill(const QString &pattern, const QString &itemType)
{
    m_list->setItemType(itemType);
    // Also drops the current row, so a test that fills the list starts at -1.
    m_list->clear();
    // The check box takes a column of its own and moves the name one to the right: column 1 for
    // "%I%M", column 2 for "%C%I%M".
    const int nameColumn = itemType.startsWith(QLatin1String("%C")) ? 2 : 1;
    for (int i = 0; i < pattern.size(); ++i) {
        auto *row = new ZListBoxItem(m_list, QString());
        row->appendSubItem(nameColumn, QStringLiteral("row%1").arg(i), true);
        // Letters other than u and d give a usable row. The flags are set before the row goes into
        // the list.
        row->setSelectable(pattern.at(i) != QLatin1Char('u'));
        row->setEnabled(pattern.at(i) != QLatin1Char('d'));
        // Position -1 appends, so row numbers follow the letters of the pattern.
        m_list->insertItem(row, -1, true);
    }
}

void TestZListBox::keysMoveCurrent_data()
{
    QTest::addColumn<QString>("rows");
    // Read letter by letter, D for Down and any other letter for Up.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("current");

    // With no current row, Down enters the list at its first usable row and Up at its last.
    QTest::newRow("down-after-fill-is-first") << "sss" << "D" << 0;
    QTest::newRow("up-after-fill-is-last") << "sss" << "U" << 2;
    QTest::newRow("down-moves") << "sss" << "DD" << 1;
    // The four presses go 0, 1, 2 and back to 0.
    QTest::newRow("down-wraps-to-first") << "sss" << "DDDD" << 0;
    QTest::newRow("up-wraps-to-last") << "sss" << "DU" << 2;
    QTest::newRow("skips-unselectable") << "sus" << "DD" << 2;
    QTest::newRow("skips-disabled") << "sds" << "DD" << 2;
    QTest::newRow("first-usable-after-fill") << "uds" << "D" << 2;
    // Up comes in from the end, passes row 2 (not selectable) and row 1 (disabled), and stops at
    // 0.
    QTest::newRow("last-usable-after-fill") << "sdu" << "U" << 0;
    // Rows 1 and 3 are usable: the presses give 1, then 3, then past the end and over row 0 to 1
    // again.
    QTest::newRow("wrap-skips-unusable") << "usus" << "DDD" << 1;
    // The search for a usable row has to end after one round, even when there is none.
    QTest::newRow("nothing-usable") << "ud" << "DU" << -1;
    // With one usable row, wrapping in either direction leads back to it.
    QTest::newRow("single-row-stays") << "s" << "DDU" << 0;
}

void TestZListBox::keysMoveCurrent()
{
    QFETCH(QString, rows);
    QFETCH(QString, keys);
    QFETCH(int, current);

    fill(rows);
    QCOMPARE(m_list->currentItem(), -1);
    for (const QChar k : keys)
        pressKey(m_popup.get(), k == QLatin1Char('D') ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(m_list->currentItem(), current);
}

void TestZListBox::keysToListItself()
{
    fill(QStringLiteral("sss"));
    // These keys go straight to the list, not through the popup, and must have the same effect.
    QTest::keyClick(m_list, Qt::Key_Down);
    QTest::keyClick(m_list, Qt::Key_Down);
    QCOMPARE(m_list->currentItem(), 1);
    QSignalSpy selected(m_list, &ZListBox::selected);
    QTest::keyClick(m_list, Qt::Key_Select);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 1);
}

void TestZListBox::clearedListHasNoCurrentRow()
{
    fill(QStringLiteral("ssss"));
    pressKey(m_popup.get(), Qt::Key_Up);
    QCOMPARE(m_list->currentItem(), 3);
    m_list->clear();
    QCOMPARE(m_list->currentItem(), -1);
    QCOMPARE(m_list->count(), 0);
    // A key on an empty list must not make a row current.
    pressKey(m_popup.get(), Qt::Key_Down);
    QCOMPARE(m_list->currentItem(), -1);

    fill(QStringLiteral("ss"));
    // The new rows must not inherit number 3 from the old ones, nor may Select activate anything
    // before a row is current.
    QCOMPARE(m_list->currentItem(), -1);
    QSignalSpy selected(m_list, &ZListBox::selected);
    pressKey(m_popup.get(), Qt::Key_Select);
    QCOMPARE(selected.count(), 0);
    pressKey(m_popup.get(), Qt::Key_Down);
    QCOMPARE(m_list->currentItem(), 0);
}

void TestZListBox::activationSignals_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("settingRows");
    QTest::newRow("return") << int(Qt::Key_Return) << false;
    QTest::newRow("enter") << int(Qt::Key_Enter) << false;
    QTest::newRow("select") << int(Qt::Key_Select) << false;
    QTest::newRow("select-setting-row") << int(Qt::Key_Select) << true;
}

void TestZListBox::activationSignals()
{
    QFETCH(int, key);
    QFETCH(bool, settingRows);

    m_list->clear();
    for (int i = 0; i < 3; ++i) {
        // Both kinds go in through the same base pointer, so the list itself has to tell them
        // apart when it emits.
        ZListBoxItem *row = settingRows ? new ZSettingItem(m_list, QString()) : new ZListBoxItem(m_list, QString());
        row->appendSubItem(1, QStringLiteral("row%1").arg(i), false);
        m_list->insertItem(row, -1, true);
    }
    QSignalSpy selected(m_list, &ZListBox::selected);
    // returnPressed has two overloads, one with the row number and one with the setting row. The
    // first is expected for both kinds of row, the second for setting rows alone.
    QSignalSpy returned(m_list, qOverload<int>(&ZListBox::returnPressed));
    QSignalSpy settingReturned(m_list, qOverload<ZSettingItem *>(&ZListBox::returnPressed));
    // Two presses reach row 1, so a signal that carried a default 0 would be noticed.
    pressKey(m_popup.get(), Qt::Key_Down);
    pressKey(m_popup.get(), Qt::Key_Down);
    pressKey(m_popup.get(), Qt::Key(key));

    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 1);
    QCOMPARE(returned.count(), 1);
    QCOMPARE(returned.at(0).at(0).toInt(), 1);
    if (settingRows) {
        QCOMPARE(settingReturned.count(), 1);
        QCOMPARE(settingReturned.at(0).at(0).value<ZSettingItem *>(), m_list->item(1));
    } else {
        QCOMPARE(settingReturned.count(), 0);
    }
}

void TestZListBox::unusableRowsAreNotActivated()
{
    fill(QStringLiteral("sud"));
    QSignalSpy selected(m_list, &ZListBox::selected);
    // Called directly, past the key handling that would have skipped these rows, so activateItem()
    // has to check for itself.
    m_list->activateItem(1);
    m_list->activateItem(2);
    QCOMPARE(selected.count(), 0);
    m_list->activateItem(0);
    QCOMPARE(selected.count(), 1);
}

void TestZListBox::currentRowTurnedUnusable_data()
{
    QTest::addColumn<bool>("unselectable");
    QTest::addColumn<bool>("disabled");
    QTest::newRow("unselectable") << true << false;
    QTest::newRow("disabled") << false << true;
    // Here the second change hits a row that has already lost the highlight.
    QTest::newRow("both") << true << true;
}

// A row greyed out while it is current gives up the highlight: it can be
// neither highlighted nor activated, so the list has no current row until a key
// makes one.
void TestZListBox::currentRowTurnedUnusable()
{
    QFETCH(bool, unselectable);
    QFETCH(bool, disabled);
    fill(QStringLiteral("sss"));
    pressKey(m_popup.get(), Qt::Key_Down);
    pressKey(m_popup.get(), Qt::Key_Down);
    QCOMPARE(m_list->currentItem(), 1);
    ZListBoxItem *row = m_list->item(1);
    if (unselectable)
        row->setSelectable(false);
    if (disabled)
        row->setEnabled(false);
    QCOMPARE(m_list->currentItem(), -1);
    QSignalSpy selected(m_list, &ZListBox::selected);
    pressKey(m_popup.get(), Qt::Key_Select);
    QCOMPARE(selected.count(), 0);
    // The list doesn't remember where the highlight was: Down starts from the top and gives 0, not
    // 2.
    pressKey(m_popup.get(), Qt::Key_Down);
    QCOMPARE(m_list->currentItem(), 0);

    // Greying another row leaves the current one alone.
    m_list->item(2)->setEnabled(false);
    QCOMPARE(m_list->currentItem(), 0);
}

void TestZListBox::checkBoxesToggleOnSelect()
{
    fill(QStringLiteral("ssss"), QStringLiteral("%C%I%M"));
    QVERIFY(m_list->hasCheckBoxes());
    QSignalSpy selected(m_list, &ZListBox::selected);
    // Check rows 3 and 1 (in that order), then 2, and clear 2 again.
    pressKey(m_popup.get(), Qt::Key_Up);
    // The current row goes 3, then 2 and 1, then 2 again. Select is pressed once on 3, once on 1
    // and twice on 2.
    pressKey(m_popup.get(), Qt::Key_Select);
    pressKey(m_popup.get(), Qt::Key_Up);
    pressKey(m_popup.get(), Qt::Key_Up);
    pressKey(m_popup.get(), Qt::Key_Select);
    pressKey(m_popup.get(), Qt::Key_Down);
    pressKey(m_popup.get(), Qt::Key_Select);
    pressKey(m_popup.get(), Qt::Key_Select);
    // Select on a check-box row toggles it and activates it as well, also when it clears the mark.
    QCOMPARE(selected.count(), 4);
    QVERIFY(m_list->isChecked(1));
    QVERIFY(!m_list->isChecked(2));
    QVERIFY(m_list->isChecked(3));

    QList<ZListBoxItem *> *checked = m_list->itemsChecked();
    QVERIFY(checked);
    // The rows come in list order, 1 before 3, although 3 was checked first.
    QCOMPARE(checked->size(), 2);
    QCOMPARE(checked->at(0), m_list->item(1));
    QCOMPARE(checked->at(1), m_list->item(3));
    QCOMPARE(checked->at(0)->getSubItemText(2, 0, true), QStringLiteral("row1"));

    m_list->checkItem(0, true);
    m_list->checkItem(3, false);
    // Checking a checked row again counts nothing.
    m_list->checkItem(0, true);
    // Asked for again after the changes: 0 has come in and 3 has gone out, which leaves 0 and 1.
    checked = m_list->itemsChecked();
    QCOMPARE(checked->size(), 2);
    QCOMPARE(checked->at(0), m_list->item(0));
    QCOMPARE(checked->at(1), m_list->item(1));
    QCOMPARE(m_list->checkedCount(), 2);
    // A checked row taken out leaves the count.
    ZListBoxItem *taken = m_list->item(1);
    // Once taken out, the row belongs to the caller, who deletes it.
    m_list->takeItem(taken);
    delete taken;
    QCOMPARE(m_list->checkedCount(), 1);
    m_list->clear();
    QCOMPARE(m_list->checkedCount(), 0);

    // Without the check-box column the select key only activates.
    fill(QStringLiteral("ss"));
    pressKey(m_popup.get(), Qt::Key_Down);
    pressKey(m_popup.get(), Qt::Key_Select);
    QVERIFY(!m_list->isChecked(0));
    // The list of checked rows is empty here, not null.
    QVERIFY(m_list->itemsChecked()->isEmpty());
}

// Digits, letters and signs go to whoever finds rows by name, once someone
// listens; keys that type nothing, or are held with Ctrl, go on to the window.
void TestZListBox::typedKeys()
{
    fill(QStringLiteral("ss"));
    // The spy is the listener: connecting it is what makes the list report typed keys.
    QSignalSpy typed(m_list, &ZListBox::keyTyped);
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_7);
    QTest::keyClick(m_list, Qt::Key_A);
    QTest::keyClick(m_list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_list, Qt::Key_Space);
    QTest::keyClick(m_list, Qt::Key_Tab);
    // Built by hand because the letter has no key code of its own here, so the list has to go by
    // the text of the event.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
    QCoreApplication::sendEvent(m_list, &letter);
    QVERIFY(letter.isAccepted());
    // A keypad that sends its digit without a text.
    QKeyEvent bare(QEvent::KeyPress, Qt::Key_3, Qt::KeypadModifier, QString());
    QCoreApplication::sendEvent(m_list, &bare);
    // Seven keys were sent. Ctrl+A, Space and Tab are not reported, which leaves 7, a, ж and 3.
    QCOMPARE(typed.count(), 4);
    QCOMPARE(typed.at(0).at(0).toString(), QStringLiteral("7"));
    QCOMPARE(typed.at(1).at(0).toString(), QStringLiteral("a"));
    QCOMPARE(typed.at(2).at(0).toString(), QStringLiteral("ж"));
    QCOMPARE(typed.at(3).at(0).toString(), QStringLiteral("3"));
    // The current row stays: the list itself finds nothing.
    QCOMPARE(m_list->currentItem(), -1);
}

void TestZListBox::tapMakesCurrentAndActivates()
{
    fill(QStringLiteral("sss"));
    QSignalSpy selected(m_list, &ZListBox::selected);
    // Half a row below the top of row 2, in viewport coordinates, so the tap lands in the middle
    // of that row.
    const QPoint onRow2(20, 2 * m_list->rowHeight() + m_list->rowHeight() / 2);
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow2);
    QCOMPARE(m_list->currentItem(), 2);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 2);
    // A tap below the last row does nothing.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 6 * m_list->rowHeight()));
    QCOMPARE(selected.count(), 1);
}

void TestZListBox::subItemsTextsAndPixmaps()
{
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    auto *row = new ZListBoxItem(m_list, QString());
    row->appendSubItem(1, QStringLiteral("name"), true);
    row->setPixmap(0, icon, true, false);
    auto *other = new ZListBoxItem(m_list, QString());
    other->appendSubItem(1, QStringLiteral("other"), true, &icon);
    m_list->insertItem(row, -1, true);
    // Position 0 puts this row in front and moves the first one to 1.
    m_list->insertItem(other, 0, true);
    QCOMPARE(m_list->count(), 2);
    QCOMPARE(m_list->index(row), 1);
    QCOMPARE(m_list->item(0), other);
    QCOMPARE(row->getSubItemText(1, 0, true), QStringLiteral("name"));
    // Column 0 holds just a pixmap, so its text is null.
    QVERIFY(row->getSubItemText(0).isNull());
    // Equal cache keys mean that the row holds the very pixmap it was given, not a redrawn one.
    QCOMPARE(row->pixmap(0).cacheKey(), icon.cacheKey());
    QCOMPARE(other->pixmap(1).cacheKey(), icon.cacheKey());
    QVERIFY(row->pixmap(1).isNull());

    auto *setting = new ZSettingItem(m_list, QString());
    // Two texts in the same column become two lines of it: the first is the title, the second the
    // value.
    setting->appendSubItem(1, QStringLiteral("AutoLock"), false);
    setting->appendSubItem(1, QStringLiteral("Enabled"), false);
    m_list->insertItem(setting, -1, true);
    QCOMPARE(setting->title(), QStringLiteral("AutoLock"));
    QCOMPARE(setting->value(), QStringLiteral("Enabled"));
    QCOMPARE(setting->subItemTextCount(1), 2);
    setting->setSubItem(1, 1, QStringLiteral("Disabled"), false, 1);
    QCOMPARE(setting->value(), QStringLiteral("Disabled"));
    QCOMPARE(setting->subItemTextCount(1), 2);
    setting->setSubItem(1, 2, QStringLiteral("third"), false, 1);
    QCOMPARE(setting->getSubItemText(1, 2), QStringLiteral("third"));
    // The rows share one height, so it has to be enough for the tallest of them.
    QVERIFY(m_list->rowHeight() >= setting->height());

    // A row deleted on its own leaves the list.
    delete other;
    // Three rows become two, and the others move up: row from 1 to 0, setting from 2 to 1.
    QCOMPARE(m_list->count(), 2);
    QCOMPARE(m_list->item(0), row);
    QCOMPARE(m_list->index(setting), 1);
}

void TestZListBox::hundredThousandRows()
{
    const int rows = 100000;
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    m_list->clear();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows; ++i) {
        auto *row = new CountingItem(m_list, QString());
        row->appendSubItem(1, QStringLiteral("file%1.txt").arg(i), true);
        row->setPixmap(0, icon, true, false);
        m_list->insertItem(row, -1, true);
    }
    const qint64 appendMs = timer.elapsed();
    QCOMPARE(m_list->count(), rows);
    // A generous bound, meant to catch an append whose cost grows with the rows already there.
    QVERIFY2(appendMs < 3000, qPrintable(QStringLiteral("appending took %1 ms").arg(appendMs)));

    // Only the rows on screen are painted.
    CountingItem::paints = 0;
    // repaint() paints before it returns, so the count can be read right away.
    m_list->viewport()->repaint();
    // One more than the whole rows, for a row cut off at the bottom: a view of 300 pixels with
    // rows of 40 shows 7 whole rows and part of an eighth.
    const int onScreen = m_list->viewport()->height() / m_list->rowHeight() + 1;
    QVERIFY(CountingItem::paints > 0);
    QVERIFY2(CountingItem::paints <= onScreen, qPrintable(QString::number(CountingItem::paints)));

    // Up from nothing wraps to the last row and scrolls it into view.
    pressKey(m_popup.get(), Qt::Key_Up);
    QCOMPARE(m_list->currentItem(), rows - 1);
    // With 8 rows on screen the top row must be 99992 or later, so that the last row is in view.
    QVERIFY(m_list->topItem() > rows - onScreen - 1);
    // The scroll bar counts in rows, not pixels.
    QCOMPARE(m_list->verticalScrollBar()->value(), m_list->topItem());
    pressKey(m_popup.get(), Qt::Key_Down);
    QCOMPARE(m_list->currentItem(), 0);
    QCOMPARE(m_list->topItem(), 0);

    timer.restart();
    m_list->clear();
    // Clearing has a bound of its own, since removing rows one by one from the front could take
    // far longer than adding them.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(m_list->count(), 0);
}




namespace {
// Names one after another in one string, as the folder reader hands them on.
QString joined(const QStringList &names, std::vector<ZTextSpan> *spans)
{
    QString text;
    for (const QString &name : names) {
        // The start is taken before the name is added: "alpha" and "beta" give {0, 5} and {5, 4}.
        // Spans are appended to what the caller's vector already holds.
        spans->push_back(ZTextSpan{quint32(text.size()), quint32(name.size())});
        text += name;
    }
    return text;
}

QPixmap square(const QColor &color)
{
    QPixmap pm(16, 16);
    pm.fill(color);
    return pm;
}
}

// Rows appended in bulk read, check, activate and go like object rows, and
// become objects only when asked for.
void TestZListBox::bulkRows()
{
    m_list->setItemType(QStringLiteral("%C%I%M"));
    m_list->clear();
    std::vector<ZTextSpan> folderSpans, fileSpans;
    QString text = joined({QStringLiteral("alpha"), QStringLiteral("beta")}, &folderSpans);
    const QStringList files = {QStringLiteral("c.txt"), QStringLiteral("d.txt"), QStringLiteral("e.txt")};
    for (const QString &name : files) {
        // The file names go on in the same string after the nine letters of the folder names, so
        // their spans start at 9, 14 and 19.
        fileSpans.push_back(ZTextSpan{quint32(text.size()), quint32(name.size())});
        text += name;
    }
    const QPixmap folderIcon = square(Qt::yellow);
    const QPixmap fileIcon = square(Qt::white);
    // Both calls pass the whole string, and the spans pick out the names that become rows. The 2
    // is the column of the name, behind the check box and the icon.
    m_list->appendRows(text, folderSpans, 2, folderIcon);
    m_list->appendRows(text, fileSpans, 2, fileIcon);
    QCOMPARE(m_list->count(), 5);
    // Rows 0 and 1 are the folders, so row 3 is the second file.
    QCOMPARE(m_list->rowText(3, 2), QStringLiteral("d.txt"));
    QCOMPARE(m_list->rowText(3, 1), QString());

    // Keys: Down twice, select toggles the check box of "beta".
    QSignalSpy selected(m_list, &ZListBox::selected);
    pressKey(m_popup.get(), Qt::Key_Down);
    pressKey(m_popup.get(), Qt::Key_Down);
    pressKey(m_popup.get(), Qt::Key_Select);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 1);
    QVERIFY(m_list->isChecked(1));
    m_list->checkItem(4, true);

    // Asking for the checked rows turns them into objects, which have to bring along their name,
    // the icon of their batch and their check mark.
    QList<ZListBoxItem *> *checked = m_list->itemsChecked();
    QCOMPARE(checked->size(), 2);
    QCOMPARE(checked->at(0)->getSubItemText(2, 0, true), QStringLiteral("beta"));
    QCOMPARE(checked->at(0)->pixmap(1).cacheKey(), folderIcon.cacheKey());
    QCOMPARE(checked->at(1)->getSubItemText(2, 0, true), QStringLiteral("e.txt"));
    QCOMPARE(checked->at(1)->pixmap(1).cacheKey(), fileIcon.cacheKey());
    QVERIFY(checked->at(1)->isChecked());
    // The same object each time, and it knows its row.
    ZListBoxItem *row = m_list->item(1);
    QCOMPARE(m_list->item(1), row);
    QCOMPARE(m_list->index(row), 1);

    // An object put in among the bulk rows moves them on.
    auto *inserted = new ZListBoxItem(m_list, QString());
    inserted->appendSubItem(2, QStringLiteral("new"));
    m_list->insertItem(inserted, 1, true);
    // "beta" moves from 1 to 2, and the highlight and the check mark go with the row rather than
    // stay with the number.
    QCOMPARE(m_list->index(row), 2);
    QCOMPARE(m_list->currentItem(), 2);
    QStringList texts;
    for (int i = 0; i < m_list->count(); ++i)
        texts << m_list->rowText(i, 2);
    QCOMPARE(texts, QStringList({"alpha", "new", "beta", "c.txt", "d.txt", "e.txt"}));
    QVERIFY(m_list->isChecked(2));

    // Deleting a row's object takes the row out.
    delete row;
    QCOMPARE(m_list->count(), 5);
    QCOMPARE(m_list->rowText(2, 2), QStringLiteral("c.txt"));
    // The deleted row was the current one, and no neighbour takes its place.
    QCOMPARE(m_list->currentItem(), -1);
    QCOMPARE(m_list->index(inserted), 1);
    // "beta" was checked and is gone, so just "e.txt" is left.
    QCOMPARE(m_list->itemsChecked()->size(), 1);
    m_list->clear();
    QCOMPARE(m_list->count(), 0);
}

void TestZListBox::scrolledPaintMatchesFullPaint_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::newRow("down-past-the-screen") << int(Qt::Key_Down) << 40;
    QTest::newRow("page-down") << int(Qt::Key_PageDown) << 5;
    // Up from no current row jumps to row 199, then moves to 198 and 197, so this starts with one
    // long scroll.
    QTest::newRow("up-wraps-to-the-end") << int(Qt::Key_Up) << 3;
}

// What scrolling leaves on the screen (the drawn rows moved, the rows coming
// in painted, cached text layouts) is what a full paint of the list draws.
void TestZListBox::scrolledPaintMatchesFullPaint()
{
    QFETCH(int, key);
    QFETCH(int, presses);
    m_list->setItemType(QStringLiteral("%I%M"));
    m_list->clear();
    QStringList names;
    // The number and the changing run of w make neighbouring rows look different, so a row left in
    // the wrong place shows up in the comparison.
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("row %1 %2").arg(i).arg(QString(i % 7, QLatin1Char('w')));
    std::vector<ZTextSpan> spans;
    const QString text = joined(names, &spans);
    m_list->appendRows(text, spans, 1, square(Qt::blue));
    QCoreApplication::processEvents();
    const auto shown = [&] { return shownRows(m_list->viewport()->height()); };
    for (int i = 0; i < presses; ++i) {
        pressKey(m_popup.get(), Qt::Key(key));
        // Painting after every press keeps the scrolls apart. Left in the queue, they could merge
        // into one paint and the moved pixels would not be tested.
        QCoreApplication::processEvents();
    }
    // Without a scroll the two pictures would match for no good reason.
    QVERIFY(m_list->topItem() > 0);
    // Must be grabbed before the repaint below, which draws over what scrolling left.
    const QImage scrolled = shown();
    QVERIFY(!scrolled.isNull());
    m_list->viewport()->repaint();
    const QImage full = shown();
    QCOMPARE(scrolled, full);
}

// A name kept in the shared buffer is drawn exactly as the same name in a row
// object: names that fit, names elided at the right edge, and names with
// the mark eliding cuts at, combining marks or right-to-left letters after
// Latin ones.
void TestZListBox::bulkRowsDrawLikeObjectRows()
{
    const QStringList names = {QStringLiteral("Report_12345.pdf"),
                               QStringLiteral("AVATAR Tea Ty office fi"),
                               QStringLiteral("Très été ñ"),
                               QStringLiteral("e\u0301 n\u0303 marks"),
                               QStringLiteral("name \u0645\u0631\u062d\u0628\u0627"),
                               QStringLiteral("ab"),
                               QStringLiteral("trailing blanks     "),
                               QStringLiteral("cut\u009cthere"),
                               QStringLiteral("a name long enough that it cannot fit on the phone's screen and is cut")};
    m_list->setItemType(QStringLiteral("%I%M"));
    m_list->clear();
    std::vector<ZTextSpan> spans;
    m_list->appendRows(joined(names, &spans), spans, 1, square(Qt::blue));
    QCoreApplication::processEvents();
    const auto shown = [&] { return shownRows(names.size() * m_list->rowHeight()); };
    // Grabbed before item() is called for any row, because that call turns a bulk row into an
    // object.
    const QImage bulk = shown();
    // The same rows as objects.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(m_list->item(i));
    // Forces the rows to be drawn again from their objects; otherwise the second picture could
    // show the old pixels.
    m_list->viewport()->repaint();
    const QImage objects = shown();
    QVERIFY(!bulk.isNull());
    // Compared row by row, so that a failure names the text that differs.
    for (int i = 0; i < names.size(); ++i) {
        const QRect row(0, i * m_list->rowHeight(), bulk.width(), m_list->rowHeight());
        QVERIFY2(bulk.copy(row) == objects.copy(row), qPrintable(names.at(i)));
    }
}

void TestZListBox::scrollBarWhenRowsPassTheScreen_data()
{
    QTest::addColumn<int>("rowsBeforeShow");
    QTest::addColumn<int>("rowsAfterShow");
    QTest::addColumn<bool>("barShown");
    QTest::newRow("fits") << 3 << 0 << false;
    QTest::newRow("long-when-shown") << 40 << 0 << true;
    // The bar has to appear on a list that was laid out without one.
    QTest::newRow("grows-past-the-screen") << 3 << 40 << true;
    QTest::newRow("filled-after-shown") << 0 << 40 << true;
}

// The bar shows, in its own narrow look (a grey handle on a light groove),
// exactly when the rows pass the screen, whether they were there when the
// list was first shown or came later; a list that fits keeps its whole width.
void TestZListBox::scrollBarWhenRowsPassTheScreen()
{
    QFETCH(int, rowsBeforeShow);
    QFETCH(int, rowsAfterShow);
    QFETCH(bool, barShown);
    // A popup of its own, because the one from init() is already on the screen and rows must be
    // addable before the first show.
    ZPopup popup;
    popup.setTitle(QStringLiteral("Files"));
    auto *list = new ZListBox(QStringLiteral("%I%M"), &popup);
    popup.insertChild(list);
    const auto add = [list](int rows) {
        for (int i = 0; i < rows; ++i) {
            auto *row = new ZListBoxItem(list, QString());
            row->appendSubItem(1, QStringLiteral("row%1").arg(i), true);
            list->insertItem(row, -1, true);
        }
    };
    add(rowsBeforeShow);
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    add(rowsAfterShow);
    QCoreApplication::processEvents();
    // A second round, for events that were queued during the first.
    QCoreApplication::processEvents();

    QScrollBar *bar = list->verticalScrollBar();
    QCOMPARE(bar->isVisible(), barShown);
    const int barWidth = barShown ? 6 : 0;
    // The bar takes its 6 pixels from the rows and lies beside them, not over them.
    QCOMPARE(list->viewport()->width(), list->width() - barWidth);
    if (!barShown)
        return;
    QCOMPARE(bar->width(), barWidth);
    // What the screen shows down the middle of the bar, once painted.
    const auto shown = [&popup, bar](int y) {
        QCoreApplication::processEvents();
        // One pixel, halfway across the bar, at the given height within it.
        const QPoint at = bar->mapTo(&popup, QPoint(bar->width() / 2, y));
        return popup.screen()->grabWindow(popup.winId(), at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    // At the top of the list the handle is at the top of the groove.
    QTRY_COMPARE(shown(8), QColor(0x8a, 0x8a, 0x8a));
    // Three pixels above the lower end. The handle is at the top and too short to reach this far,
    // so the groove shows.
    QCOMPARE(shown(bar->height() - 3), QColor(0xe6, 0xe6, 0xe6));
}

// Widgets need a full QApplication, so the main without a GUI would not do here.
QTEST_MAIN(TestZListBox)
#include "tst_zlistbox.moc"
