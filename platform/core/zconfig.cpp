/*
 * Reads and writes keys of an INI file without keeping its contents between calls. The getters and
 * lists go through load(), which reads and parses the whole file into a ZConfigDocument and lets
 * that answer. The writeEntry() overloads turn their value into text and meet in writeEntries(),
 * which resolves the path, takes the lock, re-reads the file, edits the document and replaces the
 * file, in that order. Besides the path, an object holds only m_reported, which load() and
 * report() share so that reading logs at most one debug line.
 */
#include "zconfig.h"

#include "atomicfile.h"
#include "writelock.h"
#include "zconfigdocument.h"

#include <QLoggingCategory>

#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcZConfig, "handset.zconfig")

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

const char *skipReasonText(ZConfigDocument::SkipReason reason)
{
    switch (reason) {
    case ZConfigDocument::SkipReason::Unreadable:
        return "neither a group line, a key nor a comment";
    case ZConfigDocument::SkipReason::NoGroupName:
        return "a \"[\" line that names no group, so the keys below it are in none";
    case ZConfigDocument::SkipReason::InNoGroup:
        return "a key below a \"[\" line that names no group";
    }
    return "not understood";
}

}

// Takes no lock: writers replace the file in one step, so a read meets either the old file or the
// new one. A missing file is an ordinary case and goes unreported.
ZConfigDocument ZConfig::load() const
{
    QByteArray data;
    const Handset::ReadResult read = Handset::readWholeFile(m_path, data);
    if (read != Handset::ReadResult::Read && read != Handset::ReadResult::Missing)
        report(m_path, Handset::readFailureReason(read));
    ZConfigDocument doc(std::move(data));
    // The place of the first line a read passed over, as an editor shows it.
    const ZConfigDocument::Skipped skipped = doc.skipped();
    if (skipped.count > 0 && !m_reported) {
        m_reported = true;
        if (skipped.count == 1)
            qCDebug(lcZConfig, "%s:%lld: %s, skipped", qUtf8Printable(m_path), qlonglong(skipped.firstLine),
                    skipReasonText(skipped.firstReason));
        else
            qCDebug(lcZConfig, "%s:%lld: %s, skipped (%lld lines in all)", qUtf8Printable(m_path),
                    qlonglong(skipped.firstLine), skipReasonText(skipped.firstReason), qlonglong(skipped.count));
    }
    return doc;
}

void ZConfig::report(const QString &file, const char *reason) const
{
    if (m_reported)
        return;
    m_reported = true;
    qCDebug(lcZConfig, "%s: %s, taken as missing", qUtf8Printable(file), reason);
}

ZConfig::ZConfig(const QString &path, bool create)
    : m_path(path)
{
    Q_UNUSED(create);
}

QString ZConfig::path() const
{
    return m_path;
}

QString ZConfig::readEntry(const QString &group, const QString &key, const QString &def) const
{
    // A key stored with nothing after its "=" is present, so it reads as empty text and not as
    // def.
    return load().value(group, key).value_or(def);
}

bool ZConfig::readBoolEntry(const QString &group, const QString &key, bool def) const
{
    const std::optional<QString> stored = load().value(group, key);
    if (!stored)
        return def;
    const QString v = stored->trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("off"))
        return false;
    // Numbers come after the words: "-3" is true and "0" false, while "2.5", an empty value or a
    // number too large for an int gives def.
    bool ok = false;
    const int n = v.toInt(&ok, 10);
    return ok ? n != 0 : def;
}

int ZConfig::readNumEntry(const QString &group, const QString &key, int def) const
{
    const std::optional<QString> stored = load().value(group, key);
    if (!stored)
        return def;
    bool ok = false;
    // Base 10 is fixed, so "010" reads as 10 and "0x10" gives def; so does a number outside the
    // range of int.
    const int n = stored->trimmed().toInt(&ok, 10);
    return ok ? n : def;
}

Handset::WriteResult ZConfig::writeEntry(const QString &group, const QString &key, const QString &value)
{
    return writeText(group, key, value);
}

Handset::WriteResult ZConfig::writeEntry(const QString &group, const QString &key, const QByteArray &value)
{
    return writeText(group, key, QString::fromUtf8(value));
}

Handset::WriteResult ZConfig::writeEntry(const QString &group, const QString &key, const char *value)
{
    return writeText(group, key, QString::fromUtf8(value));
}

