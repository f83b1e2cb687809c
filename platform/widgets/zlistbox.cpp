/*
 * Shows a scrolling list that stays cheap with very many rows. A row is a small record in m_rows
 * that either points into a shared text (a bulk row from appendRows()) or names a ZListBoxItem in
 * m_objects; item() turns the first kind into the second on demand. The select key and mouse
 * clicks end in activateItem(), which moves the current row, toggles its check mark and emits the
 * signals. The scroll bar counts rows, not pixels, and its range is updated late, so the position
 * is read through topItem(). Text layouts are cached by row index and dropped when indexes shift.
 */
#include "zlistbox.h"

#include "handsetkeys.h"
#include "handsetlook.h"
#include "zlistboxitem.h"
#include "zsettingitem.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

using namespace Handset;

namespace {
// The height clear() goes back to, and the least that appendRows() leaves.
const int DefaultRowHeight = Look::RowHeight;
// What a bulk row's record can hold; beyond it a row becomes an object.
const quint32 MaxBulkLength = 0xffff;
// A row stores its chunk and icon numbers in 16 bits. With at most 65535 entries the highest index
// is 65534, which fits.
const int MaxTableSize = 0xffff;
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
    viewport()->setAutoFillBackground(false);
    // Every paint fills what it paints: scrolling can then move the drawn rows
    // in the backing store instead of painting the whole list again.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(Look::textFont());
    // Entry 0 is the null pixmap, so icon number 0 means "no icon". The search in appendRows()
    // starts at 1, and clear() keeps this entry.
    m_icons.append(QPixmap());
    setItemType(itemType);
}

ZListBox::~ZListBox()
{
    // The list owns its row objects. They are deleted here, while the scroll bar and viewport that
    // clear() uses still exist.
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
    // A type without a '%' pair, such as an empty one, gets the layout of "%I%M".
    if (m_layout.isEmpty())
        m_layout = "IM";
    // The text column may have changed its width.
    dropTextLayouts();
    viewport()->update();
}

bool ZListBox::hasCheckBoxes() const
{
    // Only a leading "%C" counts: "%C%I%M" has check boxes, "%I%C%M" has none.
    return m_itemType.startsWith(QLatin1String("%C"));
}

// Adds an object row, which the list then owns until takeItem(). An index below 0, or at or past
// count(), appends. With autoUpdate false the scroll bar is left to the caller, as appendRows()
// does to update it once for its whole batch.
void ZListBox::insertItem(ZListBoxItem *item, int index, bool autoUpdate)
{
    Q_ASSERT_X(item && this->index(item) < 0, "ZListBox::insertItem", "no row, or a row already in this list");
    if (!item || this->index(item) >= 0)
        return;
    // An item may name a list that does not hold it yet, so it is taken out only if it has an
    // index there.
    if (ZListBox *other = item->listBox()) {
        if (other->index(item) >= 0)
            other->takeItem(item);
    }
    Row row;
    row.flags = Object;
    // For an object row the offset is its slot in m_objects. Slots don't move when rows do, so
    // only m_objectRows needs renumbering.
    row.offset = quint32(m_objects.size());
    m_objects.push_back(item);
    const int rows = count();
    int at = rows;
    if (index < 0 || index >= rows) {
        m_rows.push_back(row);
    } else {
        at = index;
        m_rows.insert(m_rows.begin() + index, row);
        // Rows behind the new one moved down by one. Inserting at 2 with row 4 current makes row 5
        // current, which is the same row as before.
        renumberObjects(index + 1);
        if (m_current >= index)
            ++m_current;
        // m_shape counts changes that make known indexes wrong. Appending leaves them right and so
        // does not count.
        ++m_shape;
        dropTextLayouts();
    }
    m_objectRows.insert(item, at);
    item->attachTo(this);
    const int h = item->height();
    // All rows share one height, so one tall item raises it for the whole list.
    if (h > m_rowHeight) {
        m_rowHeight = h;
        viewport()->update();
    }
    if (!autoUpdate)
        return;
    scheduleScrollBarUpdate();
    // Appending never moves the scroll position; the bar itself is brought up to date later.
    const int top = verticalScrollBar()->value();
    // The upper bound takes in a last row that is only partly seen: with 20-pixel rows in a
    // 95-pixel viewport visibleRows() is 4, yet row top + 4 still shows 15 pixels.
    if (at >= top && at <= top + visibleRows())
        viewport()->update();
}

