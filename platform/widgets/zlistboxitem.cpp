/*
 * Holds the texts and pixmaps of one list row and paints the row as a single line. The setters
 * write into a storage block that is created on the first write, then call changed(), which asks
 * the list for a repaint once the row has been inserted. Painting walks the list's layout letters,
 * using each letter's position as the sub-item number to look up that sub-item's icon or its text
 * 0. Check marks and the current row are asked of the list, so attachTo() has to keep the link to
 * the list up to date.
 */
#include "zlistboxitem.h"

#include "handsetlook.h"
#include "zlistbox.h"
#include "zlistboxpixmaps.h"

#include <QPainter>
#include <memory>
#include <vector>

using namespace Handset;

// A row's texts and pixmaps. Most rows hold one name and one icon, kept inline;
// anything beyond goes to `extra`. Pixmaps are ids into the shared table, so
// the same folder icon on 100,000 rows is stored once.
struct ZListBoxItem::Storage {
    struct Text {
        qint16 sub;
        qint16 n;
        QString text;
    };
    struct Pixmap {
        qint16 sub;
        quint32 id;
    };
    struct Extra {
        std::vector<Text> texts;
        std::vector<Pixmap> pixmaps;
    };

    QString text0;
    qint16 text0Sub = -1;
    qint16 pixmapSub = -1;
    quint32 pixmapId = 0;
    std::unique_ptr<Extra> extra;

    // Each nonzero id held here stands for one reference in the shared table, so each is released
    // once; id 0 is ignored there.
    ~Storage()
    {
        ListPixmaps::release(pixmapId);
        if (extra) {
            for (const Pixmap &p : extra->pixmaps)
                ListPixmaps::release(p.id);
        }
    }

    // The inline text is text 0 of its sub-item, so it can match only n == 0. An unused slot has
    // sub-item -1, which the setters refuse as an index.
    const QString *findText(int sub, int n) const
    {
        if (text0Sub == sub && n == 0)
            return &text0;
        if (extra) {
            for (const Text &t : extra->texts) {
                if (t.sub == sub && t.n == n)
                    return &t.text;
            }
        }
        return nullptr;
    }

    QString *findText(int sub, int n)
    {
        return const_cast<QString *>(static_cast<const Storage *>(this)->findText(sub, n));
    }

    int textCount(int sub) const
    {
        int count = text0Sub == sub ? 1 : 0;
        if (extra) {
            for (const Text &t : extra->texts)
                count += t.sub == sub;
        }
        return count;
    }

    // The new text's number is the count so far. Adding "A" and "B" to sub-item 1 of an empty row
    // puts "A" inline as text 0 and "B" in `extra` as text 1. Once taken, the inline slot stays
    // with its sub-item, so the first text of another sub-item goes to `extra` too.
    void addText(int sub, const QString &text)
    {
        const int n = textCount(sub);
        if (n == 0 && text0Sub < 0) {
            text0Sub = qint16(sub);
            text0 = text;
            return;
        }
        if (!extra)
            extra = std::make_unique<Extra>();
        extra->texts.push_back(Text{qint16(sub), qint16(n), text});
    }

    quint32 pixmapIdOf(int sub) const
    {
        if (pixmapSub == sub)
            return pixmapId;
        if (extra) {
            for (const Pixmap &p : extra->pixmaps) {
                if (p.sub == sub)
                    return p.id;
            }
        }
        return 0;
    }

    void setPixmap(int sub, const QPixmap &pixmap)
    {
        // The new reference is taken before the old one is released. Setting the same pixmap again
        // moves its count from 1 to 2 and back to 1, instead of freeing the entry in between.
        const quint32 id = pixmap.isNull() ? 0 : ListPixmaps::acquire(pixmap);
        // A free inline slot is used only if `extra` has no pixmap for this sub-item. With icon 0
        // inline and icon 1 in `extra`, clearing icon 0 frees the slot, but a new icon 1 must
        // still replace the one in `extra`, or the sub-item would have two.
        if (pixmapSub == sub || (pixmapSub < 0 && pixmapIdOf(sub) == 0)) {
            ListPixmaps::release(pixmapId);
            pixmapSub = id ? qint16(sub) : qint16(-1);
            pixmapId = id;
            return;
        }
        if (!extra)
            extra = std::make_unique<Extra>();
        for (auto it = extra->pixmaps.begin(); it != extra->pixmaps.end(); ++it) {
            if (it->sub == sub) {
                ListPixmaps::release(it->id);
                if (id)
                    it->id = id;
                else
                    extra->pixmaps.erase(it);
                // Erasing invalidates the iterator, so the loop must end here.
                return;
            }
        }
        if (id)
            extra->pixmaps.push_back(Pixmap{qint16(sub), id});
    }
};

// A null text leaves the row without texts, while an empty but non-null one is stored as text 0 of
// sub-item 0. Passing a list only records it; the row counts as inserted after attachTo().
ZListBoxItem::ZListBoxItem(ZListBox *listBox, const QString &text)
    : m_listBox(listBox)
{
    if (!text.isNull())
        appendSubItem(0, text);
}

ZListBoxItem::~ZListBoxItem()
{
    // A row deleted while inserted first leaves its list, so the list keeps no pointer to it. A
    // row that was only made for a list has nothing to leave.
    if (m_inList && m_listBox)
        m_listBox->takeItem(this);
    delete m_data;
}

void ZListBoxItem::attachTo(ZListBox *listBox)
{
    m_listBox = listBox;
    m_inList = listBox != nullptr;
}

bool ZListBoxItem::isChecked() const
{
    return m_inList && m_listBox && m_listBox->isChecked(m_listBox->index(this));
}

