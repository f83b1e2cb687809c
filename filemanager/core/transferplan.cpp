#include "transferplan.h"

#include "filenamebytes.h"
#include "mediumtraits.h"
#include "pastechecks.h"
#include "pasterecord.h"
#include "shellcommands.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

bool exists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

}

TransferPlan::TransferPlan(Kind kind, const QString &source, const QString &destinationFolder, PasteRecord *record)
    : m_kind(kind)
    , m_record(record)
    , m_source(Handset::encodeFileName(source))
    , m_destinationFolder(Handset::encodeFileName(destinationFolder))
{
    QByteArray name = m_source;
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    name = name.mid(name.lastIndexOf('/') + 1);
    m_destination = EntryTree::join(m_destinationFolder, name);

    struct stat st;
    if (::lstat(m_destination.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            m_before = Before::Link;
        else
            m_before = S_ISDIR(st.st_mode) ? Before::Folder : Before::Other;
    }
    m_sourceIsFolder = ::lstat(m_source.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    m_acrossMounts = kind == Kind::Move && !MediumTraits::sameMount(parentOf(m_source), m_destinationFolder);
    m_ordinaryMedium = MediumTraits::of(m_destinationFolder).keepsOwnersAndModes();
}

QByteArray TransferPlan::asideFor(const QByteArray &path)
{
    return m_record ? m_record->asideOf(path) : QByteArray();
}

QByteArray TransferPlan::prepare()
{
    if (m_kind == Kind::Move && !m_acrossMounts) {
        // Folder into folder: merged by renames here, entry by entry.
        if (m_before == Before::Folder && m_sourceIsFolder)
            return QByteArray();
        // A folder where a link or file stands: that steps aside first, and
        // comes back unless the folder took its name.
        if (m_before != Before::Absent && m_before != Before::Folder && m_sourceIsFolder) {
            m_aside = asideFor(m_destination);
            if (m_aside.isEmpty() || ::rename(m_destination.constData(), m_aside.constData()) != 0)
                m_aside.clear();
        }
        return ShellCommands::moveAsCommand(m_source, m_destination);
    }
    if (m_acrossMounts)
        m_sourceBefore = EntryTree::scan(m_source);
    // Without a note (none could be made) the name is the same kind of
    // hidden name, only no later start would know of it.
    if (m_record) {
        m_temporary = m_record->temporaryIn(m_destinationFolder);
    } else {
        PasteRecord unnoted;
        m_temporary = unnoted.temporaryIn(m_destinationFolder);
    }
    const auto keeps = m_ordinaryMedium ? ShellCommands::Keep::Everything : ShellCommands::Keep::ContentsAndTimes;
    return ShellCommands::copyAsCommand(m_source, m_temporary, keeps);
}

TransferPlan::Report TransferPlan::complete(int waitStatus)
{
    Report report;
    const bool succeeded = waitStatus != -1 && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;

    if (m_kind == Kind::Move && !m_acrossMounts) {
        if (m_before == Before::Folder && m_sourceIsFolder) {
            EntryTree::Placed placed;
            EntryTree::place(m_source, m_destination, EntryTree::Leftovers::Keep, EntryTree::FolderAttributes::Leave,
                             [this](const QByteArray &path) { return asideFor(path); }, &placed);
            if (exists(m_source)) {
                report.failed = true;
                report.kept = placed.kept + placed.missed;
                report.replaced = placed.replaced;
                report.stayed << m_source;
            } else {
                report.replaced << m_destination;
            }
            return report;
        }
        if (!m_aside.isEmpty()) {
            if (succeeded && exists(m_destination)) {
                EntryTree::remove(m_aside);
            } else if (!exists(m_destination) && ::rename(m_aside.constData(), m_destination.constData()) == 0) {
                report.kept << m_destination;
            }
        } else if (!succeeded && m_before != Before::Absent) {
            report.kept << m_destination;
        }
        report.failed = !succeeded;
        if (succeeded && m_before != Before::Absent)
            report.replaced << m_destination;
        return report;
    }

    if (!succeeded) {
        // Nothing of the copy had a name of the user's yet.
        if (exists(m_temporary)) {
            EntryTree::remove(m_temporary);
            report.removed << m_destination;
        }
        if (m_before != Before::Absent)
            report.kept << m_destination;
        report.failed = true;
        return report;
    }

    // A card's file system (FUSE ones among them) is checked once the copy
    // is in place; an ordinary one reports every rename that fails.
    const EntryTree::Stamps made = m_ordinaryMedium ? EntryTree::Stamps() : EntryTree::scan(m_temporary);
    EntryTree::Placed placed;
    EntryTree::place(m_temporary, m_destination, EntryTree::Leftovers::Remove,
                     m_ordinaryMedium ? EntryTree::FolderAttributes::Copy : EntryTree::FolderAttributes::Leave,
                     [this](const QByteArray &path) { return asideFor(path); }, &placed);
    // Each entry of the copy must be there under its name now: a file system
    // that loses what it renames must not pass for one that took it
    // (fusefat empties a folder it renames).
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        const QByteArray path = it.key().isEmpty() ? m_destination : m_destination + '/' + it.key();
        EntryTree::Stamp now;
        if (placed.kept.contains(path) || placed.missed.contains(path))
            continue;
        if (!EntryTree::stampOf(path, &now) || (now.mode & S_IFMT) != (it->mode & S_IFMT)
            || (S_ISREG(now.mode) && now.size != it->size))
            report.missing << path;
    }
    std::sort(report.missing.begin(), report.missing.end());
    if (!report.missing.isEmpty())
        report.failed = true;
    if (!placed.kept.isEmpty() || !placed.missed.isEmpty() || !exists(m_destination)) {
        EntryTree::remove(m_temporary);
        report.failed = true;
        report.kept = placed.kept;
        report.replaced = placed.replaced;
        report.removed = placed.missed;
    } else if (exists(m_temporary)) {
        report.discard = m_temporary;
    }
    if (m_kind == Kind::Move) {
        // The source gives up entries only to a copy that is whole.
        if (report.failed)
            report.stayed << m_source;
        else
            EntryTree::removeArrived(m_source, m_destination, m_sourceBefore,
                                     m_ordinaryMedium ? EntryTree::Times::Exact : EntryTree::Times::Coarse, &report.stayed);
        if (!report.stayed.isEmpty())
            report.failed = true;
    }
    // A paste of several entries that fails later names the ones it had
    // already replaced whole.
    if (!report.failed && m_before != Before::Absent)
        report.replaced = {m_destination};
    return report;
}

QStringList TransferPlan::existingNames(const QString &folder, const QStringList &names)
{
    QStringList existing;
    const QByteArray base = Handset::encodeFileName(folder);
    for (const QString &name : names) {
        if (!ShellCommands::isEntryName(name))
            continue;
        const QByteArray bytes = Handset::encodeFileName(name);
        if (exists(EntryTree::join(base, bytes)) || !PasteChecks::caseClash(base, bytes).isEmpty())
            existing << name;
    }
    return existing;
}
