#pragma once

#include <QPixmap>
#include <QString>

// Loads the platform's named icons ("fm_folder_small.bmp", "info_pop.bmp", ...).
// An icon is taken from the platform icon folder under the handset root when it
// is there, otherwise drawn from Qt's standard icons by its meaning. Pixmaps are
// cached by name for the whole process, so the same name gives the same pixmap
// (equal cacheKey()).
class RES_ICON_Reader {
public:
    RES_ICON_Reader() = default;

    QPixmap getIcon(const QString &name, bool cached = true) const;

    static QString iconFolder();
};
