/*
 * Keeps the label, slot and options menu of two keys and turns a press into the matching call.
 * Labels are worked out by shownText() at paint time, so whatever changes them stores its state
 * and calls update(), and a menu's opened and closed signals do the same. Receivers and menus are
 * held as QPointers, so a destroyed one counts as not set. Taps are only reported through
 * tapped(); nothing here turns them into a press().
 */
#include "zsoftkey.h"

#include "handsetlook.h"
#include "membercall.h"
#include "zoptionsmenu.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

using namespace Handset;

ZSoftKey::ZSoftKey(const char *type, QWidget *parent, QObject *)
    : QWidget(parent)
{
    if (type)
        setObjectName(QString::fromLatin1(type));
    setFixedHeight(Look::SoftKeyBarHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFont(Look::softKeyFont());
}

ZSoftKey::~ZSoftKey() = default;

void ZSoftKey::setText(int key, const QString &text, int)
{
    Q_ASSERT_X(key == 0 || key == 1, "ZSoftKey", "soft keys are 0 (left) and 1 (right)");
    if (key < 0 || key > 1)
        return;
    m_keys[key].text = text;
    update();
}

QString ZSoftKey::text(int key) const
{
    return key >= 0 && key <= 1 ? m_keys[key].text : QString();
}

// An open menu under either key relabels both keys. Otherwise the "hide" text replaces the left
// label, but only while that key has a menu. The flags, not the strings, tell whether a text was
// set, so a text set to empty shows a blank label instead of the default.
QString ZSoftKey::shownText(int key) const
{
    if (key < 0 || key > 1)
        return QString();
    if (openMenu()) {
        if (key == 0)
            return m_showTextSet ? m_menuShowLeft
                                 : QCoreApplication::translate("ZSoftKey", "TXT_RID_SOFTKEY_SELECT", "Select");
        return m_showTextSet ? m_menuShowRight
                             : QCoreApplication::translate("ZSoftKey", "TXT_RID_OPTION_CANCEL", "Cancel");
    }
    if (key == 0 && m_hideTextSet && m_keys[0].menu)
        return m_menuHideLeft;
    return m_keys[key].text;
}

void ZSoftKey::setClickedSlot(int key, QObject *receiver, const char *member)
{
    Q_ASSERT_X(key == 0 || key == 1, "ZSoftKey", "soft keys are 0 (left) and 1 (right)");
    if (key < 0 || key > 1)
        return;
    m_keys[key].receiver = receiver;
    m_keys[key].member = receiver ? memberSignature(member) : QByteArray();
    // A key has a member or an action, not both. press() looks at the action first, so an old one
    // left here would win over the new slot.
    m_keys[key].action = nullptr;
}

void ZSoftKey::setClickedAction(int key, QObject *receiver, std::function<void()> action)
{
    Q_ASSERT_X(key == 0 || key == 1, "ZSoftKey", "soft keys are 0 (left) and 1 (right)");
    if (key < 0 || key > 1)
        return;
    m_keys[key].receiver = receiver;
    m_keys[key].member.clear();
    m_keys[key].action = receiver ? std::move(action) : nullptr;
}

bool ZSoftKey::hasClickedSlot(int key) const
{
    return key >= 0 && key <= 1 && m_keys[key].receiver && (!m_keys[key].member.isEmpty() || m_keys[key].action);
}

void ZSoftKey::setOptMenu(int key, ZOptionsMenu *menu)
{
    Q_ASSERT_X(key == 0 || key == 1, "ZSoftKey", "soft keys are 0 (left) and 1 (right)");
    if (key < 0 || key > 1)
        return;
    Key &k = m_keys[key];
    if (k.menu == menu)
        return;
    // Disconnecting comes before closing, so the old menu's closed() no longer reaches the bar;
    // the update() at the end repaints for it.
    if (k.menu) {
        disconnect(k.menu, nullptr, this, nullptr);
        if (k.menu->isOpen())
            k.menu->closeMenu();
    }
    k.menu = menu;
    if (menu) {
        connect(menu, &ZOptionsMenu::opened, this, qOverload<>(&QWidget::update));
        connect(menu, &ZOptionsMenu::closed, this, qOverload<>(&QWidget::update));
    }
    update();
}

ZOptionsMenu *ZSoftKey::optMenu(int key) const
{
    return key >= 0 && key <= 1 ? m_keys[key].menu.data() : nullptr;
}

// Follows the chain of open submenus to the deepest one, which is the level the user is working
// in. If both keys had an open menu, the left key's would be returned.
ZOptionsMenu *ZSoftKey::openMenu() const
{
    for (const Key &k : m_keys) {
        if (k.menu && k.menu->isOpen()) {
            ZOptionsMenu *menu = k.menu;
            while (ZOptionsMenu *sub = menu->openSubmenu())
                menu = sub;
            return menu;
        }
    }
    return nullptr;
}

void ZSoftKey::setTextForOptMenuHide(const QString &left)
{
    m_menuHideLeft = left;
    m_hideTextSet = true;
    update();
}

void ZSoftKey::setTextForOptMenuShow(const QString &left, const QString &right)
{
    m_menuShowLeft = left;
    m_menuShowRight = right;
    m_showTextSet = true;
    update();
}

bool ZSoftKey::press(int key)
{
    Q_ASSERT_X(key == 0 || key == 1, "ZSoftKey", "soft keys are 0 (left) and 1 (right)");
    if (key < 0 || key > 1)
        return false;
    Key &k = m_keys[key];
    // The menu wins when a key has both a menu and a slot: the slot is not called.
    if (k.menu) {
        emit clicked(key);
        k.menu->openMenu();
        update();
        return true;
    }
    if (hasClickedSlot(key)) {
        emit clicked(key);
        // Copy first: the slot may change this key.
        const QPointer<QObject> receiver = k.receiver;
        const QByteArray member = k.member;
        const std::function<void()> action = k.action;
        // An action holds its receiver as a plain pointer, so it may run only while the QPointer
        // shows that the receiver still exists.
        if (action) {
            if (receiver)
                action();
        } else {
            invokeMember(receiver, member);
        }
        return true;
    }
    return false;
}

QSize ZSoftKey::sizeHint() const
{
    return QSize(Look::ScreenWidth, Look::SoftKeyBarHeight);
}

void ZSoftKey::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Look::paintBar(&p, rect(), Look::softKeyTop(), Look::softKeyBottom());
    p.setFont(font());
    p.setPen(Look::softKeyText());
    // Leaves 6 pixels at each edge and 4 between the labels. At a width of 240, half is 120: the
    // left label covers x 6 to 117 and the right one 122 to 233.
    const int half = width() / 2;
    const QRect left(6, 0, half - 8, height());
    const QRect right(half + 2, 0, width() - half - 8, height());
    Look::drawTextLine(&p, left, Qt::AlignVCenter | Qt::AlignLeft, shownText(0));
    Look::drawTextLine(&p, right, Qt::AlignVCenter | Qt::AlignRight, shownText(1));
}

void ZSoftKey::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the bar is ignored, so sliding off it before letting go cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    emit tapped(event->position().x() < width() / 2 ? 0 : 1);
}
