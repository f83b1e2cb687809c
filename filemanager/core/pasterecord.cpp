/*
 * Keeps a locked note on disk of the names a paste has half made, and cleans up after pastes whose
 * note is no longer locked. The constructor makes the note and holds its lock through m_fd;
 * temporaryIn() and asideOf() write a line to it before they hand out a name, and the destructor
 * removes it. recoverStopped() reads the lines back in the order written, acting only on names
 * that carry the note's own token.
 */
#include "pasterecord.h"

#include "atomicfile.h"
#include "entrytree.h"
#include "handsetroot.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every temporary or aside name begins so, then the paste's own token: a
// note never names an entry a user made, however alike it looks.
const char NamePrefix[] = ".fmpaste-";
const char NoteSuffix[] = ".paste";

// The mask covers every right of group and others: 0700 passes, 0750 leaves 050 and fails. With
// lstat a link fails too, even one that leads to a private folder.
bool isPrivateFolder(const QByteArray &folder)
{
    struct stat st;
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
}

QByteArray privateFolder(const QByteArray &folder)
{
    // A folder already there is no failure here; the check below decides whether it may be used.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return QByteArray();
    return isPrivateFolder(folder) ? folder : QByteArray();
}

QByteArray baseName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Guards the removals and renames in recoverStopped(): a path read from a note counts only if its
// last part carries that note's token.
bool madeBy(const QByteArray &path, const QByteArray &token)
{
    return baseName(path).startsWith(NamePrefix + token + '-');
}

}

PasteRecord::PasteRecord()
{
    // Padded to sixteen digits, so 0xab becomes 00000000000000ab.
    m_token = QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
    const QByteArray notes = QFile::encodeName(folder());
    if (notes.isEmpty())
        return;
    // Locked before it gets the name a start looks for, so no start ever
    // takes a note of a paste that is just beginning for a stopped one.
    const QByteArray making = notes + "/." + m_token + NoteSuffix;
    // Close-on-exec matters for the lock: a command that inherited the descriptor would keep the
    // note held after this program ended.
    m_fd = ::open(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    m_path = notes + '/' + m_token + NoteSuffix;
    if (::flock(m_fd, LOCK_EX) != 0 || ::rename(making.constData(), m_path.constData()) != 0) {
        ::unlink(making.constData());
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    // recoverStopped() passes over this line; the lock, not the pid, tells whether a paste runs.
    note("pid " + QByteArray::number(qint64(::getpid())));
}

// The name goes before the descriptor and its lock, so a start that lists the folder later finds
// no unlocked note.
PasteRecord::~PasteRecord()
{
    if (m_fd < 0)
        return;
    ::unlink(m_path.constData());
    ::close(m_fd);
}

QByteArray PasteRecord::namePrefix()
{
    return QByteArray(NamePrefix);
}

QString PasteRecord::folder()
{
    QByteArray base;
    if (!Handset::rootFolder().isEmpty()) {
        base = QFile::encodeName(Handset::rootedPath(QStringLiteral("/tmp")));
        QDir().mkpath(QFile::decodeName(base));
    } else {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(runtime))
            base = privateFolder(runtime + "/filemanager");
        // Also reached when the runtime folder is private but its subfolder could not be made so.
        if (base.isEmpty())
            base = privateFolder(QFile::encodeName(QDir::tempPath()) + "/filemanager-" + QByteArray::number(::geteuid()));
    }
    if (base.isEmpty())
        return QString();
    return QFile::decodeName(privateFolder(base + "/pastes"));
}

void PasteRecord::note(const QByteArray &line)
{
    if (m_fd < 0)
        return;
    const QByteArray bytes = line + '\n';
    Handset::writeAll(m_fd, bytes);
}

QByteArray PasteRecord::nextName(const QByteArray &folder)
{
    for (;;) {
        // The counter never goes back, so one paste doesn't hand out a name twice; the name is
        // only looked up here, not created.
        const QByteArray path = EntryTree::join(folder, NamePrefix + m_token + '-' + QByteArray::number(++m_names));
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 && errno == ENOENT)
            return path;
    }
}

QByteArray PasteRecord::temporaryIn(const QByteArray &folder)
{
    const QByteArray path = nextName(folder);
    // Hex keeps blanks and line breaks in a path from splitting the line: "/a b" becomes 2f612062.
    note("temp " + path.toHex());
    return path;
}

QByteArray PasteRecord::asideOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // The same folder, so that moving the entry back is a plain rename; for "/a" the slash is at 0
    // and the folder is "/".
    const QByteArray aside = nextName(slash <= 0 ? QByteArray("/") : path.left(slash));
    note("aside " + aside.toHex() + ' ' + path.toHex());
    return aside;
}

PasteRecord::Recovered PasteRecord::recoverStopped()
{
    Recovered recovered;
    const QByteArray notes = QFile::encodeName(folder());
    if (notes.isEmpty())
        return recovered;
    for (const QByteArray &name : EntryTree::names(notes)) {
        // A leading dot marks a note whose maker has not yet locked and renamed it.
        if (!name.endsWith(NoteSuffix) || name.startsWith('.'))
            continue;
        const QByteArray path = notes + '/' + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // Held: its paste is still running, in this program or another.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
            || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QFile file;
        QByteArray text;
        if (file.open(fd, QIODevice::ReadOnly))
            text = file.readAll();
        // QFile leaves open a descriptor it was handed, so the lock lasts until the note is
        // unlinked.
        file.close();
        // sizeof counts the closing zero byte, hence 7 - 1 = 6 bytes cut for the suffix.
        const QByteArray token = name.left(name.size() - int(sizeof NoteSuffix - 1));
        for (const QByteArray &line : text.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2 && fields[0] == "temp") {
                const QByteArray temp = QByteArray::fromHex(fields[1]);
                struct stat t;
                if (madeBy(temp, token) && ::lstat(temp.constData(), &t) == 0) {
                    EntryTree::remove(temp);
                    recovered.removed << temp;
                }
            } else if (fields.size() == 3 && fields[0] == "aside") {
                const QByteArray aside = QByteArray::fromHex(fields[1]);
                const QByteArray real = QByteArray::fromHex(fields[2]);
                struct stat a;
                struct stat r;
                // Nothing under the aside name means the old entry was not moved yet or is already
                // dealt with.
                if (!madeBy(aside, token) || ::lstat(aside.constData(), &a) != 0)
                    continue;
                // The new entry takes the name only once it is whole.
                if (::lstat(real.constData(), &r) == 0) {
                    EntryTree::remove(aside);
                    recovered.replaced << real;
                } else if (::rename(aside.constData(), real.constData()) == 0) {
                    recovered.restored << real;
                }
            }
        }
        ::unlink(path.constData());
        ::close(fd);
    }
    return recovered;
}