// Appends one row for each span of the text without copying characters: the list keeps the string
// in m_chunks and a row stores offset and length. The icon goes in the sub-item before the text,
// so with "%I%M" and subItem 1 it lands in the icon column.
void ZListBox::appendRows(const QString &text, const std::vector<ZTextSpan> &spans, int subItem,
                          const QPixmap &icon)
{
    if (spans.empty() || subItem < 0)
        return;
    int chunk = -1;
    // The same string data is recognised by its address and size, not by comparing characters.
    // Repeated calls with one shared string then use a single chunk.
    for (int i = 0; i < m_chunks.size(); ++i) {
        if (m_chunks.at(i).constData() == text.constData() && m_chunks.at(i).size() == text.size()) {
            chunk = i;
            break;
        }
    }
    if (chunk < 0 && m_chunks.size() < MaxTableSize) {
        chunk = int(m_chunks.size());
        m_chunks.append(text);
    }
    int iconIndex = 0;
    if (!icon.isNull()) {
        // -1 stands for "no entry yet"; if it remains because the table is full, the rows become
        // objects.
        iconIndex = -1;
        for (int i = 1; i < m_icons.size(); ++i) {
            if (m_icons.at(i).cacheKey() == icon.cacheKey())
                iconIndex = i;
        }
        if (iconIndex < 0 && m_icons.size() < MaxTableSize) {
            iconIndex = int(m_icons.size());
            m_icons.append(icon);
        }
    }
    const int first = count();
    m_rows.reserve(m_rows.size() + spans.size());
    for (const ZTextSpan &span : spans) {
        // A span must end within the text: offset 10 and length 5 fit a text of 15 characters, but
        // not one of 14.
        const bool fits = span.length <= MaxBulkLength && qsizetype(span.offset) + span.length <= text.size();
        if (chunk < 0 || iconIndex < 0 || subItem > 0xff || subItem == 0 || !fits) {
            // Odd rows go the long way, as objects.
            auto *row = new ZListBoxItem(nullptr, QString());
            row->appendSubItem(subItem, text.mid(span.offset, span.length));
            if (subItem > 0)
                row->setPixmap(subItem - 1, icon);
            // No scroll bar update for each row; it follows once after the loop.
            insertItem(row, -1, false);
            continue;
        }
        Row row;
        row.offset = span.offset;
        row.length = quint16(span.length);
        row.chunk = quint16(chunk);
        row.icon = quint16(iconIndex);
        row.sub = quint8(subItem);
        m_rows.push_back(row);
    }
    if (DefaultRowHeight > m_rowHeight)
        m_rowHeight = DefaultRowHeight;
    scheduleScrollBarUpdate();
    const int top = verticalScrollBar()->value();
    if (first <= top + visibleRows())
        viewport()->update();
}

// Takes the row out and leaves the item to the caller, who then owns it. An item that is not in
// this list is ignored.
void ZListBox::takeItem(ZListBoxItem *item)
{
    const int i = index(item);
    if (i < 0)
        return;
    m_checkedCache.removeAll(item);
    // The slot is emptied, not erased, since erasing it would shift the slots that other rows
    // refer to. It must happen before removeRow(), which drops the record that knows the slot.
    m_objects[m_rows[size_t(i)].offset] = nullptr;
    m_objectRows.remove(item);
    removeRow(i);
    item->attachTo(nullptr);
}

