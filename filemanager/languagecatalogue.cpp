#include "languagecatalogue.h"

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

// Reads a whole file through stdio; false when it can't be opened or read
// (a folder opens but fails to read, and counts as unreadable).
bool readWholeFile(const QByteArray &fileName, QByteArray *data)
{
    std::FILE *file = std::fopen(fileName.constData(), "rb");
    if (!file)
        return false;
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        data->append(chunk, qsizetype(got));
        if (got < sizeof chunk) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    return ok;
}

}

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
    return PlatformTranslator::systemLanguage();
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
    if (!readWholeFile(fileName, &data)) {
        debugLine("liblc --debug--: error get lngfile '%s'\n", fileName);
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
            found = true;
        }
        start = end + 1;
    }
    if (found && !value.isEmpty())
        return QString::fromUtf8(value);

    debugLine("liblc --debug--: error get key '%s'\n", QByteArray(key));
    return QString::fromUtf8(key);
}
