/*
 * Finds a text by scanning a file held in memory for the line that begins with its key. The first
 * lookup() calls load(), which reads the file named by catalogueFileName() into contents, a
 * NUL-terminated buffer that later lookups scan again. languageCode() chooses the language, and
 * catalogueFileName() asks it anew at each call; m_language is locale()'s own copy.
 */
#include "languagecatalogue.h"

#include "atomicfile.h"
#include "handsetroot.h"
#include "platformtranslator.h"

#include <QByteArrayView>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

void debugLine(const char *format, const QByteArray &argument)
{
    std::fprintf(stderr, format, argument.constData());
}

// Only a regular file of sane size is read, opened so that a FIFO or device
// can't block; anything else is taken as missing.
Handset::ReadResult readWholeFile(const QByteArray &fileName, QByteArray *data)
{
    return Handset::readWholeFile(fileName, *data);
}

bool isRefused(Handset::ReadResult read)
{
    return read == Handset::ReadResult::NotRegular || read == Handset::ReadResult::TooLarge;
}

}

// Only the pointer is kept: the string must outlive the catalogue, and the destructor doesn't free
// it. With null, lookup() gives an empty text and reads nothing.
LanguageCatalogue::LanguageCatalogue(const char *programPath)
    : programPath(programPath)
{
}

LanguageCatalogue::~LanguageCatalogue()
{
    delete[] contents;
    contents = nullptr;
    programPath = nullptr;
}

QByteArray LanguageCatalogue::languageCode()
{
    // The handset's system language; on a machine without one, the user's locale.
    Handset::ReadResult read = Handset::ReadResult::Missing;
    const QByteArray configured = PlatformTranslator::configuredLanguage(&read);
    if (isRefused(read))
        std::fprintf(stderr, "liblc --debug--: error get system config '%s': %s\n",
                     PlatformTranslator::configurationFile().constData(), Handset::readFailureReason(read));
    // Only a null code falls back to the locale. An empty one that is not null is kept, and the
    // file name then ends in "_.lng".
    return configured.isNull() ? PlatformTranslator::localeLanguage() : configured;
}

QLocale LanguageCatalogue::locale()
{
    if (m_language.isNull())
        m_language = languageCode();
    return QLocale(QString::fromLatin1(m_language).replace(QLatin1Char('-'), QLatin1Char('_')));
}

QByteArray LanguageCatalogue::catalogueFileName() const
{
    if (!programPath)
        return QByteArray();
    return QByteArray(programPath) + '_' + languageCode() + ".lng";
}

void LanguageCatalogue::load()
{
    const QByteArray fileName = catalogueFileName();
    QByteArray data;
    const Handset::ReadResult read = readWholeFile(fileName, &data);
    if (read != Handset::ReadResult::Read) {
        if (isRefused(read))
            std::fprintf(stderr, "liblc --debug--: error get lngfile '%s': %s\n", fileName.constData(),
                         Handset::readFailureReason(read));
        else
            debugLine("liblc --debug--: error get lngfile '%s'\n", fileName);
        // A one-byte buffer instead of null: lookup() loads whenever contents is null, so a
        // missing file would otherwise be tried again for each text.
        contents = new char[1];
        contents[0] = '\0';
        m_size = 0;
        return;
    }
    contents = new char[size_t(data.size()) + 1];
    std::memcpy(contents, data.constData(), size_t(data.size()));
    contents[data.size()] = '\0';
    // The text is read as a C string: anything after a NUL byte is not part of it.
    m_size = qsizetype(std::strlen(contents));
    debugLine("liblc --debug--: read lngfile '%s'\n", fileName);
}

QString LanguageCatalogue::lookup(const char *key)
{
    if (!programPath)
        return QString(QLatin1String(""));
    if (!contents)
        load();
    if (contents[0] == '\0')
        return QString::fromUtf8(key);

    // The separator is part of the match: key "ok" looks for "ok = ", so neither "okay = Fine" nor
    // "ok=Fine" answers it.
    const QByteArray prefix = QByteArray(key) + " = ";
    const QByteArrayView text(contents, m_size);
    QByteArrayView value;
    bool found = false;
    qsizetype start = 0;
    while (start < text.size() && !found) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        if (line.startsWith(prefix)) {
            value = line.sliced(prefix.size());
            // The first line with the key wins; a later duplicate is never reached.
            found = true;
        }
        start = end + 1;
    }
    // An empty value counts as a missing one, so the caller gets the key rather than a blank.
    if (found && !value.isEmpty())
        return QString::fromUtf8(value);

    debugLine("liblc --debug--: error get key '%s'\n", QByteArray(key));
    return QString::fromUtf8(key);
}
