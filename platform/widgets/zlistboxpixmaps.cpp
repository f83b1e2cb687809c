/*
 * Keeps one reference-counted entry per distinct pixmap, found by its cache key. An id is the
 * entry's position plus one, so entries never shift; freed ones are emptied and their ids reused.
 * Each acquire() of a non-null pixmap must be matched by one release().
 */
#include "zlistboxpixmaps.h"

#include <QHash>
#include <vector>

namespace Handset {
namespace ListPixmaps {

namespace {
struct Entry {
    QPixmap pixmap;
    qint64 key = 0;
    quint32 refs = 0;
};

struct Table {
    std::vector<Entry> entries;
    std::vector<quint32> freeIds;
    QHash<qint64, quint32> byKey;
};

// Never destroyed: rows may let go of their pixmaps while the process winds down.
Table &table()
{
    static Table *t = new Table;
    return *t;
}
}

quint32 acquire(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return 0;
    Table &t = table();
    const qint64 key = pixmap.cacheKey();
    const auto it = t.byKey.constFind(key);
    if (it != t.byKey.constEnd()) {
        ++t.entries[*it - 1].refs;
        return *it;
    }
    quint32 id;
    // In an empty table the first pixmap gets id 1, stored at position 0. Once released, id 1 goes
    // to the next new pixmap before the table grows.
    if (!t.freeIds.empty()) {
        id = t.freeIds.back();
        t.freeIds.pop_back();
    } else {
        t.entries.emplace_back();
        id = quint32(t.entries.size());
    }
    Entry &e = t.entries[id - 1];
    e.pixmap = pixmap;
    e.key = key;
    e.refs = 1;
    t.byKey.insert(key, id);
    return id;
}

void release(quint32 id)
{
    if (id == 0)
        return;
    Table &t = table();
    if (id > t.entries.size())
        return;
    Entry &e = t.entries[id - 1];
    // An entry already free is left alone, so its count cannot wrap below zero and its id is not
    // listed as free twice.
    if (e.refs == 0 || --e.refs > 0)
        return;
    // The key is needed to remove the lookup, so it is cleared only afterwards.
    t.byKey.remove(e.key);
    e.pixmap = QPixmap();
    e.key = 0;
    t.freeIds.push_back(id);
}

const QPixmap &pixmap(quint32 id)
{
    static const QPixmap none;
    Table &t = table();
    if (id == 0 || id > t.entries.size())
        return none;
    return t.entries[id - 1].pixmap;
}

}
}