void ZListBox::removeRow(int i)
{
    // Read before the record goes, to keep m_checkedCount equal to the number of rows flagged as
    // checked.
    if (m_rows[size_t(i)].flags & Checked)
        --m_checkedCount;
    m_rows.erase(m_rows.begin() + i);
    renumberObjects(i);
    // Removing the current row leaves no current row. Removing one above it moves the index along:
    // current 5 becomes 4 when row 2 goes.
    if (m_current == i)
        m_current = -1;
    else if (m_current > i)
        --m_current;
    if (m_pressedRow == i)
        m_pressedRow = -1;
    ++m_shape;
    dropTextLayouts();
    scheduleScrollBarUpdate();
    viewport()->update();
}

// Restores the item-to-index map for the rows from this one on, after an insertion or removal
// shifted them. Bulk rows have no entry.
void ZListBox::renumberObjects(int from)
{
    for (size_t i = size_t(qMax(0, from)); i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (row.flags & Object)
            m_objectRows[m_objects[row.offset]] = int(i);
    }
}

void ZListBox::clear()
{
    std::vector<ZListBoxItem *> objects;
    // The members are emptied before any item is deleted, so that a call into the list during
    // deletion finds no rows.
    objects.swap(m_objects);
    m_objectRows.clear();
    std::vector<Row>().swap(m_rows);
    for (ZListBoxItem *item : objects) {
        if (!item)
            continue;
        item->attachTo(nullptr);
        delete item;
    }
    m_chunks.clear();
    // Keeps only the null pixmap at index 0.
    m_icons.resize(1);
    m_checkedCache.clear();
    m_checkedCount = 0;
    dropTextLayouts();
    m_current = -1;
    m_pressedRow = -1;
    m_rowHeight = DefaultRowHeight;
    // Tells an activateItem() that is still running that its index no longer holds.
    ++m_shape;
    updateScrollBar();
    viewport()->update();
}

// For bulk rows only: in an object row the offset is a slot number, not a position in the text.
QStringView ZListBox::bulkText(const Row &row) const
{
    return QStringView(m_chunks.at(row.chunk)).mid(row.offset, row.length);
}

ZListBoxItem *ZListBox::objectAt(int index) const
{
    const Row &row = m_rows[size_t(index)];
    return (row.flags & Object) ? m_objects[row.offset] : nullptr;
}

// Gives the row as an object, owned by the list. Asking for a bulk row converts it for good, so
// reading many rows is cheaper with rowText() or rowTextView().
ZListBoxItem *ZListBox::item(int index) const
{
    Q_ASSERT_X(index >= 0 && index < count(), "ZListBox::item", "row index out of range");
    if (index < 0 || index >= count())
        return nullptr;
    if (ZListBoxItem *object = objectAt(index))
        return object;
    // A bulk row asked for as an object: it becomes one for the rest of its life.
    Row &row = const_cast<ZListBox *>(this)->m_rows[size_t(index)];
    auto *object = new ZListBoxItem(nullptr, QString());
    // Text and icon are read before the offset is overwritten below with the slot number.
    object->appendSubItem(row.sub, bulkText(row).toString());
    object->setPixmap(row.sub - 1, m_icons.at(row.icon));
    row.offset = quint32(m_objects.size());
    row.length = 0;
    row.flags |= Object;
    m_objects.push_back(object);
    m_objectRows.insert(object, index);
    object->attachTo(const_cast<ZListBox *>(this));
    return object;
}

// -1 for null and for an item this list does not hold; a lookup, not a search through the rows.
int ZListBox::index(const ZListBoxItem *item) const
{
    if (!item)
        return -1;
    return m_objectRows.value(item, -1);
}

