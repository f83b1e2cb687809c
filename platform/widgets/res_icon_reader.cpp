/*
 * Finds an icon by file name: first in the process-wide cache, then in the icon folder, and last
 * among the icons drawn or taken from the style here. getIcon is the way in; loadIcon chooses
 * between file and drawing, and drawnIcon maps the known names to their painters. A name found
 * nowhere gives a null pixmap. The painters share paintedIcon, and their coordinates are worked
 * out from its size, 16 pixels.
 */
#include "res_icon_reader.h"

#include "handsetlook.h"
#include "handsetroot.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

QHash<QString, QPixmap> &iconCache()
{
    // Never destroyed: pixmaps must not outlive the application object's teardown.
    static auto *cache = new QHash<QString, QPixmap>;
    return *cache;
}

QPixmap standardIcon(QStyle::StandardPixmap which, int size)
{
    QStyle *style = QApplication::style();
    if (!style)
        return QPixmap();
    // QIcon may return a pixmap smaller than the size asked for, so callers can't count on exactly
    // size by size.
    return style->standardIcon(which).pixmap(size, size);
}

// An icon-sized transparent pixmap that draw(painter, size) paints with antialiasing.
template <typename Draw>
QPixmap paintedIcon(Draw draw)
{
    const int s = Handset::Look::IconSize;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is returned; a pixmap shouldn't be
        // handed on while a painter is still active on it.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, s);
    }
    return pm;
}

// A green disc with a white arrow pointing up: the row that leads to the parent folder.
QPixmap upArrowIcon()
{
    return paintedIcon([](QPainter &p, int s) {
        p.setPen(QPen(Handset::Look::upArrowEdge(), 1));
        p.setBrush(Handset::Look::upArrowFill());
        // The half-pixel inset keeps the one-pixel outline inside the pixmap: the disc runs from
        // 0.5 to 15.5, and its pen covers 0 to 16.
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        QPainterPath arrow;
        // The outline starts at the tip (8, 3), goes down to the right end of the head (12.5, 8),
        // round the shaft between x 6.4 and 9.6 down to y 12.5, and back up the left side.
        arrow.moveTo(s / 2.0, 3);
        arrow.lineTo(s - 3.5, s / 2.0);
        arrow.lineTo(s / 2.0 + 1.6, s / 2.0);
        arrow.lineTo(s / 2.0 + 1.6, s - 3.5);
        arrow.lineTo(s / 2.0 - 1.6, s - 3.5);
        arrow.lineTo(s / 2.0 - 1.6, s / 2.0);
        arrow.lineTo(3.5, s / 2.0);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Handset::Look::upArrowMark());
        p.drawPath(arrow);
    });
}

// A manila folder with a tab: drawn here rather than asked of the style, whose
// icon lookup and image decoding would sit on every program's start.
QPixmap folderIcon()
{
    return paintedIcon([](QPainter &p, int s) {
        const QColor edge(0x9a, 0x6b, 0x12);
        QPainterPath back;
        // The top edge runs at 3.5 along the tab to x 6.72, then slopes to 5.5 at x 8.32, which
        // sets the tab off from the rest of the back.
        back.moveTo(1.5, 3.5);
        back.lineTo(s * 0.42, 3.5);
        back.lineTo(s * 0.52, 5.5);
        back.lineTo(s - 1.5, 5.5);
        back.lineTo(s - 1.5, s - 2.5);
        back.lineTo(1.5, s - 2.5);
        back.closeSubpath();
        p.setPen(QPen(edge, 1));
        p.setBrush(QColor(0xe8, 0xb8, 0x4a));
        p.drawPath(back);
        p.setBrush(QColor(0xf7, 0xd3, 0x6e));
        // The front covers the lower part of the back and has to be drawn after it. It is 6 high
        // from y 7.5, so both end at 13.5 and their bottom edges coincide.
        p.drawRect(QRectF(1.5, 7.5, s - 3, s - 10));
    });
}

// A sheet of paper with a folded corner and a few lines of text.
QPixmap fileIcon()
{
    return paintedIcon([](QPainter &p, int s) {
        // The sheet spans x 3.5 to 12.5 and y 1.5 to 14.5, with the corner cut from (8.5, 1.5) to
        // (12.5, 5.5).
        const qreal left = 3.5, right = s - 3.5, top = 1.5, bottom = s - 1.5, fold = 4;
        QPainterPath sheet;
        sheet.moveTo(left, top);
        sheet.lineTo(right - fold, top);
        sheet.lineTo(right, top + fold);
        sheet.lineTo(right, bottom);
        sheet.lineTo(left, bottom);
        sheet.closeSubpath();
        p.setPen(QPen(QColor(0x5a, 0x66, 0x78), 1));
        p.setBrush(Qt::white);
        p.drawPath(sheet);
        // The path is left open: the brush fills the whole triangle, while the pen draws just its
        // two inner edges. The slanting edge was already drawn with the sheet.
        QPainterPath corner;
        corner.moveTo(right - fold, top);
        corner.lineTo(right - fold, top + fold);
        corner.lineTo(right, top + fold);
        p.setBrush(QColor(0xd0, 0xd8, 0xe4));
        p.drawPath(corner);
        p.setPen(QPen(QColor(0x9a, 0xa8, 0xbc), 1));
        // The text lines fall at y 8.5 and 11.5; the next, 14.5, would lie on the bottom edge, and
        // the limit of 12.5 stops it.
        for (qreal y = top + fold + 3; y < bottom - 2; y += 3)
            p.drawLine(QPointF(left + 2.5, y), QPointF(right - 2.5, y));
    });
}