Handset::WriteResult ZConfig::writeEntry(const QString &group, const QString &key, bool value)
{
    // Stored as a word that readBoolEntry() takes back.
    return writeText(group, key, boolText(value));
}

Handset::WriteResult ZConfig::writeEntry(const QString &group, const QString &key, int value)
{
    return writeText(group, key, QString::number(value));
}

QStringList ZConfig::groupList() const
{
    return load().groups();
}

QStringList ZConfig::keyList(const QString &group) const
{
    return load().keys(group);
}

QList<QPair<QString, QStringList>> ZConfig::groupsAndKeys() const
{
    const ZConfigDocument doc = load();
    const QStringList groups = doc.groups();
    QList<QPair<QString, QStringList>> result;
    result.reserve(groups.size());
    for (const QString &group : groups)
        result.append({group, doc.keys(group)});
    return result;
}

// Makes a batch of one, so that a single key passes the same lock, re-read and size check as many.
Handset::WriteResult ZConfig::writeText(const QString &group, const QString &key, const QString &value)
{
    Changes one;
    one.m_changes.append({group, key, value});
    return writeEntries(one);
}

// Hands its argument back, so a return can wrap any result; success logs nothing. Unlike report(),
// it warns at every failure, not once per object.
Handset::WriteResult ZConfig::refuse(Handset::WriteResult why) const
{
    if (!why.ok())
        qCWarning(lcZConfig, "%s: not written: %s", qUtf8Printable(m_path), why.text());
    return why;
}

Handset::WriteResult ZConfig::writeEntries(const Changes &changes)
{
    using Handset::WriteResult;
    // An empty batch takes no lock and creates no file.
    if (changes.m_changes.isEmpty())
        return WriteResult::Written;
    // Two links to one file must share its lock, so the lock is the target's.
    const QString target = Handset::resolvedFilePath(m_path);
    if (target.isEmpty())
        return refuse(WriteResult::NotRegularFile);
    // Held until the function returns. It has to come before the read below, or another writer's
    // change made between read and replace would be lost.
    const Handset::WriteLock lock(target);
    if (!lock.isLocked())
        return refuse(lock.failure());

    QByteArray old;
    const Handset::ReadResult read = Handset::readWholeFile(target, old);
    // Rewriting a file we could not read would throw its other keys away,
    // and a FIFO or device is not ours to replace.
    switch (read) {
    case Handset::ReadResult::Read:
    // Goes on with no old bytes, so the replace below creates the file.
    case Handset::ReadResult::Missing:
        break;
    case Handset::ReadResult::NotRegular:
        return refuse(WriteResult::NotRegularFile);
    case Handset::ReadResult::TooLarge:
        return refuse(WriteResult::TooLarge);
    case Handset::ReadResult::Failed:
        return refuse(WriteResult::Unreadable);
    }

    // Built from a copy, unlike in load(), because old is compared with the result further down.
    ZConfigDocument doc(old);
    // Applied in order, so of two changes to one key the later one stays, on a single line.
    for (const Changes::Change &c : changes.m_changes)
        doc.setValue(c.group, c.key, c.value);
    const QByteArray data = doc.bytes();
    // Setting "size=3" to 3 gives the same bytes, and the file is then left alone.
    if (read == Handset::ReadResult::Read && data == old)
        return WriteResult::Written;
    // Past the reader's limit the file would read as missing from then on,
    // every setting as its default, and every later write would fail.
    if (data.size() > Handset::MaxReadableFileSize)
        return refuse(WriteResult::TooLarge);
    return refuse(Handset::replaceFileAtomically(target, data));
}

// Only queues the change; nothing is checked or written before writeEntries(). The other overloads
// convert their value and end here.
ZConfig::Changes &ZConfig::Changes::set(const QString &group, const QString &key, const QString &value)
{
    m_changes.append({group, key, value});
    return *this;
}

ZConfig::Changes &ZConfig::Changes::set(const QString &group, const QString &key, const QByteArray &value)
{
    return set(group, key, QString::fromUtf8(value));
}

ZConfig::Changes &ZConfig::Changes::set(const QString &group, const QString &key, const char *value)
{
    return set(group, key, QString::fromUtf8(value));
}

ZConfig::Changes &ZConfig::Changes::set(const QString &group, const QString &key, bool value)
{
    return set(group, key, boolText(value));
}

ZConfig::Changes &ZConfig::Changes::set(const QString &group, const QString &key, int value)
{
    return set(group, key, QString::number(value));
}
