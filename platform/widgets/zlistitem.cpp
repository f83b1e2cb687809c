/*
 * Paints a two-line row: an icon on the left, a bold title and a smaller value below it. The icon
 * is the pixmap of sub-item 0, and title and value are texts 0 and 1 of sub-item 1. Painting does
 * not consult the list's layout letters, so the arrangement stays the same for every item type.
 */
#include "zlistitem.h"

#include "handsetlook.h"

#include <QPainter>

using namespace Handset;

// The base gets a null text because it would store the title in sub-item 0, where paint() does not
// look for it.
ZListItem::ZListItem(ZListBox *listBox, const QString &text)
    : ZListBoxItem(listBox, QString())
{
    if (!text.isNull())
        appendSubItem(1, text);
}

ZListItem::~ZListItem() = default;

int ZListItem::height() const
{
    return Look::TwoLineRowHeight;
}

void ZListItem::paint(QPainter *painter, const QRect &rect, bool current) const
{
    if (current)
        painter->fillRect(rect, Look::highlight());
    // Drawn after the highlight so that the line also shows on the current row.
    painter->setPen(Look::separator());
    painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());

    const int s = Look::SettingIconSize;
    const QPixmap &pm = pixmapRef(0);
    if (!pm.isNull()) {
        // Fits the icon into a square of side s and centres it: a pixmap twice as wide as high
        // becomes s by s / 2.
        const QSize size = pm.deviceIndependentSize().toSize().scaled(s, s, Qt::KeepAspectRatio);
        const QRect target(rect.left() + 4 + (s - size.width()) / 2, rect.top() + (rect.height() - size.height()) / 2,
                           size.width(), size.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // A greyed-out row fades its icon with its texts.
        const qreal opacity = painter->opacity();
        // Multiplies the painter's own opacity, so 0.5 becomes 0.2; it is restored before the
        // texts, which grey out by pen colour.
        if (!isEnabled())
            painter->setOpacity(opacity * 0.4);
        painter->drawPixmap(target, pm);
        painter->setOpacity(opacity);
    }
    const int x = rect.left() + 4 + s + 6;
    const int width = rect.right() - 3 - x;
    const bool active = isEnabled();

    const QFont titleFont = Look::font(12, true);
    painter->setFont(titleFont);
    painter->setPen(active ? Look::listText() : Look::disabledText());
    const QFontMetrics titleMetrics(titleFont);
    const QRect titleRect(x, rect.top() + 3, width, titleMetrics.height());
    Look::drawTextLine(painter, titleRect, Qt::AlignLeft | Qt::AlignVCenter, textRef(1, 0));

    const QFont valueFont = Look::smallFont();
    painter->setFont(valueFont);
    painter->setPen(active ? Look::valueText() : Look::disabledText());
    const QFontMetrics valueMetrics(valueFont);
    // Starts right below the title: with a title 15 high, the title covers offsets 3 to 17 and the
    // value begins at 18.
    const QRect valueRect(x, titleRect.bottom() + 1, width, valueMetrics.height());
    Look::drawTextLine(painter, valueRect, Qt::AlignLeft | Qt::AlignVCenter, textRef(1, 1));
    // One-line rows set no font of their own in paint(), so the value font must not stay on a
    // shared painter.
    painter->setFont(Look::textFont());
}