// An hourglass for the please-wait popups.
QPixmap hourglassIcon()
{
    return paintedIcon([](QPainter &p, int s) {
        p.setPen(QPen(Handset::Look::hourglassFrame(), 1.6));
        p.drawLine(QPointF(3, 1.5), QPointF(s - 3, 1.5));
        p.drawLine(QPointF(3, s - 1.5), QPointF(s - 3, s - 1.5));
        QPainterPath glass;
        // The sides narrow to a waist two pixels wide, from x 7 to 9 at half height.
        glass.moveTo(4.5, 2.5);
        glass.lineTo(s - 4.5, 2.5);
        glass.lineTo(s / 2.0 + 1, s / 2.0);
        glass.lineTo(s - 4.5, s - 2.5);
        glass.lineTo(4.5, s - 2.5);
        glass.lineTo(s / 2.0 - 1, s / 2.0);
        glass.closeSubpath();
        p.setPen(QPen(Handset::Look::hourglassEdge(), 1));
        p.setBrush(Handset::Look::hourglassGlass());
        p.drawPath(glass);
        // One path holds both heaps: the lower stands on y 13 with its top at 10, the upper hangs
        // from y 4 down to 7. They don't touch, so a single fill paints both.
        QPainterPath sand;
        sand.moveTo(5.5, s - 3);
        sand.lineTo(s - 5.5, s - 3);
        sand.lineTo(s / 2.0, s / 2.0 + 2);
        sand.closeSubpath();
        sand.moveTo(6.5, 4);
        sand.lineTo(s - 6.5, 4);
        sand.lineTo(s / 2.0, s / 2.0 - 1);
        sand.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Handset::Look::hourglassSand());
        p.drawPath(sand);
    });
}

QPixmap drawnIcon(const QString &name)
{
    const int small = Handset::Look::IconSize;
    if (name == QLatin1String("fm_folder_small.bmp"))
        return folderIcon();
    if (name == QLatin1String("fm_insert_file_small.bmp"))
        return fileIcon();
    if (name == QLatin1String("gen_back_to_arrw_small.bmp"))
        return upArrowIcon();
    if (name == QLatin1String("info_pop.bmp"))
        return standardIcon(QStyle::SP_MessageBoxInformation, small);
    if (name == QLatin1String("error_pop.bmp"))
        return standardIcon(QStyle::SP_MessageBoxCritical, small);
    if (name == QLatin1String("recur_enable_pop.bmp"))
        return hourglassIcon();
    if (name == QLatin1String("question_pop.bmp"))
        return standardIcon(QStyle::SP_MessageBoxQuestion, small);
    if (name == QLatin1String("warning_pop.bmp"))
        return standardIcon(QStyle::SP_MessageBoxWarning, small);
    // Callers get a null pixmap for an unknown name, so they have to check isNull() before relying
    // on a size.
    return QPixmap();
}

QPixmap loadIcon(const QString &name)
{
    // A name is a plain file name; anything with a folder part is not a platform icon.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return QPixmap();
    const QString file = RES_ICON_Reader::iconFolder() + QLatin1Char('/') + name;
    // A folder of that name is passed over, and a file that Qt can't decode falls through to the
    // drawn icon too.
    if (QFileInfo(file).isFile()) {
        QPixmap pm(file);
        if (!pm.isNull())
            return pm;
    }
    return drawnIcon(name);
}

}

QPixmap RES_ICON_Reader::getIcon(const QString &name, bool cached) const
{
    // An uncached request neither reads the cache nor adds to it, so it sees the icon file as it
    // is now and leaves earlier cached results alone.
    if (!cached)
        return loadIcon(name);
    auto &cache = iconCache();
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QPixmap pm = loadIcon(name);
    // A null result is stored as well, so a missing icon is searched for once. An icon file added
    // or changed after that isn't seen by cached requests until the program starts again.
    cache.insert(name, pm);
    return pm;
}

QString RES_ICON_Reader::iconFolder()
{
    return Handset::rootedPath(QStringLiteral("/usr/share/handset/icons"));
}