// Reads either kind of row without turning a bulk row into an object.
QString ZListBox::rowText(int index, int subItem) const
{
    Q_ASSERT_X(index >= 0 && index < count(), "ZListBox::rowText", "row index out of range");
    if (index < 0 || index >= count())
        return QString();
    if (const ZListBoxItem *object = objectAt(index))
        return object->getSubItemText(subItem, 0);
    const Row &row = m_rows[size_t(index)];
    return row.sub == subItem ? bulkText(row).toString() : QString();
}

// A null view means that this can't answer: no such row, an object row, or a different sub-item.
// Otherwise the view points into the text the list holds until clear().
QStringView ZListBox::rowTextView(int index, int subItem) const
{
    if (index < 0 || index >= count() || objectAt(index))
        return QStringView();
    const Row &row = m_rows[size_t(index)];
    if (row.sub != subItem)
        return QStringView();
    const QStringView text = bulkText(row);
    // An empty view that is not null: the row is there and has no text.
    return text.isNull() ? QStringView(u"", 0) : text;
}

void ZListBox::setCurrentItem(int index)
{
    // -1 is "no current row".
    Q_ASSERT_X(index >= -1 && index < count(), "ZListBox::setCurrentItem", "row index out of range");
    if (index < -1 || index >= count())
        return;
    if (index == m_current)
        return;
    const int old = m_current;
    m_current = index;
    // Scroll first: the move carries the drawn rows, and the two rows that
    // change are then painted where they now stand.
    if (index >= 0)
        ensureVisible(index);
    // Does nothing when there was no current row, as updateRow() ignores -1.
    updateRow(old);
    updateRow(index);
    if (index >= 0)
        emit highlighted(index);
}

void ZListBox::checkItem(int index, bool checked)
{
    Q_ASSERT_X(index >= 0 && index < count(), "ZListBox::checkItem", "row index out of range");
    if (index < 0 || index >= count())
        return;
    // The mark is kept in the row record for both kinds of row, even when no check boxes are
    // drawn.
    Row &row = m_rows[size_t(index)];
    if (bool(row.flags & Checked) == checked)
        return;
    row.flags = checked ? quint8(row.flags | Checked) : quint8(row.flags & ~Checked);
    m_checkedCount += checked ? 1 : -1;
    if (hasCheckBoxes())
        updateRow(index);
}

bool ZListBox::isChecked(int index) const
{
    return index >= 0 && index < count() && (m_rows[size_t(index)].flags & Checked);
}

// The list returned is a member that the next call fills again, so callers must not delete it or
// keep it. Checked bulk rows become objects on the way.
QList<ZListBoxItem *> *ZListBox::itemsChecked()
{
    m_checkedCache.clear();
    for (int i = 0; i < count(); ++i) {
        if (m_rows[size_t(i)].flags & Checked)
            m_checkedCache.append(item(i));
    }
    return &m_checkedCache;
}

// Bulk rows can always be activated; an object row decides for itself.
bool ZListBox::isActivatable(int index) const
{
    const ZListBoxItem *object = objectAt(index);
    return !object || object->isActivatable();
}

void ZListBox::activateItem(int index)
{
    Q_ASSERT_X(index >= 0 && index < count(), "ZListBox::activateItem", "row index out of range");
    if (index < 0 || index >= count() || !isActivatable(index))
        return;
    const quint64 shape = m_shape;
    setCurrentItem(index);
    // Toggled before the signals below, so that their slots see the new state.
    if (hasCheckBoxes())
        checkItem(index, !isChecked(index));
    emit selected(index);
    // A slot may have cleared the list; hand on the row only while it is still there.
    if (m_shape != shape)
        return;
    emit returnPressed(index);
    if (m_shape != shape)
        return;
    if (ZListBoxItem *object = objectAt(index)) {
        if (ZSettingItem *setting = object->settingItem())
            emit returnPressed(setting);
    }
}

void ZListBox::updateItem(const ZListBoxItem *item)
{
    const int i = index(item);
    if (i >= 0)
        updateRow(i);
}

int ZListBox::rowHeight() const
{
    return m_rowHeight;
}

