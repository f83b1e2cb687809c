#pragma once

#include <QByteArray>
#include <QString>

namespace TestSupport {

// A small tmpfs mounted on a folder of the test's, to stand for a full or a
// read-only medium. Mounting needs the right to (root, in most containers);
// isMounted() tells whether it worked and error() why not, so that a test can
// skip just the rows that need it. Unmounted when the object goes, however
// the test ends.
class TmpfsMount {
public:
    // options as for mount -o, e.g. "size=64k,mode=0700"
    TmpfsMount(const QString &folder, const QByteArray &options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return m_mounted; }
    // Makes the mounted medium read-only, with what was written to it kept:
    // a write-protected card, which stops root too. False when it can't.
    bool remountReadOnly();
    QString error() const { return m_error; }

private:
    QByteArray m_point;
    QByteArray m_options;
    bool m_mounted = false;
    QString m_error;
};

// Fills the file system that will hold the file to its last byte, by writing
// the file until the medium says it is full; false when it never says so.
bool fillUp(const QString &file);

}
