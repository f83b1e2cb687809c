/*
 * Paints a bar with a gradient, an optional icon and a title in the space that is left. The
 * setters store their value and ask for a repaint; the geometry never depends on the title or the
 * icon.
 */
#include "handsettitlebar.h"

#include "handsetlook.h"

#include <QPainter>

using namespace Handset;

HandsetTitleBar::HandsetTitleBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(Look::TitleBarHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void HandsetTitleBar::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void HandsetTitleBar::setIcon(const QPixmap &icon)
{
    m_icon = icon;
    update();
}

QSize HandsetTitleBar::sizeHint() const
{
    return QSize(Look::ScreenWidth, Look::TitleBarHeight);
}

QSize HandsetTitleBar::minimumSizeHint() const
{
    // A minimum width of 0 lets the bar shrink with its window, whatever the title's length.
    return QSize(0, Look::TitleBarHeight);
}

void HandsetTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Look::paintBar(&p, rect(), Look::titleTop(), Look::titleBottom());
    int x = 5;
    if (!m_icon.isNull()) {
        QRect iconRect(x, (height() - Look::IconSize) / 2, Look::IconSize, Look::IconSize);
        // A larger icon is shrunk to the box with its proportions kept, so 32x16 becomes 16x8; one
        // that already fits keeps its own size, as scaled() would enlarge it.
        QSize size = m_icon.deviceIndependentSize().toSize().scaled(iconRect.size(), Qt::KeepAspectRatio);
        if (m_icon.deviceIndependentSize().width() <= Look::IconSize
            && m_icon.deviceIndependentSize().height() <= Look::IconSize)
            size = m_icon.deviceIndependentSize().toSize();
        // Centres the icon in its box: a 10x10 icon sits 3 pixels in from each side.
        const QRect target(iconRect.x() + (iconRect.width() - size.width()) / 2,
                           iconRect.y() + (iconRect.height() - size.height()) / 2, size.width(), size.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, m_icon);
        x += Look::IconSize + 5;
    }
    p.setFont(Look::titleFont());
    p.setPen(Look::titleText());
    // The title starts at 26 with an icon (5 + 16 + 5) and at 5 without, and stops 5 pixels before
    // the right edge.
    const QRect textRect(x, 0, width() - x - 5, height());
    Look::drawTextLine(&p, textRect, Qt::AlignVCenter | Qt::AlignLeft, m_title);
}