int ZListBox::topItem() const
{
    // Brings a pending range up to date first, as the old one could hold the position back.
    syncScrollBar();
    return verticalScrollBar()->value();
}

int ZListBox::visibleRows() const
{
    // Counts whole rows and is at least 1, so that paging moves even in a viewport lower than one
    // row.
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
    // Scrolls no further than needed. With 5 rows visible from row 0, going to row 7 sets the
    // position to 3, which shows rows 3 to 7.
    if (index < top)
        bar->setValue(index);
    else if (index >= top + rows)
        bar->setValue(index - rows + 1);
}

void ZListBox::updateScrollBar()
{
    // Cleared first, so that a topItem() call while the range changes does not start the update
    // again.
    m_scrollBarPending = false;
    QScrollBar *bar = verticalScrollBar();
    const int rows = visibleRows();
    bar->setSingleStep(1);
    bar->setPageStep(rows);
    // Shown as soon as the range is not empty.
    if (count() > rows)
        styleScrollBar();
    // The highest position shows the last row at the bottom: 30 rows with 8 visible give 0 to 22,
    // and a list that fits gives 0 to 0.
    bar->setRange(0, qMax(0, count() - rows));
}

// Styled the first time it is to be shown: a style sheet is parsed, and
// gives the bar a style of its own, which a list that fits its screen, as
// at most starts, would pay for before its first paint without showing.
void ZListBox::styleScrollBar()
{
    if (m_scrollBarStyled)
        return;
    m_scrollBarStyled = true;
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: #e6e6e6; margin: 0; }"
        "QScrollBar::handle:vertical { background: #8a8a8a; min-height: 16px; border-radius: 3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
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
    // Queued with the list as context, so the call is dropped if the list is destroyed first. If
    // the position was asked for in the meantime, it finds nothing pending.
    QMetaObject::invokeMethod(this, [this] { syncScrollBar(); }, Qt::QueuedConnection);
}

void ZListBox::updateRow(int index)
{
    if (index < 0 || index >= count())
        return;
    // The cached layout goes even when the row is off the screen, or old text would show after
    // scrolling back.
    m_layouts.remove(index);
    const int top = topItem();
    if (index < top || index > top + visibleRows())
        return;
    viewport()->update(QRect(0, (index - top) * m_rowHeight, viewport()->width(), m_rowHeight));
}

// Finds the next row that can be activated, wrapping round at both ends. It looks at each row at
// most once, so it ends even when none qualifies, and then returns the start unchanged.
int ZListBox::moveCurrent(int from, int step) const
{
    const int n = count();
    if (n == 0)
        return -1;
    int i = from;
    // Without a current row the search starts just outside the list: down tries row 0 first, up
    // tries the last row.
    if (from < 0)
        i = step > 0 ? -1 : n;
    for (int tried = 0; tried < n; ++tried) {
        i += step;
        if (i >= n)
            i = 0;
        else if (i < 0)
            i = n - 1;
        if (isActivatable(i))
            return i;
    }
    return from;
}

int ZListBox::rowAt(const QPoint &pos) const
{
    if (pos.y() < 0)
        return -1;
    // With 24-pixel rows and row 3 at the top, y = 50 gives 3 + 2 = 5. The empty space below the
    // last row gives -1.
    const int row = topItem() + pos.y() / qMax(1, m_rowHeight);
    return row < count() ? row : -1;
}

void ZListBox::dropTextLayouts()
{
    m_layouts.clear();
    // No real width matches -1, so the next textLayout() starts afresh.
    m_layoutWidth = -1;
}

namespace {

// Names the glyphs of one layout show exactly as an elided static text would:
// no line breaks, tabs or other controls, and no U+009C, where eliding cuts.
bool plainName(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == 0x85 || u == 0x9c || u == 0x2028 || u == 0x2029)
            return false;
    }
    return true;
}

}

