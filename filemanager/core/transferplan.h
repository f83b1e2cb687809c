#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// One entry of a paste (copy or move into a folder), planned right before its
// command runs: what the destination held under the entry's name, so that the
// command replaces a link there as a link instead of writing into its target,
// and so that a failed command can be cleaned up after.
class TransferPlan {
public:
    enum class Kind { Copy, Move };
    // What the destination held under the name before the command.
    enum class Before { Absent, Folder, Link, Other };

    // source: the full path of the entry; destinationFolder: where it goes.
    TransferPlan(Kind kind, const QString &source, const QString &destinationFolder);

    Before before() const { return m_before; }
    // The path the entry takes in the destination folder.
    QByteArray destination() const { return m_destination; }
    // A move between two mounts is a copy and then a removal of the source,
    // so that a copy that fails never costs the source anything.
    bool copiesAcrossMounts() const { return m_acrossMounts; }

    // The shell command for the entry.
    QByteArray command() const;

    struct Report {
        QByteArrayList removed;     // incomplete new entries taken away again
        QByteArrayList restored;    // links put back as they were
        QByteArrayList incomplete;  // entries of a merged folder that did not arrive whole
        QByteArrayList sourceLeft;  // a move that copied whole but could not remove all of its source
    };
    // After the command ended with waitStatus: when it failed, removes what it
    // created under a name that held no folder before, puts back a link it
    // removed, and tells which entries of a merge are incomplete. Touches
    // nothing else.
    Report afterCommand(int waitStatus) const;

    // The names that already exist in the folder (as entries of any kind,
    // links included).
    static QStringList existingNames(const QString &folder, const QStringList &names);

private:
    Kind m_kind;
    QByteArray m_source;
    QByteArray m_destinationFolder;
    QByteArray m_destination;
    Before m_before = Before::Absent;
    QByteArray m_linkTarget;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    bool m_acrossMounts = false;
};
