#include "handsetlook.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Handset {
namespace Look {

QColor titleTop() { return QColor(0x2a, 0x4c, 0x94); }
QColor titleBottom() { return QColor(0x12, 0x27, 0x5c); }
QColor titleText() { return Qt::white; }
QColor instructBackground() { return QColor(0xe1, 0xe6, 0xef); }
QColor instructText() { return QColor(0x33, 0x3b, 0x4a); }
QColor listBackground() { return Qt::white; }
QColor listText() { return QColor(0x10, 0x10, 0x10); }
QColor disabledText() { return QColor(0x9a, 0x9a, 0x9a); }
QColor highlight() { return QColor(0xff, 0xc8, 0x3d); }
QColor valueText() { return QColor(0x2a, 0x5d, 0xb0); }
QColor separator() { return QColor(0xe2, 0xe2, 0xe2); }
QColor softKeyTop() { return QColor(0x3a, 0x3a, 0x3a); }
QColor softKeyBottom() { return QColor(0x14, 0x14, 0x14); }
QColor softKeyText() { return Qt::white; }
QColor dialogBackground() { return QColor(0xf4, 0xf4, 0xf4); }
QColor menuBorder() { return QColor(0x40, 0x40, 0x40); }
QColor buttonBackground() { return QColor(0xe8, 0xe8, 0xe8); }
QColor dialogVeil() { return QColor(0, 0, 0, 120); }
QColor screenBehindDialog() { return QColor(0x50, 0x50, 0x58); }
QColor upArrowEdge() { return QColor(0x1f, 0x6e, 0x1f); }
QColor upArrowFill() { return QColor(0x3c, 0xa8, 0x3c); }
QColor upArrowMark() { return Qt::white; }
QColor hourglassFrame() { return QColor(0x6b, 0x45, 0x1a); }
QColor hourglassEdge() { return QColor(0x50, 0x50, 0x60); }
QColor hourglassGlass() { return QColor(0xe8, 0xf0, 0xff); }
QColor hourglassSand() { return QColor(0xe0, 0xa0, 0x30); }

QFont font(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont textFont() { return font(12); }
QFont titleFont() { return font(13, true); }
QFont softKeyFont() { return font(12, true); }
QFont smallFont() { return font(10); }

void paintBar(QPainter *painter, const QRect &rect, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter->fillRect(rect, gradient);
}

void paintCheckBox(QPainter *painter, const QRect &rect, bool checked, bool enabled)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(enabled ? QColor(0x30, 0x30, 0x30) : disabledText());
    painter->setBrush(Qt::white);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    if (checked) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPen pen(enabled ? QColor(0x1d, 0x6b, 0x1d) : disabledText(), 2);
        painter->setPen(pen);
        QPainterPath tick;
        const QRectF r = QRectF(rect).adjusted(2.5, 2.5, -2.5, -2.5);
        tick.moveTo(r.left(), r.center().y());
        tick.lineTo(r.left() + r.width() * 0.4, r.bottom());
        tick.lineTo(r.right(), r.top());
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    painter->restore();
}

void drawTextLine(QPainter *painter, const QRect &rect, int alignment, const QString &text, int elideMode)
{
    const QFontMetrics metrics = painter->fontMetrics();
    painter->drawText(rect, alignment | Qt::TextDontClip | Qt::TextSingleLine,
                      metrics.elidedText(text, Qt::TextElideMode(elideMode), rect.width()));
}

}
}
