#pragma once

#include <QPixmap>

namespace Handset {

// The pixmaps shown in list rows, shared by every row that shows the same
// pixmap (same cacheKey). A row holds an id; 0 means none. Ids are counted
// and freed when the last row lets go.
namespace ListPixmaps {

quint32 acquire(const QPixmap &pixmap);
void release(quint32 id);
const QPixmap &pixmap(quint32 id);

}

}
