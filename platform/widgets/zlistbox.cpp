#include "zlistbox.h"

#include "handsetlook.h"
#include "zlistboxitem.h"
#include "zsettingitem.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

using namespace Handset;

namespace {
const int DefaultRowHeight = Look::RowHeight;
}

ZListBox::ZListBox(const QString &itemType, QWidget *parent, int, int)
    : QAbstractScrollArea(parent)
{
    // returnPressed(ZSettingItem *) can then be queued and spied on.
    qRegisterMetaType<ZSettingItem *>("ZSettingItem*");
    setObjectName(QStringLiteral("ZListBox"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: #e6e6e6; margin: 0; }"
        "QScrollBar::handle:vertical { background: #8a8a8a; min-height: 16px; border-radius: 3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    viewport()->setAutoFillBackground(false);
    setFont(Look::textFont());
    setItemType(itemType);
}

ZListBox::~ZListBox()
{
    clear();
}

void ZListBox::setItemType(const QString &itemType)
{
    m_itemType = itemType;
    m_layout.clear();
    // "%C%I%M" -> "CIM": the letter after each '%' names one sub-item.
    for (int i = 0; i + 1 < itemType.size(); ++i) {
        if (itemType.at(i) == QLatin1Char('%')) {
            m_layout.append(itemType.at(i + 1).toLatin1());
            ++i;
        }
    }
    if (m_layout.isEmpty())
        m_layout = "IM";
    viewport()->update();
}

bool ZListBox::hasCheckBoxes() const
{
    return m_itemType.startsWith(QLatin1String("%C"));
}

void ZListBox::insertItem(ZListBoxItem *item, int index, bool autoUpdate)
{
    if (!item)
        return;
    if (item->m_listBox && item->m_row >= 0) {
        if (item->m_listBox == this)
            return;
        item->m_listBox->takeRow(item);
    }
    item->m_listBox = this;
    const int rows = count();
    if (index < 0 || index >= rows) {
        item->m_row = rows;
        m_items.push_back(item);
    } else {
        m_items.insert(m_items.begin() + index, item);
        for (int i = index; i < count(); ++i)
            m_items[i]->m_row = i;
        if (m_current >= index)
            ++m_current;
    }
    const int h = item->height();
    if (h > m_rowHeight) {
        m_rowHeight = h;
        viewport()->update();
    }
    if (!autoUpdate)
        return;
    scheduleScrollBarUpdate();
    // Appending never moves the scroll position; the bar itself is brought up to date later.
    const int top = verticalScrollBar()->value();
    if (item->m_row >= top && item->m_row <= top + visibleRows())
        viewport()->update();
}

void ZListBox::clear()
{
    std::vector<ZListBoxItem *> items;
    items.swap(m_items);
    for (ZListBoxItem *item : items) {
        item->m_listBox = nullptr;
        item->m_row = -1;
        delete item;
    }
    m_checkedCache.clear();
    m_current = -1;
    m_pressedRow = -1;
    m_rowHeight = DefaultRowHeight;
    updateScrollBar();
    viewport()->update();
}

ZListBoxItem *ZListBox::item(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_items[size_t(index)];
}

int ZListBox::index(const ZListBoxItem *item) const
{
    if (!item || item->m_listBox != this || item->m_row < 0 || item->m_row >= count()
        || m_items[size_t(item->m_row)] != item)
        return -1;
    return item->m_row;
}

void ZListBox::setCurrentItem(int index)
{
    if (index < -1 || index >= count())
        return;
    if (index == m_current)
        return;
    const int old = m_current;
    m_current = index;
    updateRow(old);
    updateRow(index);
    if (index >= 0) {
        ensureVisible(index);
        emit highlighted(index);
    }
}

void ZListBox::checkItem(int index, bool checked)
{
    ZListBoxItem *row = item(index);
    if (!row || row->m_checked == checked)
        return;
    row->m_checked = checked;
    if (hasCheckBoxes())
        updateRow(index);
}

bool ZListBox::isChecked(int index) const
{
    const ZListBoxItem *row = item(index);
    return row && row->m_checked;
}

QList<ZListBoxItem *> *ZListBox::itemsChecked()
{
    m_checkedCache.clear();
    for (ZListBoxItem *row : m_items) {
        if (row->m_checked)
            m_checkedCache.append(row);
    }
    return &m_checkedCache;
}

void ZListBox::activateItem(int index)
{
    ZListBoxItem *row = item(index);
    if (!row || !row->isActivatable())
        return;
    setCurrentItem(index);
    if (hasCheckBoxes())
        checkItem(index, !row->m_checked);
    emit selected(index);
    // A slot may have cleared the list; hand on the row only while it is still there.
    if (item(index) != row)
        return;
    emit returnPressed(index);
    if (item(index) != row)
        return;
    if (auto *setting = dynamic_cast<ZSettingItem *>(row))
        emit returnPressed(setting);
}

int ZListBox::rowHeight() const
{
    return m_rowHeight;
}

int ZListBox::topItem() const
{
    syncScrollBar();
    return verticalScrollBar()->value();
}

int ZListBox::visibleRows() const
{
    return qMax(1, viewport()->height() / qMax(1, m_rowHeight));
}

void ZListBox::ensureVisible(int index)
{
    if (index < 0 || index >= count())
        return;
    syncScrollBar();
    QScrollBar *bar = verticalScrollBar();
    const int top = bar->value();
    const int rows = visibleRows();
    if (index < top)
        bar->setValue(index);
    else if (index >= top + rows)
        bar->setValue(index - rows + 1);
}

void ZListBox::updateScrollBar()
{
    m_scrollBarPending = false;
    QScrollBar *bar = verticalScrollBar();
    const int rows = visibleRows();
    bar->setSingleStep(1);
    bar->setPageStep(rows);
    bar->setRange(0, qMax(0, count() - rows));
}

void ZListBox::syncScrollBar() const
{
    if (m_scrollBarPending)
        const_cast<ZListBox *>(this)->updateScrollBar();
}

// Appending 100,000 rows must not touch the scroll bar 100,000 times: the
// range is brought up to date once, when the event loop next runs (or sooner
// when someone asks for the scroll position).
void ZListBox::scheduleScrollBarUpdate()
{
    if (m_scrollBarPending)
        return;
    m_scrollBarPending = true;
    QMetaObject::invokeMethod(this, [this] { syncScrollBar(); }, Qt::QueuedConnection);
}

void ZListBox::updateRow(int index)
{
    if (index < 0 || index >= count())
        return;
    const int top = topItem();
    if (index < top || index > top + visibleRows())
        return;
    viewport()->update(QRect(0, (index - top) * m_rowHeight, viewport()->width(), m_rowHeight));
}

int ZListBox::moveCurrent(int from, int step) const
{
    const int n = count();
    if (n == 0)
        return -1;
    int i = from;
    if (from < 0)
        i = step > 0 ? -1 : n;
    for (int tried = 0; tried < n; ++tried) {
        i += step;
        if (i >= n)
            i = 0;
        else if (i < 0)
            i = n - 1;
        if (m_items[size_t(i)]->isActivatable())
            return i;
    }
    return from;
}

int ZListBox::rowAt(const QPoint &pos) const
{
    if (pos.y() < 0)
        return -1;
    const int row = topItem() + pos.y() / qMax(1, m_rowHeight);
    return row < count() ? row : -1;
}

void ZListBox::takeRow(ZListBoxItem *row)
{
    const int i = index(row);
    if (i < 0)
        return;
    m_items.erase(m_items.begin() + i);
    for (int j = i; j < count(); ++j)
        m_items[size_t(j)]->m_row = j;
    row->m_listBox = nullptr;
    row->m_row = -1;
    m_checkedCache.removeAll(row);
    if (m_current == i)
        m_current = -1;
    else if (m_current > i)
        --m_current;
    if (m_pressedRow == i)
        m_pressedRow = -1;
    scheduleScrollBarUpdate();
    viewport()->update();
}

void ZListBox::paintEvent(QPaintEvent *event)
{
    syncScrollBar();
    QPainter p(viewport());
    p.fillRect(event->rect(), Look::listBackground());
    p.setFont(font());
    const int first = topItem();
    const int width = viewport()->width();
    const int bottom = event->rect().bottom();
    for (int i = first, y = 0; i < count() && y <= bottom; ++i, y += m_rowHeight) {
        const QRect row(0, y, width, m_rowHeight);
        if (!row.intersects(event->rect()))
            continue;
        m_items[size_t(i)]->paint(&p, row, i == m_current);
    }
}

void ZListBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int next = moveCurrent(m_current, event->key() == Qt::Key_Down ? 1 : -1);
        if (next >= 0)
            setCurrentItem(next);
        event->accept();
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (count() == 0) {
            event->accept();
            return;
        }
        const int rows = visibleRows();
        int target = m_current < 0 ? 0 : m_current + (event->key() == Qt::Key_PageDown ? rows : -rows);
        target = qBound(0, target, count() - 1);
        const int step = event->key() == Qt::Key_PageDown ? 1 : -1;
        if (!m_items[size_t(target)]->isActivatable())
            target = moveCurrent(target, step);
        if (target >= 0)
            setCurrentItem(target);
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        if (m_current >= 0)
            activateItem(m_current);
        event->accept();
        return;
    default:
        // Soft keys and anything else go on to the window.
        event->ignore();
    }
}

void ZListBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pressedRow = rowAt(event->position().toPoint());
    event->accept();
}

void ZListBox::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    if (event->button() != Qt::LeftButton || row < 0 || row != pressed)
        return;
    if (m_items[size_t(row)]->isActivatable())
        activateItem(row);
}

void ZListBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    if (m_current >= 0)
        ensureVisible(m_current);
}

void ZListBox::scrollContentsBy(int, int)
{
    viewport()->update();
}
