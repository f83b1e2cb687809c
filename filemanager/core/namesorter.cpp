#include "namesorter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include <sys/mman.h>
#include <utility>

namespace {

using Entry = NameSorter::SortEntry;
using LongNames = std::vector<std::pair<quint32, quint32>>;

// An object rather than a function, so that the sort and the merges inline it.
struct KeyLess {
    bool operator()(const Entry &a, const Entry &b) const
    {
        return a.head < b.head || (a.head == b.head && a.tail < b.tail);
    }
};
constexpr KeyLess keyLess;

// The keys alone, without the lengths in their last byte.
bool sameKey(const Entry &a, const Entry &b)
{
    return a.head == b.head && a.tail >> 8 == b.tail >> 8;
}

bool keyOnlyLess(const Entry &a, const Entry &b)
{
    return a.head < b.head || (a.head == b.head && a.tail >> 8 < b.tail >> 8);
}

quint32 lengthOf(const Entry &entry, const LongNames &longNames)
{
    const quint32 length = quint32(entry.tail & 0xff);
    if (length < 255)
        return length;
    const auto found = std::lower_bound(longNames.begin(), longNames.end(), std::make_pair(entry.offset, quint32(0)));
    return found != longNames.end() && found->first == entry.offset ? found->second : length;
}

// Gives the pages of a run that a merge has read to the end back to the
// system while it goes on: the run itself is freed only once it is read
// whole, and until then a big folder's names would lie in memory twice.
class Release {
public:
    explicit Release(const Entry *from)
        : m_done(reinterpret_cast<uintptr_t>(from))
    {
    }
    void upTo(const Entry *read)
    {
        const uintptr_t end = reinterpret_cast<uintptr_t>(read) & ~(Step - 1);
        if (end >= m_done + Step) {
            const uintptr_t from = (m_done + Page - 1) & ~(Page - 1);
            if (end > from)
                ::madvise(reinterpret_cast<void *>(from), end - from, MADV_DONTNEED);
            m_done = end;
        }
    }

private:
    static constexpr uintptr_t Page = 4096;
    static constexpr uintptr_t Step = 16 * Page;
    uintptr_t m_done;
};

// std::merge, giving back what it has read.
std::vector<Entry> merged(const std::vector<Entry> &a, const std::vector<Entry> &b)
{
    std::vector<Entry> out;
    out.reserve(a.size() + b.size());
    Release releaseA(a.data());
    Release releaseB(b.data());
    auto i = a.begin();
    auto j = b.begin();
    size_t count = 0;
    while (i != a.end() && j != b.end()) {
        out.push_back(keyLess(*j, *i) ? *j++ : *i++);
        if ((++count & 0xffff) == 0) {
            releaseA.upTo(a.data() + (i - a.begin()));
            releaseB.upTo(b.data() + (j - b.begin()));
        }
    }
    out.insert(out.end(), i, a.end());
    out.insert(out.end(), j, b.end());
    return out;
}

// One stretch of the key space, from each run the entries whose keys lie in
// it: the stretches merge on their own, side by side.
struct Part {
    std::vector<std::pair<const Entry *, const Entry *>> ranges;
    size_t size = 0;
    std::ptrdiff_t list = 0;
    std::vector<ZTextSpan> spans;
};

// Merges a part's ranges into its spans; names whose keys are equal come
// out side by side and are then put in order by their text.
void mergePart(Part &part, QStringView names, const LongNames &longNames)
{
    auto &ranges = part.ranges;
    // Spans of its own, written as the runs are given back: the list's
    // spans are made of them only once the runs are gone.
    std::vector<ZTextSpan> &out = part.spans;
    out.reserve(part.size);
    std::vector<std::pair<size_t, size_t>> ties;
    size_t tieFrom = 0;
    bool inTie = false;
    Entry last{};
    bool any = false;
    std::vector<Release> releases;
    for (const auto &range : ranges)
        releases.emplace_back(range.first);
    for (size_t count = 1;; ++count) {
        if ((count & 0xfff) == 0) {
            for (size_t r = 0; r < ranges.size(); ++r)
                releases[r].upTo(ranges[r].first);
        }
        size_t best = ranges.size();
        for (size_t r = 0; r < ranges.size(); ++r) {
            if (ranges[r].first != ranges[r].second
                && (best == ranges.size() || keyLess(*ranges[r].first, *ranges[best].first)))
                best = r;
        }
        if (best == ranges.size())
            break;
        const Entry &entry = *ranges[best].first++;
        if (any && sameKey(last, entry)) {
            if (!inTie)
                tieFrom = out.size() - 1;
            inTie = true;
        } else if (inTie) {
            ties.emplace_back(tieFrom, out.size());
            inTie = false;
        }
        out.push_back(ZTextSpan{entry.offset, lengthOf(entry, longNames)});
        last = entry;
        any = true;
    }
    if (inTie)
        ties.emplace_back(tieFrom, out.size());
    for (const auto &[from, to] : ties) {
        std::sort(out.begin() + qsizetype(from), out.begin() + qsizetype(to), [names](const ZTextSpan &x, const ZTextSpan &y) {
            return names.mid(x.offset, x.length) < names.mid(y.offset, y.length);
        });
    }
}
}

