/*
 * Measures and paints a label's text so that the height given to the layout agrees with what is
 * painted. In wrapping mode the size hints, the height for a width and the painting all go through
 * layoutText, which only measures when it gets no painter. In one-line mode the sizes come from
 * the font metrics, and the text is elided as it is painted.
 */
#include "handsetlabel.h"

#include "handsetlook.h"

#include <QPainter>
#include <QTextLayout>

HandsetLabel::HandsetLabel(QWidget *parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void HandsetLabel::setWrapping(bool wrap)
{
    m_wrap = wrap;
    // The width stays Ignored in both modes, so a long text can't push the window wider; only the
    // height may follow the text, and only when wrapping.
    setSizePolicy(QSizePolicy::Ignored, wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
}

QSize HandsetLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    if (m_wrap) {
        const int w = 240;
        return QSize(w, heightForWidth(w));
    }
    return QSize(fontMetrics().horizontalAdvance(text()) + m.left() + m.right(),
                 fontMetrics().height() + m.top() + m.bottom());
}

QSize HandsetLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(0, m_wrap ? heightForWidth(width() > 0 ? width() : 240)
                           : fontMetrics().height() + m.top() + m.bottom());
}

int HandsetLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // Adding 0.999 before the cut to int rounds a fractional height up, so the last line keeps its
    // full height: 30.2 gives 31, while 30.0 stays 30.
    return int(layoutText(width - m.left() - m.right(), nullptr, QPoint()).height() + 0.999) + m.top() + m.bottom();
}

// Lays the text out line by line (each "\n" starts a paragraph); paints it when a painter is given.
QSizeF HandsetLabel::layoutText(int width, QPainter *painter, const QPoint &origin) const
{
    // Margins wider than the label would give a zero or negative line width; the floor of 10 keeps
    // the lines valid.
    width = qMax(width, 10);
    const QStringList paragraphs = text().split(QLatin1Char('\n'));
    qreal y = 0;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        // y runs on from one paragraph to the next, so the line positions count from the top of
        // the whole text and every paragraph is drawn at the same origin.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, origin);
    }
    return QSizeF(width, y);
}

void HandsetLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    if (m_wrap) {
        layoutText(r.width(), &p, r.topLeft());
        return;
    }
    Handset::Look::drawTextLine(&p, r, Qt::AlignVCenter | Qt::AlignLeft, text(), Qt::ElideLeft);
}
