/*
 * Holds a list of entries and shows them as a child widget floating over the window. openMenu()
 * sizes and places the menu and takes the focus. Keys then arrive in keyPressEvent(), go to the
 * deepest open submenu and end in moveCurrent(), activate() or closeMenu(). A submenu is a
 * ZOptionsMenu of its own, tied to its opener by m_parentMenu, which activate() must set before it
 * calls openMenu(). The root menu of such a chain remembers the previous focus and filters the
 * application's mouse presses until it closes.
 */
#include "zoptionsmenu.h"

#include "handsetlook.h"
#include "membercall.h"
#include "zglobal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace Handset;

namespace {
const int Border = 1;
const int Padding = 2;
}

ZOptionsMenu::ZOptionsMenu(const QRect &rect, QWidget *parent, const char *name, int, int)
    : QWidget(parent)
    , m_area(rect)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFocusPolicy(Qt::StrongFocus);
    setFont(Look::textFont());
    // A child that was not hidden explicitly would appear together with its parent window.
    hide();
}

ZOptionsMenu::~ZOptionsMenu() = default;

int ZOptionsMenu::insertEntry(const Entry &entry, int index)
{
    Entry e = entry;
    // A negative id asks for the next free one. m_nextId stays above the ids inserted so far:
    // after 0 and 1, an entry given id 7 moves it to 8.
    if (e.id < 0)
        e.id = m_nextId;
    m_nextId = qMax(m_nextId, e.id + 1);
    if (index < 0 || index >= m_entries.size())
        m_entries.append(e);
    else
        m_entries.insert(index, e);
    // An open menu is laid out again for its new row. openMenu() sees that it was open, so the
    // current entry and the remembered focus stay and opened() is not emitted again.
    if (m_open)
        openMenu();
    return e.id;
}

ZOptionsMenu::Entry ZOptionsMenu::plainEntry(const QString &text, bool enabled, bool checkable, bool checked,
                                             bool separator, int id)
{
    Entry e;
    e.text = text;
    e.enabled = enabled;
    e.checkable = checkable;
    e.checked = checked;
    e.separator = separator;
    e.id = id;
    return e;
}

int ZOptionsMenu::insertItem(const QString &text, const QPixmap *, QObject *receiver, const char *member,
                             bool enabled, bool checkable, bool checked, int id, int index, bool separator)
{
    Entry e = plainEntry(text, enabled, checkable, checked, separator, id);
    // The receiver is held by a QPointer: once it is deleted, the entry still closes the menu but
    // calls nothing.
    e.receiver = receiver;
    e.member = memberSignature(member);
    return insertEntry(e, index);
}

int ZOptionsMenu::insertItem(const QString &text, ZOptionsMenu *submenu, const QPixmap *, bool enabled, int id,
                             int index, bool checkable, bool checked, bool separator)
{
    // Refused when it opens: a menu would open over itself.
    Q_ASSERT_X(submenu != this, "ZOptionsMenu::insertItem", "a menu as its own submenu");
    Entry e = plainEntry(text, enabled, checkable, checked, separator, id);
    e.submenu = submenu;
    return insertEntry(e, index);
}

// The menu closes before the entries go, because closeMenu() finds an open submenu by looking
// through them. The submenu objects themselves are not deleted here, and ids start again at 0.
void ZOptionsMenu::clear()
{
    if (m_open)
        closeMenu();
    m_entries.clear();
    m_current = 0;
    m_nextId = 0;
}

int ZOptionsMenu::count() const
{
    return m_entries.size();
}

QString ZOptionsMenu::text(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).text : QString();
}

ZOptionsMenu *ZOptionsMenu::submenu(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).submenu.data() : nullptr;
}

QByteArray ZOptionsMenu::member(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).member : QByteArray();
}

bool ZOptionsMenu::isOpen() const
{
    return m_open;
}

// An index out of range stops a debug build and is ignored otherwise. Disabled entries are
// accepted here, unlike in moveCurrent().
void ZOptionsMenu::setCurrentIndex(int index)
{
    Q_ASSERT_X(index >= 0 && index < m_entries.size(), "ZOptionsMenu::setCurrentIndex", "entry index out of range");
    if (index < 0 || index >= m_entries.size())
        return;
    m_current = index;
    update();
}

ZOptionsMenu *ZOptionsMenu::openSubmenu() const
{
    for (const Entry &e : m_entries) {
        // The back link is checked too, since one menu object can be the submenu of entries in
        // several menus; it counts as open just under the one that opened it.
        if (e.submenu && e.submenu->m_open && e.submenu->m_parentMenu == this)
            return e.submenu;
    }
    return nullptr;
}

// Falls back to 0 when no entry is enabled; activate() then refuses that entry.
int ZOptionsMenu::firstEnabled() const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).enabled)
            return i;
    }
    return 0;
}

