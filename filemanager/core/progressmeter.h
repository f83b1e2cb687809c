#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <memory>
#include <optional>

#include <sys/types.h>

// Measures how far a run of commands has got, for the progress line. Writes:
// the share of the sources' size that the commands' own processes have
// written, read from /proc so that other writers on the medium don't count;
// the sources are counted on a thread of their own, so that the first
// command starts at once. Removals: the entries gone from the folder's file
// system, from its free inodes.
class ProgressMeter {
public:
    enum class Measure { None, Writes, Removals };

    ProgressMeter();
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter &) = delete;
    ProgressMeter &operator=(const ProgressMeter &) = delete;

    // Folders and sources as the bytes of their names.
    void measureWrites(const QByteArray &destinationFolder, const QByteArrayList &sources);
    void measureRemovals(const QByteArray &folder);
    Measure measure() const { return m_measure; }

    // Notes where the folder's file system stands before the first command.
    void begin();
    // Starts counting the sources, once the first command runs.
    void startCounting();
    // Stops the count; what was shown stays.
    void stop();
    // A shell of the run has ended: what it wrote keeps counting.
    void shellEnded(pid_t shell);

    // The share done, 0 to 99 and never going back, with group the process
    // group running now (0 for none); none until the sources are counted
    // and found to hold bytes.
    std::optional<int> share(pid_t group);
    // The entries removed so far, never going back; none when the file
    // system does not tell.
    std::optional<qint64> removed();

    struct Files {
        qint64 arrived = 0;
        qint64 total = 0;
    };
    // How many of the sources' files (links and other non-folders too) have
    // arrived whole in the destination so far, never going back: a copy of
    // many small files moves this where the share of bytes hardly moves.
    // None until the sources are counted.
    std::optional<Files> files() const;

private:
    struct Counter;

    Measure m_measure = Measure::None;
    QByteArray m_folder;
    qint64 m_freeFilesAtStart = 0;
    int m_shownShare = 0;
    qint64 m_shownRemoved = 0;
    qint64 m_writtenBefore = 0;
    QByteArrayList m_sources;
    std::shared_ptr<Counter> m_counter;
};
