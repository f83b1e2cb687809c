#pragma once

#include "folderlisting.h"

#include <functional>

// The folder a program lists first, read while its application object and
// window are still being set up: a big folder takes longer to read than the
// rest of the start, so the two go side by side instead of one after the
// other. The window takes the reading over when it lists that folder.
class EarlyFolderRead {
public:
    using Delivery = std::function<void(FolderListing::CompactListing)>;

    // Starts reading on a thread of its own; once per process. `meanwhile`
    // runs on that thread while a big folder's records are read, or once the
    // reading of a small one is out.
    static void start(const QString &path, const QString &nameFilter, FolderListing::Entries entries,
                      const std::function<void()> &meanwhile = {});
    // When the reading started is of exactly this folder, filter and entries,
    // `deliver` gets its result, on the reading's thread, or at once on the
    // caller's when it is done already; true then. False for any other
    // folder, and for every call after the first.
    static bool handOver(const QString &path, const QString &nameFilter, FolderListing::Entries entries,
                         Delivery deliver);
    // Runs `task` on the reading's thread once the reading and what ran
    // meanwhile are done: work the program can leave to that thread once its
    // application object is made. The thread waits for the first call (an
    // empty task lets it end) or for stop(). False, and the task never run,
    // for an empty task, when the reading was stopped or never started, and
    // for every call after the first.
    static bool runAfter(std::function<void()> task);
    // Ends a reading once handed over or refused (its result, if handed
    // over, is delivered incomplete), drops a task not begun and waits for
    // its thread; does nothing before that.
    static void stop();
};