NameSorter::NameSorter(int lists, Threads threads)
    : m_threads(threads)
    , m_lists(size_t(lists))
{
    for (List &list : m_lists)
        list.chunk.reserve(ChunkSize);
    if (m_threads == Threads::Background)
        m_thread = std::thread([this] { work(); });
}

NameSorter::~NameSorter()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
        m_waiting.clear();
    }
    m_wake.notify_one();
    m_thread.join();
}

void NameSorter::handOn(int list)
{
    Run &chunk = m_lists[size_t(list)].chunk;
    if (m_threads == Threads::None) {
        takeIn(list, std::move(chunk));
    } else {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_waiting.emplace_back(list, std::move(chunk));
        }
        m_wake.notify_one();
    }
    chunk = Run();
    chunk.reserve(ChunkSize);
}

void NameSorter::work()
{
    for (;;) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait(hold, [this] { return m_stop || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;
        std::pair<int, Run> next = std::move(m_waiting.front());
        m_waiting.pop_front();
        hold.unlock();
        takeIn(next.first, std::move(next.second));
    }
}

void NameSorter::takeIn(int list, Run chunk)
{
    std::sort(chunk.begin(), chunk.end(), keyLess);
    std::vector<Run> &runs = m_lists[size_t(list)].runs;
    runs.push_back(std::move(chunk));
    // Runs of about equal length merge, so the merges cost n log n in all and
    // the last few runs are long ones; up to a length, so that no long merge
    // is left to wait for when the reading ends.
    while (runs.size() >= 2 && runs[runs.size() - 2].size() <= runs.back().size()
           && runs.back().size() < LongestRun) {
        Run both = merged(runs[runs.size() - 2], runs.back());
        runs.pop_back();
        runs.back() = std::move(both);
    }
}

void NameSorter::finish(QStringView names)
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    std::vector<Part> parts;
    for (List &list : m_lists) {
        if (!list.chunk.empty())
            takeIn(int(&list - m_lists.data()), std::move(list.chunk));
        list.chunk = Run();
        size_t total = 0;
        for (const Run &run : list.runs)
            total += run.size();
        list.total = total;
        if (total == 0)
            continue;
        // Stretches bounded by keys of the longest run at even steps: equal
        // keys never lie in two stretches, whatever their names' lengths.
        const Run &longest = list.runs.front();
        const size_t count = std::min<size_t>(PartsPerList, longest.size());
        std::vector<const Entry *> from(list.runs.size());
        for (size_t r = 0; r < list.runs.size(); ++r)
            from[r] = list.runs[r].data();
        for (size_t p = 1; p <= count; ++p) {
            Part part;
            const Entry *bound = p < count ? &longest[longest.size() * p / count] : nullptr;
            size_t size = 0;
            for (size_t r = 0; r < list.runs.size(); ++r) {
                const Entry *end = list.runs[r].data() + list.runs[r].size();
                const Entry *to = bound ? std::lower_bound(from[r], end, *bound, keyOnlyLess) : end;
                part.ranges.emplace_back(from[r], to);
                size += size_t(to - from[r]);
                from[r] = to;
            }
            part.size = size;
            part.list = &list - m_lists.data();
            parts.push_back(std::move(part));
        }
    }
    // The parts go to this thread and to as many helpers as the sorting had.
    std::atomic_size_t next{0};
    const auto work = [&] {
        for (size_t p = next++; p < parts.size(); p = next++)
            mergePart(parts[p], names, m_longNames);
    };
    std::vector<std::thread> helpers;
    if (m_threads == Threads::Background) {
        for (int i = 0; i < Helpers; ++i)
            helpers.emplace_back(work);
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
    for (List &list : m_lists) {
        std::vector<Run>().swap(list.runs);
        list.spans.reserve(list.total);
    }
    for (Part &part : parts) {
        std::vector<ZTextSpan> &spans = m_lists[part.list].spans;
        spans.insert(spans.end(), part.spans.begin(), part.spans.end());
        std::vector<ZTextSpan>().swap(part.spans);
    }
}

std::vector<ZTextSpan> NameSorter::spans(int list)
{
    return std::move(m_lists[size_t(list)].spans);
}
