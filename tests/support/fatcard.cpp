/*
 * Builds a FAT card for a test by driving external programs in a fixed order: check the tools and
 * /dev/fuse, size the image, format it, mount it, then ask the kernel whether the mount is there.
 * The constructor stops at the first step that fails and leaves the reason in m_error with
 * m_mounted still false. That flag then decides whether unmount(), which the destructor also
 * calls, has work to do.
 */
#include "fatcard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/vfs.h>
#include <unistd.h>

namespace TestSupport {

namespace {

constexpr long FuseMagic = 0x65735546;

// Waits up to 30 seconds; a program that can't start, crashes, hangs or exits non-zero gives
// false. Both output channels are merged, so *error carries what the tool printed, and it is
// written on failure only.
bool run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll()).trimmed();
        return false;
    }
    return true;
}

bool isFuseMount(const QString &point)
{
    struct statfs fs {};
    return ::statfs(QFile::encodeName(point).constData(), &fs) == 0 && static_cast<long>(fs.f_type) == FuseMagic;
}

}

FatCard::FatCard(const QString &folder, int megabytes)
    : m_image(folder + QStringLiteral("/card.img"))
    , m_point(folder + QStringLiteral("/card"))
{
    for (const char *tool : {"mkfs.vfat", "fusefat", "fusermount"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
            && QStandardPaths::findExecutable(QString::fromLatin1(tool), {QStringLiteral("/sbin"), QStringLiteral("/usr/sbin")}).isEmpty()) {
            m_error = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
            return;
        }
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_error = QStringLiteral("/dev/fuse can't be opened");
        return;
    }
    QFile image(m_image);
    // The cast comes first so that the product is computed in 64 bits: 2048 megabytes is
    // 2147483648 bytes, one more than an int holds.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(megabytes) * 1024 * 1024)) {
        m_error = QStringLiteral("the card's image could not be made");
        return;
    }
    image.close();
    if (!QDir().mkpath(m_point)) {
        m_error = QStringLiteral("the card's mount point could not be made");
        return;
    }
    QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"));
    if (mkfs.isEmpty())
        mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), {QStringLiteral("/sbin"), QStringLiteral("/usr/sbin")});
    if (!run(mkfs, {m_image}, &m_error))
        return;
    // fusefat goes to the background once the card is mounted.
    if (!run(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), m_image, m_point}, &m_error))
        return;
    m_mounted = isFuseMount(m_point);
    if (!m_mounted)
        m_error = QStringLiteral("fusefat started but the card is not mounted");
}

FatCard::~FatCard()
{
    unmount();
}

bool FatCard::unmount()
{
    // A card that was not mounted, or is already out, counts as success, so a test may unmount and
    // let the destructor call this again.
    if (!m_mounted)
        return true;
    QString error;
    // Lazily, so that a file a failed test left open cannot keep it mounted.
    if (!run(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), m_point}, &error))
        return false;
    m_mounted = false;
    return true;
}

}
