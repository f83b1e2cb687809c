#pragma once

#include <QString>

namespace TestSupport {

// A FAT memory card: an image made with mkfs.vfat in a folder of the test's
// and mounted with fusefat on a folder beside it, since the kernel here may
// lack vfat. isMounted() tells whether it worked and error() why not (no
// mkfs.vfat or fusefat, no /dev/fuse), so that a test can skip what needs
// it. Unmounted when the object goes, however the test ends.
//
// fusefat has faults of its own: it ignores truncation, and it answers a
// change of owner or mode with "Function not implemented".
class FatCard {
public:
    // folder must exist; the image and the mount point are made inside it.
    FatCard(const QString &folder, int megabytes = 32);
    ~FatCard();
    FatCard(const FatCard &) = delete;
    FatCard &operator=(const FatCard &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }
    // The card's root folder, without a trailing slash.
    QString path() const { return m_point; }
    // Takes the card out, as a user pulling it mid-copy would; false when it
    // would not go.
    bool unmount();

private:
    QString m_image;
    QString m_point;
    bool m_mounted = false;
    QString m_error;
};

}