// A null pointer leaves the sub-item's pixmap as it was, while a pointer to a null pixmap clears
// it. A negative index is ignored.
void ZListBoxItem::appendSubItem(int index, const QString &text, bool, const QPixmap *pixmap)
{
    if (index < 0)
        return;
    if (!m_data)
        m_data = new Storage;
    m_data->addText(index, text);
    if (pixmap)
        m_data->setPixmap(index, *pixmap);
    changed();
}

void ZListBoxItem::setSubItem(int index, int n, const QString &text, bool, int)
{
    if (index < 0 || n < 0)
        return;
    if (!m_data)
        m_data = new Storage;
    if (QString *existing = m_data->findText(index, n))
        *existing = text;
    else
        m_data->addText(index, text);
    changed();
}

QString ZListBoxItem::getSubItemText(int index, int n, bool) const
{
    if (!m_data)
        return QString();
    const QString *text = m_data->findText(index, n);
    return text ? *text : QString();
}

int ZListBoxItem::subItemTextCount(int index) const
{
    return m_data ? m_data->textCount(index) : 0;
}

void ZListBoxItem::setPixmap(int index, const QPixmap &pixmap, bool, bool)
{
    if (index < 0)
        return;
    if (!m_data) {
        // Clearing a pixmap on a row that has no storage needs no allocation.
        if (pixmap.isNull())
            return;
        m_data = new Storage;
    }
    m_data->setPixmap(index, pixmap);
    changed();
}

QPixmap ZListBoxItem::pixmap(int index) const
{
    return m_data ? ListPixmaps::pixmap(m_data->pixmapIdOf(index)) : QPixmap();
}

void ZListBoxItem::setSelectable(bool selectable)
{
    m_selectable = selectable;
    changed();
    dropHighlightIfUnusable();
}

void ZListBoxItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    changed();
    dropHighlightIfUnusable();
}

// A row greyed out while current would stay highlighted yet ignore the select
// key; the list is left without a current row until a key makes one.
void ZListBoxItem::dropHighlightIfUnusable()
{
    // The flag has already changed when this runs, so isActivatable() gives the new state. Making
    // a row usable again does not make it current.
    if (!isActivatable() && m_inList && m_listBox && m_listBox->currentItem() == m_listBox->index(this))
        m_listBox->setCurrentItem(-1);
}

int ZListBoxItem::height() const
{
    return Look::RowHeight;
}

void ZListBoxItem::changed()
{
    if (m_inList && m_listBox)
        m_listBox->updateItem(this);
}

// The reference points into the shared table, so use it before any pixmap is acquired or released:
// a growing table moves its entries.
const QPixmap &ZListBoxItem::pixmapRef(int index) const
{
    return ListPixmaps::pixmap(m_data ? m_data->pixmapIdOf(index) : 0);
}

const QString &ZListBoxItem::textRef(int index, int n) const
{
    // Static, so that the returned reference stays valid when the row has no such text.
    static const QString empty;
    const QString *text = m_data ? m_data->findText(index, n) : nullptr;
    return text ? *text : empty;
}

// Works from left to right, with x as the start of the next sub-item. In a rect 240 wide starting
// at 0, `right` is 236; a check box at 4 moves x to 4 + 13 + 6 = 23, and the text gets what
// remains after the icon. The row's data comes through the two callbacks, so a caller needs no row
// object.
void ZListBoxItem::paintLine(QPainter *painter, const QRect &rect, const QByteArray &layout, bool current,
                             bool checked, bool enabled, const std::function<const QPixmap &(int sub)> &iconOf,
                             const std::function<void(QPainter *, const QRect &, int)> &drawText)
{
    if (current)
        painter->fillRect(rect, Look::highlight());
    int x = rect.left() + 4;
    const int right = rect.right() - 3;
    for (int sub = 0; sub < layout.size() && x < right; ++sub) {
        switch (layout.at(sub)) {
        case 'C': {
            const int box = 13;
            Look::paintCheckBox(painter, QRect(x, rect.top() + (rect.height() - box) / 2, box, box), checked,
                                enabled);
            x += box + 6;
            break;
        }
        case 'I': {
            const QPixmap &pm = iconOf(sub);
            const int s = Look::IconSize;
            if (!pm.isNull()) {
                const QRect target(x, rect.top() + (rect.height() - s) / 2, s, s);
                // A pixmap that already has the icon size is drawn as it is; only other sizes go
                // through smooth scaling.
                if (pm.deviceIndependentSize().toSize() == target.size()) {
                    painter->drawPixmap(target.topLeft(), pm);
                } else {
                    painter->setRenderHint(QPainter::SmoothPixmapTransform);
                    painter->drawPixmap(target, pm);
                }
            }
            // The space is used up even without an icon, so names line up across rows.
            x += s + 6;
            break;
        }
        default:
            drawText(painter, QRect(x, rect.top(), right - x, rect.height()), sub);
            // Text takes the rest of the line and ends the loop, so letters after it are not
            // drawn.
            x = right;
            break;
        }
    }
}

void ZListBoxItem::paint(QPainter *painter, const QRect &rect, bool current) const
{
    const bool active = m_enabled;
    // A row without a list is drawn as an icon followed by a text.
    const QByteArray layout = m_listBox ? m_listBox->layoutLetters() : QByteArray("IM");
    paintLine(
        painter, rect, layout, current, isChecked(), active, [this](int sub) -> const QPixmap & { return pixmapRef(sub); },
        [this, active](QPainter *p, const QRect &textRect, int sub) {
            p->setPen(active ? Look::listText() : Look::disabledText());
            Look::drawTextLine(p, textRect, Qt::AlignVCenter | Qt::AlignLeft, textRef(sub, 0));
        });
}
