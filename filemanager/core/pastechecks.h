#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// What is looked at before a paste asks its question, so that a paste bound
// to fail is refused with a reason instead of leaving the user with a
// command's raw line: a destination that is the entries' own folder or lies
// inside one of them, too little room, and entries the destination's medium
// can't hold (a FAT card's names, links and 4 GiB files). A help, not a
// promise: the medium can change between the check and the command.
class PasteChecks {
public:
    enum class Kind { Copy, Move };
    // Why the whole paste is refused.
    enum class Refusal {
        None,
        OntoItself,  // the destination is the folder the entry lies in
        IntoItself,  // the destination is the entry, a folder, or inside it
    };
    // Why the destination's medium can't take an entry. Twin: a name that
    // differs only in case from another in its folder, which a medium that
    // compares names without case would merge into one.
    enum class Unfit { Name, Link, TooLarge, Twin };

    struct UnfitEntry {
        QByteArray path;  // relative to the source folder: the marked name, then the path inside it
        Unfit why = Unfit::Name;
    };

    // One marked entry, with what it holds.
    struct Entry {
        QString name;
        bool exists = false;
        qint64 bytes = 0;      // the sizes of its regular files
        qint64 allocated = 0;  // what it takes on the destination, in whole blocks
        qint64 files = 0;      // files and links, folders not counted
        bool unfit = false;    // it holds (or is) an entry the medium refuses
    };

    struct Verdict {
        Refusal refusal = Refusal::None;
        QString refusedName;         // the entry that is the destination's folder or holds it
        QList<Entry> entries;        // in the order of the names given
        QList<UnfitEntry> unfit;     // at most MaxUnfitListed of them
        qint64 unfitCount = 0;       // all of them
        bool spaceNeeded = false;    // false for a move that is one rename
        std::optional<qint64> freeBytes;  // none when the medium doesn't tell
        bool cancelled = false;

        // The entries that may go: those the medium can take.
        QStringList fitNames() const;
        // What the fit entries take on the destination while the paste runs.
        qint64 neededBytes() const;
        // Whether the destination has less room than the fit entries need.
        bool lacksRoom() const;
    };

    static constexpr int MaxUnfitListed = 200;

    // Looks at the names (entries of sourceFolder) against destination, all
    // folders as full paths. Walks every entry the paste writes, so it can
    // take a while on a big tree: cancel, when set, stops it early.
    static Verdict check(Kind kind, const QString &sourceFolder, const QStringList &names,
                         const QString &destination, const std::atomic<bool> *cancel = nullptr);

    // The name already in the folder that differs from name only in case,
    // on a medium that compares names without case (a FAT card); empty when
    // there is none or the medium tells case apart.
    static QByteArray caseClash(const QByteArray &folder, const QByteArray &name);

    // A size as a reader takes it in: "512 bytes", "30 MB", "1.5 GB", in the
    // locale's words and digits.
    static QString readableSize(qint64 bytes, const QLocale &locale);
};
