#pragma once

#include "entrytree.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class PasteRecord;

// One entry of a paste (copy or move into a folder), planned right before its
// command runs. An old entry under the name stays as it was until its
// replacement is whole: a copy is written under a temporary name beside it
// and then takes the name by renames made here, one per entry, so that a
// failed, stopped or killed paste leaves each old entry either as it was or
// wholly replaced. A move within one mount is renames alone; a move between
// mounts is such a copy, after which only what arrived leaves the source.
class TransferPlan {
public:
    enum class Kind { Copy, Move };
    // What the destination held under the name before the command.
    enum class Before { Absent, Folder, Link, Other };

    // source: the full path of the entry; destinationFolder: where it goes.
    // record notes what a stopped paste must put right; it outlives the plan.
    TransferPlan(Kind kind, const QString &source, const QString &destinationFolder, PasteRecord *record = nullptr);

    Before before() const { return m_before; }
    // The path the entry takes in the destination folder.
    QByteArray destination() const { return m_destination; }
    // A move between two mounts is a copy and then a removal of what arrived.
    bool copiesAcrossMounts() const { return m_acrossMounts; }

    // Readies the entry (notes its temporary name, moves aside a link where a
    // folder comes) and gives its shell command; empty when the program does
    // it all itself (a move that merges within one mount).
    QByteArray prepare();

    struct Report {
        bool failed = false;
        QByteArrayList removed;    // half-made new entries taken away
        QByteArrayList kept;       // old entries kept as they were
        QByteArrayList replaced;   // old entries replaced whole (inside a merge: named when it failed)
        QByteArrayList stayed;     // entries left in a moved source: new, changed, or not placed
        QByteArrayList missing;    // entries of a whole copy not found under their names once placed
        // The copy's temporary tree once everything of it is in place: it
        // holds only old entries now, to be removed by the caller.
        QByteArray discard;
    };
    // After the command ended with waitStatus (0 when there was none): puts a
    // whole copy in place, or takes a half-made one away; for a move between
    // mounts, removes from the source what arrived.
    Report complete(int waitStatus);

    // The names that already exist in the folder (as entries of any kind,
    // links included).
    static QStringList existingNames(const QString &folder, const QStringList &names);

private:
    QByteArray asideFor(const QByteArray &path);

    Kind m_kind;
    PasteRecord *m_record;
    QByteArray m_source;
    QByteArray m_destinationFolder;
    QByteArray m_destination;
    Before m_before = Before::Absent;
    bool m_sourceIsFolder = false;
    bool m_acrossMounts = false;
    bool m_ordinaryMedium = true;
    QByteArray m_temporary;
    QByteArray m_aside;
    EntryTree::Stamps m_sourceBefore;
};