// The width is that of the widest entry, at least 110. A checkable entry with 100 pixels of text
// needs 100 + 6 + 16 + 18 = 140, where 6 is border and padding on both sides.
QSize ZOptionsMenu::sizeHint() const
{
    const QFontMetrics fm(font());
    int width = 110;
    for (const Entry &e : m_entries) {
        int w = fm.horizontalAdvance(e.text) + 2 * (Border + Padding) + 16;
        if (e.submenu)
            w += fm.horizontalAdvance(QStringLiteral(" >")) + 8;
        if (e.checkable)
            w += 18;
        width = qMax(width, w);
    }
    return QSize(width, int(m_entries.size()) * Look::MenuRowHeight + 2 * (Border + Padding));
}

// Painting, hit testing and submenu placement all take their rows from here, so they agree. Rows
// touch each other: entry 2 starts two row heights below the 3 pixels of border and padding.
QRect ZOptionsMenu::entryRect(int index) const
{
    return QRect(Border + Padding, Border + Padding + index * Look::MenuRowHeight,
                 width() - 2 * (Border + Padding), Look::MenuRowHeight);
}

int ZOptionsMenu::entryAt(const QPoint &pos) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (entryRect(i).contains(pos))
            return i;
    }
    return -1;
}

void ZOptionsMenu::openMenu()
{
    QWidget *win = parentWidget() ? parentWidget()->window() : nullptr;
    if (!win || m_entries.isEmpty())
        return;
    // The menu floats over its window, whatever child it was given as parent.
    if (parentWidget() != win)
        setParent(win);
    // The menu has to fit between the title bar and the soft-key bar, so its height is capped to
    // that space. A root menu stands on the bar at the left edge: with barTop 300 and a height of
    // 80 its top is at 220.
    const int barTop = win->height() - ZGlobal::softKeyBarHeight();
    const int top = ZGlobal::titleBarHeight();
    QSize size = sizeHint();
    size.setWidth(qMin(size.width(), win->width() - 8));
    size.setHeight(qMin(size.height(), barTop - top));
    QPoint pos(0, barTop - size.height());
    if (m_parentMenu && m_parentMenu->m_open) {
        // A submenu opens beside its entry, shifted right, kept above the soft-key bar.
        const QRect entry = m_parentMenu->entryRect(m_parentMenu->m_current);
        pos = m_parentMenu->geometry().topLeft() + QPoint(m_parentMenu->width() / 2, entry.top());
        pos.setX(qMin(pos.x(), win->width() - size.width()));
        // With barTop 300 and a height of 100, an entry at y 250 gives 200. The limit at the title
        // bar comes last and cannot push the menu below the bar again, as the height was capped
        // above.
        pos.setY(qMin(pos.y(), barTop - size.height()));
        pos.setY(qMax(pos.y(), top));
    }
    setGeometry(QRect(pos, size));
    const bool wasOpen = m_open;
    if (!wasOpen) {
        m_current = firstEnabled();
        if (!m_parentMenu) {
            // Must be read before setFocus() below, or the menu would remember itself.
            m_previousFocus = win->focusWidget();
            // Watches the window's taps while open, to close on one beside it.
            qApp->installEventFilter(this);
        }
    }
    m_open = true;
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
    update();
    if (!wasOpen)
        emit opened();
}

void ZOptionsMenu::closeMenu()
{
    // Submenus close first, from the deepest up, while this menu still counts as open; each hands
    // the focus to its parent on the way.
    if (ZOptionsMenu *sub = openSubmenu())
        sub->closeMenu();
    if (!m_open)
        return;
    m_open = false;
    hide();
    // Kept in a local because the link is cut before the parent is used. A submenu returns the
    // focus to its open parent; a root menu takes down its event filter and restores the window's
    // focus.
    ZOptionsMenu *parent = m_parentMenu;
    m_parentMenu = nullptr;
    if (parent && parent->m_open) {
        parent->setFocus(Qt::PopupFocusReason);
        parent->update();
    } else {
        qApp->removeEventFilter(this);
        // The focus goes back to where it was; a closed menu keeps none.
        if (m_previousFocus && m_previousFocus != this)
            m_previousFocus->setFocus(Qt::PopupFocusReason);
        else
            clearFocus();
        m_previousFocus = nullptr;
    }
    emit closed();
}

void ZOptionsMenu::activate(int index)
{
    Q_ASSERT_X(index >= 0 && index < m_entries.size(), "ZOptionsMenu::activate", "entry index out of range");
    if (index < 0 || index >= m_entries.size() || !m_entries.at(index).enabled)
        return;
    // A copy, since a slot run by closed() or by the entry may clear or rebuild m_entries.
    const Entry entry = m_entries.at(index);
    m_current = index;
    if (entry.submenu) {
        // An empty submenu has nothing to show, so this menu stays open as it is.
        if (entry.submenu == this || entry.submenu->count() == 0)
            return;
        // Closes a sibling's submenu first, so that one submenu at most is open under this menu.
        if (ZOptionsMenu *open = openSubmenu(); open && open != entry.submenu)
            open->closeMenu();
        entry.submenu->m_parentMenu = this;
        entry.submenu->openMenu();
        update();
        return;
    }
    // The whole menu goes before the slot runs: the slot may open a dialog or
    // rebuild this very menu, and the caller sees its effect when we return.
    ZOptionsMenu *root = this;
    // Closing the root closes the levels below it as well. Afterwards just the local copy of the
    // entry is used, not this menu.
    while (root->m_parentMenu)
        root = root->m_parentMenu;
    root->closeMenu();
    if (entry.receiver)
        invokeMember(entry.receiver, entry.member);
}

