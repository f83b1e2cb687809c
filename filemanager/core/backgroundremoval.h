#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <memory>

// The old entries a paste has replaced go after its popup has closed: on some
// disks removing ten thousand files takes longer than writing them, and by
// then nothing under a user's name is in them. One thread removes them in
// the order handed over. Their names stay out of the window's listing, and
// every new operation waits until they are gone, so that no command meets a
// tree that is being emptied. A stopped program leaves them to the paste's
// note, which is held until they are gone.
class BackgroundRemoval {
public:
    // Removes path and everything in it, without following a link; `keep`
    // (the paste's note) is let go once it is gone.
    static void removeLater(const QByteArray &path, std::shared_ptr<void> keep);

    // The names in folder handed over in this run, removed or not, so that a
    // listing read just before one went does not show it either.
    static QByteArrayList namesIn(const QByteArray &folder);

    // Whether every removal handed over has ended.
    static bool isIdle();
    // Waits until it has; at the program's end, and in the benchmark.
    static void waitUntilIdle();
};
