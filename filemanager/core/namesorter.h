#pragma once

#include "ztextspan.h"

#include <QStringView>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// A name read from a folder: where it lies in the reader's buffer of names and
// the first sixteen bytes of a form of it whose byte order is the order of its
// UTF-16 code units (see the folder reader).
struct NameEntry {
    quint64 head = 0;
    quint64 tail = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

// Sorts the names of a folder while it is still being read, in a few lists
// (the folders, the files): the reader adds them one by one, and every full
// chunk goes to one thread of its own that sorts it by its keys and merges the
// sorted chunks two by two, so that when the reading ends only a few sorted
// runs are left to merge. Without the thread the reader sorts each chunk as
// it fills, which costs the same work on the reader's own thread. The
// order is exactly that of std::sort with QString's operator<: names whose
// keys are equal are put in order by their whole text at the end, once the
// buffer of names no longer moves.
class NameSorter {
public:
    enum class Threads { Background, None };

    NameSorter(int lists, Threads threads);
    ~NameSorter();
    NameSorter(const NameSorter &) = delete;
    NameSorter &operator=(const NameSorter &) = delete;

    void add(int list, const NameEntry &entry)
    {
        Run &chunk = m_lists[size_t(list)].chunk;
        chunk.push_back(sortEntry(entry));
        if (chunk.size() == ChunkSize)
            handOn(list);
    }

    // Ends the sorting, once every name is added: the runs left are cut into
    // stretches of keys that merge side by side, on this thread and on
    // helpers when the sorting had a thread. `names` is the reader's buffer,
    // which no longer moves.
    void finish(QStringView names);
    // Every name added to `list`, in order, as spans of the names; once for
    // each list, after finish().
    std::vector<ZTextSpan> spans(int list);

    // Entries per chunk: small enough to sort within the cache, large enough
    // that the thread is woken rarely.
    static constexpr size_t ChunkSize = 32768;
    // The longest run the merges while reading make.
    static constexpr size_t LongestRun = 8 * ChunkSize;
    // Stretches per list, and the helpers that merge them with the reader.
    static constexpr size_t PartsPerList = 16;
    static constexpr int Helpers = 2;

    // What a sorted name takes: twenty bytes, as a big folder holds a
    // million. The key's last byte gives way to the name's length (255: the
    // length is kept apart), so names alike in their first fifteen bytes go
    // by their whole text; a name's length lies below every key byte, so
    // such names still lie side by side.
#pragma pack(push, 4)
    struct SortEntry {
        quint64 head;
        quint64 tail;
        quint32 offset;
    };
#pragma pack(pop)

private:
    using Run = std::vector<SortEntry>;

    SortEntry sortEntry(const NameEntry &entry)
    {
        const quint32 length = entry.length < LongName ? entry.length : LongName;
        if (length == LongName)
            m_longNames.emplace_back(entry.offset, entry.length);
        return SortEntry{entry.head, (entry.tail & ~quint64(0xff)) | length, entry.offset};
    }
    static constexpr quint32 LongName = 255;

    struct List {
        Run chunk;
        // Sorted by key, each longer than the one after it. Touched by the
        // sorting thread only, until finish() has joined it.
        std::vector<Run> runs;
        size_t total = 0;
        std::vector<ZTextSpan> spans;
    };

    void handOn(int list);
    void work();
    // Sorts a chunk and merges it into the list's runs, as a binary counter carries.
    void takeIn(int list, Run chunk);

    const Threads m_threads;
    std::vector<List> m_lists;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::pair<int, Run>> m_waiting;
    // The offsets and lengths of the names of LongName units or more, in
    // the order they came: by offset.
    std::vector<std::pair<quint32, quint32>> m_longNames;
    bool m_stop = false;
    std::thread m_thread;
};
