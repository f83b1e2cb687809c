/*
 * Asks Linux about the file system under a folder and tells from it which files and names fit
 * there. of() sorts the statfs() type into a Kind; a FUSE mount takes the longer way through
 * stat(), fuseMountType() and kindOfMountType(). The object then holds only that Kind, so
 * largestFile() and takesName() ask the system nothing, while freeBytes() and sameMount() ask it
 * at each call.
 */
#include "mediumtraits.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

namespace {

constexpr long MsdosMagic = 0x4d44;
constexpr long ExfatMagic = 0x2011BAB0;
constexpr long FuseMagic = 0x65735546;

// A FUSE mount tells its file system only by the type /proc/self/mountinfo
// gives it; the line is the one whose device numbers are the folder's.
QByteArray fuseMountType(dev_t device)
{
    QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountinfo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wanted = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    const QList<QByteArray> lines = mountinfo.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // id parent major:minor root point options [optional fields] - type source super
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields.at(2) != wanted)
            continue;
        // The optional fields vary in number, so the lone dash marks the place. In "36 35 0:52 /
        // /mnt/card rw shared:7 - fuse.exfat card rw", counted from 0, it is field 7 and the type
        // field 8.
        const qsizetype dash = fields.indexOf("-");
        if (dash >= 0 && dash + 1 < fields.size())
            return fields.at(dash + 1);
    }
    return {};
}

}

MediumTraits MediumTraits::of(const QByteArray &folder)
{
    struct statfs fs {};
    if (::statfs(folder.constData(), &fs) != 0)
        return MediumTraits(Kind::Ordinary);
    switch (static_cast<long>(fs.f_type)) {
    case MsdosMagic:
        return MediumTraits(Kind::Fat);
    case ExfatMagic:
        return MediumTraits(Kind::ExFat);
    case FuseMagic: {
        struct stat st {};
        if (::stat(folder.constData(), &st) != 0)
            return MediumTraits(Kind::Ordinary);
        // A mount not found gives an empty type, which kindOfMountType() takes as Ordinary.
        return MediumTraits(kindOfMountType(fuseMountType(st.st_dev)));
    }
    default:
        return MediumTraits(Kind::Ordinary);
    }
}

MediumTraits MediumTraits::ofKind(Kind kind)
{
    return MediumTraits(kind);
}

MediumTraits::Kind MediumTraits::kindOfMountType(const QByteArray &type)
{
    if (type == "vfat" || type == "msdos" || type == "fuse.fusefat" || type == "fuse.vfat")
        return Kind::Fat;
    if (type == "exfat" || type == "fuse.exfat" || type == "fuse.exfat-fuse")
        return Kind::ExFat;
    return Kind::Ordinary;
}

std::optional<qint64> MediumTraits::largestFile() const
{
    // 4294967295 bytes, one less than 4 GiB: FAT keeps a file's size in 32 bits.
    if (m_kind == Kind::Fat)
        return Q_INT64_C(0xFFFFFFFF);
    return std::nullopt;
}

bool MediumTraits::takesName(const QByteArray &name) const
{
    if (!isFat())
        return !name.isEmpty() && !name.contains('/');
    if (name.isEmpty() || name.endsWith('.') || name.endsWith(' '))
        return false;
    for (const char c : name) {
        // Where char is signed, the bytes of "é" (0xC3 0xA9) would be negative and count as
        // control characters below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
        switch (c) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

std::optional<qint64> MediumTraits::freeBytes(const QByteArray &folder)
{
    struct statvfs fs {};
    if (::statvfs(folder.constData(), &fs) != 0)
        return std::nullopt;
    // Widened before multiplying: 1048576 blocks of 4096 bytes make 4294967296, one more than 32
    // bits can hold.
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

bool MediumTraits::sameMount(const QByteArray &a, const QByteArray &b)
{
    struct statx first;
    struct statx second;
    if (::statx(AT_FDCWD, a.constData(), 0, STATX_INO | STATX_MNT_ID, &first) != 0
        || ::statx(AT_FDCWD, b.constData(), 0, STATX_INO | STATX_MNT_ID, &second) != 0)
        return false;
    if (first.stx_dev_major != second.stx_dev_major || first.stx_dev_minor != second.stx_dev_minor)
        return false;
    // stx_mask tells whether the kernel filled in the mount id. Unless both have it, equal device
    // numbers decide, and two bind mounts of one file system count as one mount.
    if ((first.stx_mask & STATX_MNT_ID) && (second.stx_mask & STATX_MNT_ID))
        return first.stx_mnt_id == second.stx_mnt_id;
    return true;
}