void ZOptionsMenu::moveCurrent(int step)
{
    const int n = m_entries.size();
    if (n == 0)
        return;
    int i = m_current;
    for (int tried = 0; tried < n; ++tried) {
        // Adding n keeps the remainder from going negative: with 4 entries, up from 0 gives (0 - 1
        // + 4) % 4 = 3. Disabled entries are stepped over, and after n tries without an enabled
        // one nothing changes.
        i = (i + step + n) % n;
        if (m_entries.at(i).enabled) {
            m_current = i;
            update();
            return;
        }
    }
}

void ZOptionsMenu::handleIntent(KeyIntent intent)
{
    switch (intent) {
    case KeyIntent::Up:
        moveCurrent(-1);
        return;
    case KeyIntent::Down:
        moveCurrent(1);
        return;
    case KeyIntent::Select:
    case KeyIntent::LeftSoftKey:
        activate(m_current);
        return;
    case KeyIntent::RightSoftKey:
        closeMenu();
        return;
    default:
        // An open menu is modal over its window: other keys do nothing.
        return;
    }
}

void ZOptionsMenu::keyPressEvent(QKeyEvent *event)
{
    // Every key is the open menu's, the soft keys too: it holds the focus.
    event->accept();
    // The focus can be on an outer menu while a submenu is open, for example after insertEntry()
    // laid the outer one out again. The key still belongs to the deepest open level.
    ZOptionsMenu *open = this;
    while (ZOptionsMenu *sub = open->openSubmenu())
        open = sub;
    if (open->m_open)
        open->handleIntent(keyIntent(event));
}

bool ZOptionsMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees the events of every object, so the widget check
    // must come before the cast below.
    if (event->type() != QEvent::MouseButtonPress || !m_open || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Presses in other windows pass through, and so do those on a menu, which acts on the release
    // in mouseReleaseEvent().
    if (widget->window() != window() || qobject_cast<ZOptionsMenu *>(widget))
        return false;
    // A tap on the soft-key bar is a soft key, which comes to the menu as it
    // holds the focus; a tap anywhere else closes it and does nothing more.
    const QPoint pos = widget->mapTo(window(), static_cast<QMouseEvent *>(event)->position().toPoint());
    if (pos.y() >= window()->height() - ZGlobal::softKeyBarHeight())
        return false;
    closeMenu();
    // Swallows the press, so the widget under it does not react.
    return true;
}

void ZOptionsMenu::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = entryAt(event->position().toPoint());
    if (index < 0 || event->button() != Qt::LeftButton)
        return;
    // An open submenu closes first, so a tap on its own entry opens it afresh on its first enabled
    // entry.
    if (ZOptionsMenu *open = openSubmenu())
        open->closeMenu();
    activate(index);
}

void ZOptionsMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Look::listBackground());
    p.setPen(Look::menuBorder());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(font());
    const QFontMetrics fm(font());
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        const QRect r = entryRect(i);
        // The line belongs to the top edge of its entry, so the first entry draws none. The
        // highlight is filled afterwards and covers it on the current row.
        if (e.separator && i > 0) {
            p.setPen(Look::separator());
            p.drawLine(r.left() + 2, r.top(), r.right() - 2, r.top());
        }
        if (i == m_current)
            p.fillRect(r, Look::highlight());
        // With a row starting at 3, the check box is at 8 and the text moves from 8 to 24. The
        // submenu arrow takes its room from the right in the same way, so the text does not run
        // under it.
        int x = r.left() + 5;
        if (e.checkable) {
            Look::paintCheckBox(&p, QRect(x, r.top() + (r.height() - 11) / 2, 11, 11), e.checked, e.enabled);
            x += 16;
        }
        int right = r.right() - 5;
        p.setPen(e.enabled ? Look::listText() : Look::disabledText());
        if (e.submenu) {
            const QString arrow = QStringLiteral(">");
            p.drawText(QRect(r.left(), r.top(), r.width() - 6, r.height()), Qt::AlignVCenter | Qt::AlignRight, arrow);
            right -= fm.horizontalAdvance(arrow) + 6;
        }
        const QRect textRect(x, r.top(), right - x, r.height());
        Look::drawTextLine(&p, textRect, Qt::AlignVCenter | Qt::AlignLeft, e.text);
    }
}