// The name of a bulk row, laid out once while the row stays on the screen: a
// Down step then shapes no text but the rows it brings in. A name that fits is
// shaped once and drawn from its glyphs; eliding would shape it twice more.
const ZListBox::RowText &ZListBox::textLayout(int index, const Row &row, int width)
{
    // Whether a name fits depends on the width, so a change makes the whole cache stale.
    if (width != m_layoutWidth) {
        m_layouts.clear();
        m_layoutWidth = width;
    }
    auto it = m_layouts.find(index);
    if (it != m_layouts.end())
        return *it;
    // Keep the cache to about the screen's rows around the top.
    const int top = topItem();
    // With 10 visible rows this is 22: once the cache holds more than 44 names, those more than 22
    // rows from the top row are dropped.
    const int keep = 2 * visibleRows() + 2;
    if (m_layouts.size() > 2 * keep) {
        for (auto drop = m_layouts.begin(); drop != m_layouts.end();) {
            if (drop.key() < top - keep || drop.key() > top + keep)
                drop = m_layouts.erase(drop);
            else
                ++drop;
        }
    }
    RowText text;
    const QStringView name = bulkText(row);
    if (plainName(name)) {
        // Laid out as a static text lays out its one line.
        QTextLayout layout(name.toString(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLeadingIncluded(true);
        // Much wider than any row, so that horizontalAdvance() gives the length of the whole name.
        line.setLineWidth(8388607);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        // Like eliding, which leaves names of under four characters whole.
        if (line.horizontalAdvance() <= width || name.size() < 4)
            text.glyphs = layout.glyphRuns();
    }
    // Reached by names that are too wide or not plain. An empty name keeps both forms empty and
    // draws nothing.
    if (text.glyphs.isEmpty() && !name.isEmpty()) {
        const QFontMetrics metrics(font());
        text.elided = QStaticText(metrics.elidedText(name.toString(), Qt::ElideRight, width));
        text.elided.setTextFormat(Qt::PlainText);
        text.elided.setPerformanceHint(QStaticText::AggressiveCaching);
        text.elided.prepare(QTransform(), font());
    }
    // The reference points into the cache and holds only until the cache next changes;
    // paintBulkRow() uses it at once.
    return *m_layouts.insert(index, text);
}

void ZListBox::paintBulkRow(QPainter *painter, const QRect &rect, int index, bool current)
{
    const Row &row = m_rows[size_t(index)];
    const bool checked = row.flags & Checked;
    // A bulk row has one text, in sub-item row.sub, and one icon in the sub-item before it. Other
    // sub-items get the null pixmap and no text.
    ZListBoxItem::paintLine(
        painter, rect, m_layout, current, checked, true,
        [&](int sub) -> const QPixmap & { return sub + 1 == row.sub ? m_icons.at(row.icon) : m_icons.at(0); },
        [&](QPainter *p, const QRect &textRect, int sub) {
            if (sub != row.sub)
                return;
            const RowText &text = textLayout(index, row, textRect.width());
            // Centres the line: a 16-pixel font in a 24-pixel row starts 4 pixels down.
            const int y = textRect.top() + (textRect.height() - p->fontMetrics().height()) / 2;
            p->setPen(Look::listText());
            if (text.glyphs.isEmpty()) {
                p->drawStaticText(textRect.left(), y, text.elided);
                return;
            }
            for (const QGlyphRun &run : text.glyphs)
                p->drawGlyphRun(QPointF(textRect.left(), y), run);
        });
}

void ZListBox::paintEvent(QPaintEvent *event)
{
    // Done before anything is drawn, since a new range can move the top row.
    syncScrollBar();
    QPainter p(viewport());
    p.fillRect(event->rect(), Look::listBackground());
    p.setFont(font());
    const int first = topItem();
    const int width = viewport()->width();
    const int bottom = event->rect().bottom();
    // Starts at the top row and stops below the area to paint, so the cost depends on the screen
    // and not on the length of the list.
    for (int i = first, y = 0; i < count() && y <= bottom; ++i, y += m_rowHeight) {
        const QRect row(0, y, width, m_rowHeight);
        if (!row.intersects(event->rect()))
            continue;
        if (ZListBoxItem *object = objectAt(i))
            object->paint(&p, row, i == m_current);
        else
            paintBulkRow(&p, row, i, i == m_current);
    }
}

void ZListBox::keyPressEvent(QKeyEvent *event)
{
    switch (const KeyIntent intent = keyIntent(event)) {
    case KeyIntent::Up:
    case KeyIntent::Down: {
        const int next = moveCurrent(m_current, intent == KeyIntent::Down ? 1 : -1);
        if (next >= 0)
            setCurrentItem(next);
        event->accept();
        return;
    }
    case KeyIntent::PageUp:
    case KeyIntent::PageDown: {
        if (count() == 0) {
            event->accept();
            return;
        }
        const int step = intent == KeyIntent::PageDown ? 1 : -1;
        const int rows = visibleRows();
        // Moves by a screenful and stops at the ends: from row 3 of 10 with 8 visible, page down
        // aims at 11 and lands on 9. Without a current row both keys aim at row 0.
        int target = m_current < 0 ? 0 : m_current + step * rows;
        target = qBound(0, target, count() - 1);
        if (!isActivatable(target))
            target = moveCurrent(target, step);
        if (target >= 0)
            setCurrentItem(target);
        event->accept();
        return;
    }
    case KeyIntent::Select:
        if (m_current >= 0)
            activateItem(m_current);
        event->accept();
        return;
    default:
        break;
    }
    static const QMetaMethod typed = QMetaMethod::fromSignal(&ZListBox::keyTyped);
    // Typed text is taken only when something listens for it; otherwise the key goes on to the
    // window.
    if (isSignalConnected(typed)) {
        const QString text = typedText(event);
        if (!text.isEmpty()) {
            emit keyTyped(text);
            event->accept();
            return;
        }
    }
    // Soft keys and anything else go on to the window.
    event->ignore();
}

// The text a key would enter, or an empty string for shortcuts, controls and spaces. One such
// character rejects the whole text.
QString ZListBox::typedText(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QString();
    // A keypad may send its digits without a text.
    if (const int digit = digitOf(keyIntent(event)); digit >= 0 && event->text().isEmpty())
        return QString(QChar(u'0' + digit));
    const QString text = event->text();
    for (const QChar c : text) {
        // Half of a surrogate pair does not count as printable by itself, so surrogates are let
        // through.
        if (!c.isPrint() && !c.isSurrogate())
            return QString();
        if (c.isSpace())
            return QString();
    }
    return text;
}

void ZListBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Remembered for the release: only a press and release on the same row activate it.
    m_pressedRow = rowAt(event->position().toPoint());
    event->accept();
}

void ZListBox::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    const int pressed = m_pressedRow;
    // Reset before any signal goes out, and also when the release lands elsewhere.
    m_pressedRow = -1;
    if (event->button() != Qt::LeftButton || row < 0 || row != pressed)
        return;
    if (isActivatable(row))
        activateItem(row);
}

void ZListBox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The number of visible rows depends on the height, so the range comes first and the current
    // row is then brought back into view.
    updateScrollBar();
    if (m_current >= 0)
        ensureVisible(m_current);
}

void ZListBox::scrollContentsBy(int, int dy)
{
    // The scroll bar counts rows: move the drawn rows by as many row heights;
    // Qt paints the strip that comes in.
    if (dy != 0 && qAbs(dy) < visibleRows() + 1)
        viewport()->scroll(0, dy * m_rowHeight);
    else
        viewport()->update();
}

void ZListBox::changeEvent(QEvent *event)
{
    // Cached glyphs and elided texts were made with the old font.
    if (event->type() == QEvent::FontChange)
        dropTextLayouts();
    QAbstractScrollArea::changeEvent(event);
}
