#pragma once

#include <QByteArray>

#include <optional>

// What the file system that holds a folder can keep. A phone's memory card is
// FAT or exFAT: no owners, no modes, no links, names compared without case and
// a smaller set of name characters; FAT also stops a file at 4 GiB.
class MediumTraits {
public:
    enum class Kind {
        Ordinary,
        Fat,
        ExFat,
    };

    // The medium under an existing folder (its path as bytes). A folder that
    // can't be looked at reads as an ordinary medium: the command then says
    // what is wrong.
    static MediumTraits of(const QByteArray &folder);
    // The medium as a test or a caller that already knows it would have it.
    static MediumTraits ofKind(Kind kind);

    Kind kind() const { return m_kind; }
    bool isFat() const { return m_kind != Kind::Ordinary; }
    bool keepsOwnersAndModes() const { return m_kind == Kind::Ordinary; }
    bool holdsSymlinks() const { return m_kind == Kind::Ordinary; }
    bool namesIgnoreCase() const { return m_kind != Kind::Ordinary; }
    // The largest file the medium holds, none when it sets no limit of its own.
    std::optional<qint64> largestFile() const;
    // Whether the medium takes the name as it stands: FAT refuses " * / : < >
    // ? \ | and control characters, and a name that ends in a dot or a blank.
    bool takesName(const QByteArray &name) const;

    // Free bytes for the user on the medium under the folder, none when the
    // folder can't be looked at.
    static std::optional<qint64> freeBytes(const QByteArray &folder);

    // Whether both folders lie on one mount, where a move is a rename. The
    // mount is told by its id where the kernel gives one, since two bind
    // mounts of one file system share st_dev but still can't rename between
    // them. False when either can't be looked at.
    static bool sameMount(const QByteArray &a, const QByteArray &b);

    // The kind a mount of that type is, from /proc/self/mountinfo's type field
    // ("vfat", "msdos", "exfat", "fuse.fusefat", "fuse.exfat", ...).
    static Kind kindOfMountType(const QByteArray &type);

private:
    explicit MediumTraits(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind = Kind::Ordinary;
};
