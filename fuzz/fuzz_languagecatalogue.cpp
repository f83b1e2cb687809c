// Any system configuration and any catalogue load, and every lookup answers
// as the rule says: the language code is the rest of the first line that
// begins "LanguageType = " ("en-us" without one), and a key's text is the
// rest of the first catalogue line that begins "<key> = ", byte for byte;
// an empty or missing text, or a missing catalogue, gives the key back.
//
// Input, as FuzzedDataProvider takes it: the configuration's bytes, the
// catalogue's bytes, then the keys to look up; the last byte says which of
// the two files are left out (bit 0 the configuration, bit 1 the catalogue).

#include "fuzzsupport.h"
#include "languagecatalogue.h"

#include <QByteArrayView>
#include <QDir>
#include <QList>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

using FuzzSupport::fail;
using FuzzSupport::visible;

namespace {

QByteArray root;
QByteArray configPath;
QByteArray programPath;

// Text up to the first NUL, as a C string sees it.
QByteArray cString(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// The rest of the first line of text that begins with prefix, or nullopt.
std::optional<QByteArray> firstLineAfter(const QByteArray &text, const QByteArray &prefix)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return std::nullopt;
}

QByteArray modelLanguage(const std::optional<QByteArray> &config)
{
    if (!config)
        return "en-us";
    // The code names a file, and a file name ends at a NUL.
    return cString(firstLineAfter(*config, "LanguageType = ").value_or("en-us"));
}

QString modelLookup(const std::optional<QByteArray> &catalogue, const QByteArray &key)
{
    const QString itself = QString::fromUtf8(key);
    if (!catalogue)
        return itself;
    const QByteArray text = cString(*catalogue);
    const std::optional<QByteArray> value = firstLineAfter(text, key + " = ");
    if (!value || value->isEmpty())
        return itself;
    return QString::fromUtf8(*value);
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::keepReportChannel();
    root = FuzzSupport::scratchFolder() + "/root";
    const QByteArray setup = root + "/ezxlocal/download/appwrite/setup";
    if (!QDir().mkpath(QString::fromLocal8Bit(setup)))
        fail("cannot make the handset root", setup);
    configPath = setup + "/ezx_system.cfg";
    programPath = root + "/fm";
    setenv("EZX_ROOT", root.constData(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const uint8_t leftOut = input.ConsumeIntegral<uint8_t>();
    const std::string rawConfig = input.ConsumeRandomLengthString(size);
    const std::string rawCatalogue = input.ConsumeRandomLengthString(size);
    QList<QByteArray> keys;
    while (input.remaining_bytes() > 0 && keys.size() < 16) {
        const std::string key = input.ConsumeRandomLengthString(80);
        keys.append(cString(QByteArray(key.data(), qsizetype(key.size()))));
    }
    if (keys.isEmpty())
        keys.append("FT_QUIT");

    std::optional<QByteArray> config;
    if (!(leftOut & 1)) {
        config = QByteArray(rawConfig.data(), qsizetype(rawConfig.size()));
        if (!FuzzSupport::writeFile(configPath, *config))
            fail("cannot write the configuration", configPath);
    } else {
        ::unlink(configPath.constData());
    }

    const QByteArray language = modelLanguage(config);
    const QByteArray cataloguePath = programPath + '_' + language + ".lng";
    std::optional<QByteArray> catalogue;
    // A code with "/" names a file in a folder that is not there; one too long
    // for a name cannot be written either: both leave the catalogue missing.
    if (!(leftOut & 2) && !language.contains('/')) {
        const QByteArray text(rawCatalogue.data(), qsizetype(rawCatalogue.size()));
        if (FuzzSupport::writeFile(cataloguePath, text))
            catalogue = text;
    }

    {
        LanguageCatalogue lc(programPath.constData());
        if (lc.catalogueFileName() != cataloguePath)
            fail("the catalogue's file name", visible(lc.catalogueFileName()) + " instead of " + visible(cataloguePath));
        keys.append(keys.first()); // a lookup after others answers as the first did
        for (const QByteArray &key : std::as_const(keys)) {
            const QString got = lc.lookup(key.constData());
            const QString expected = modelLookup(catalogue, key);
            if (got != expected) {
                fail("lookup", "config " + (config ? visible(*config) : QByteArray("none")) + "\ncatalogue "
                         + (catalogue ? visible(*catalogue) : QByteArray("none")) + "\nkey " + visible(key)
                         + "\ngot " + visible(got) + "\nexpected " + visible(expected));
            }
        }
    }
    if (catalogue)
        ::unlink(cataloguePath.constData());
    return 0;
}
