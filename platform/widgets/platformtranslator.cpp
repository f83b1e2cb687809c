/*
 * Reads a catalogue of identifiers and texts once into a hash, from which translate answers. A
 * catalogue that can't be opened leaves the hash empty, and the comment words stand in.
 */
#include "platformtranslator.h"

#include "handsetroot.h"

#include <QFile>

namespace {
const char IdPrefix[] = "TXT_RID_";
}

PlatformTranslator::PlatformTranslator(QObject *parent)
    : QTranslator(parent)
{
    QFile file(catalogueFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int eq = line.indexOf('=');
        // Skips both a line without "=" (-1) and one with nothing before it (0). Only the first
        // "=" divides the line, so the text may contain more.
        if (eq <= 0)
            continue;
        const QByteArray id = line.left(eq).trimmed();
        if (!id.startsWith(IdPrefix))
            continue;
        m_texts.insert(id, QString::fromUtf8(line.mid(eq + 1).trimmed()));
    }
}

QString PlatformTranslator::catalogueFile()
{
    return Handset::rootedPath(QStringLiteral("/usr/share/handset/platform_texts.txt"));
}

QString PlatformTranslator::translate(const char *, const char *sourceText, const char *disambiguation, int) const
{
    // The array's size counts its closing zero byte; without the -1 only the bare prefix would
    // match.
    if (!sourceText || qstrncmp(sourceText, IdPrefix, sizeof(IdPrefix) - 1) != 0)
        return QString();
    const auto it = m_texts.constFind(QByteArray(sourceText));
    // An identifier with an empty text counts as missing.
    if (it != m_texts.constEnd() && !it->isEmpty())
        return *it;
    // Without a catalogue entry the comment word ("Options", "Back") is the text.
    if (disambiguation && *disambiguation)
        return QString::fromUtf8(disambiguation);
    return QString();
}
