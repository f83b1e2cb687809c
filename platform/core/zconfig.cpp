#include "zconfig.h"

#include "atomicfile.h"
#include "zconfigdocument.h"

#include <optional>

namespace {

ZConfigDocument load(const QString &path)
{
    QByteArray data;
    Handset::readWholeFile(path, data);
    return ZConfigDocument(data);
}

std::optional<QString> lookup(const QString &path, const QString &group, const QString &key)
{
    return load(path).value(group, key);
}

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
    return lookup(m_path, group, key).value_or(def);
}

bool ZConfig::readBoolEntry(const QString &group, const QString &key, bool def) const
{
    const std::optional<QString> stored = lookup(m_path, group, key);
    if (!stored)
        return def;
    const QString v = stored->trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("off"))
        return false;
    bool ok = false;
    const int n = v.toInt(&ok, 10);
    return ok ? n != 0 : def;
}

int ZConfig::readNumEntry(const QString &group, const QString &key, int def) const
{
    const std::optional<QString> stored = lookup(m_path, group, key);
    if (!stored)
        return def;
    bool ok = false;
    const int n = stored->trimmed().toInt(&ok, 10);
    return ok ? n : def;
}

bool ZConfig::writeEntry(const QString &group, const QString &key, const QString &value)
{
    return writeText(group, key, value);
}

bool ZConfig::writeEntry(const QString &group, const QString &key, const QByteArray &value)
{
    return writeText(group, key, QString::fromUtf8(value));
}

bool ZConfig::writeEntry(const QString &group, const QString &key, const char *value)
{
    return writeText(group, key, QString::fromUtf8(value));
}

bool ZConfig::writeEntry(const QString &group, const QString &key, bool value)
{
    return writeText(group, key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool ZConfig::writeEntry(const QString &group, const QString &key, int value)
{
    return writeText(group, key, QString::number(value));
}

QStringList ZConfig::groupList() const
{
    return load(m_path).groups();
}

QStringList ZConfig::keyList(const QString &group) const
{
    return load(m_path).keys(group);
}

bool ZConfig::writeText(const QString &group, const QString &key, const QString &value)
{
    QByteArray old;
    const Handset::ReadResult read = Handset::readWholeFile(m_path, old);
    // Rewriting a file we could not read would throw its other keys away.
    if (read == Handset::ReadResult::Failed)
        return false;

    ZConfigDocument doc(old);
    doc.setValue(group, key, value);
    const QByteArray data = doc.bytes();
    if (read == Handset::ReadResult::Read && data == old)
        return true;
    return Handset::replaceFileAtomically(m_path, data);
}
