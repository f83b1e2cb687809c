#pragma once

#include "commandrunner.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One change the file manager makes to the file system: a copy or move of
// entries into a folder, or a delete, for one entry or many. It builds the
// runner's steps, each planned right before it runs, so that an entry pasted
// earlier in the same run is seen by the next.
class FileOperation {
public:
    enum class Kind { Copy, Move, Delete };

    // sources: the full paths of the entries; destination: the folder a copy
    // or move goes into (unused for a delete).
    FileOperation(Kind kind, const QStringList &sources, const QString &destination = QString());

    Kind kind() const { return m_kind; }
    const QStringList &sources() const { return m_sources; }
    const QString &destination() const { return m_destination; }

    // Whether the commands write the sources' bytes again (a copy, a move
    // between mounts), which the progress line can measure.
    bool writesBytes() const;

    // The heads of the lines a paste adds to the log, each followed by a path.
    struct LogTexts {
        QString removed;    // a half-made copy taken away
        QString kept;       // an old entry kept as it was
        QString replaced;   // an old entry replaced by its new version
        QString stayed;     // left in a moved source
        QString missing;    // not found under its name once the copy was put in place
    };
    // What the popup shows for each entry.
    struct Shown {
        QString name;         // the entry's name in the popup and log; empty for a lone entry
        QString instruction;  // the popup's instruction while it runs
    };
    // The steps, one per source, with shown[i] for source i.
    QList<CommandRunner::Step> steps(const QList<Shown> &shown, const LogTexts &texts) const;

    // Puts right the pastes a killed program left half done; the lines for
    // the log, empty when there was nothing to do. texts() is asked only
    // then.
    struct RecoveryTexts {
        QString removed;    // a half-made copy taken away
        QString restored;   // an old entry back under its name
        QString replaced;   // the new entry had its name whole; the old one went
    };
    static QByteArray recoverStoppedPastes(const std::function<RecoveryTexts()> &texts);

private:
    Kind m_kind;
    QStringList m_sources;
    QString m_destination;
};

// How an operation ended, for the caller to show.
struct OperationOutcome {
    enum class Result { Done, Failed, Cancelled, NotRun };
    Result result = Result::NotRun;
    QStringList failedEntries;  // the entries that failed or were stopped
    QString logPath;            // the log written; empty when none could be
    QString logError;           // why not

    static OperationOutcome of(const CommandRunner::Outcome &outcome);
};
