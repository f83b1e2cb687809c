#include "platformtranslator.h"

#include "atomicfile.h"
#include "handsetroot.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>

namespace {
const char IdPrefix[] = "TXT_RID_";
const char DefaultLanguage[] = "en-us";
const QByteArrayView LanguagePrefix("LanguageType = ");
const char PlatformFolder[] = "/usr/share/handset/";
}

PlatformTranslator::PlatformTranslator(const QByteArray &language, QObject *parent)
    : QTranslator(parent)
    , m_language(language)
{
    // The first catalogue that reads is taken: only a regular file of sane
    // size, so that a FIFO or a device there can't hang the program.
    QByteArray contents;
    for (const QString &name : catalogueFiles(language)) {
        const Handset::ReadResult read = Handset::readWholeFile(name, contents);
        if (read == Handset::ReadResult::Read) {
            m_file = name;
            break;
        }
        if (read == Handset::ReadResult::NotRegular || read == Handset::ReadResult::TooLarge)
            qDebug("handset.translator: %s: %s, taken as missing", qPrintable(name), Handset::readFailureReason(read));
    }
    if (m_file.isEmpty())
        return;
    for (QByteArray line : contents.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray id = line.left(eq).trimmed();
        if (!id.startsWith(IdPrefix))
            continue;
        m_texts.insert(id, QString::fromUtf8(line.mid(eq + 1).trimmed()));
    }
}

QStringList PlatformTranslator::catalogueFiles(const QByteArray &language)
{
    // A language code goes into a file name: one that could leave the folder
    // is not a language.
    QStringList files;
    const QString code = QString::fromUtf8(language);
    const bool usable = !code.isEmpty() && !code.contains(QLatin1Char('/')) && !code.contains(QChar())
        && code != QLatin1String(".") && code != QLatin1String("..");
    const QString name = QStringLiteral("platform_texts_") + code + QStringLiteral(".txt");
    if (usable)
        files << Handset::rootedPath(QLatin1String(PlatformFolder) + name);
    // The one catalogue a handset may have without a language in its name.
    files << Handset::rootedPath(QLatin1String(PlatformFolder) + QStringLiteral("platform_texts.txt"));
    if (usable && QCoreApplication::instance())
        files << QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    return files;
}

QByteArray PlatformTranslator::systemLanguage()
{
    const QByteArray configured = configuredLanguage();
    return configured.isNull() ? localeLanguage() : configured;
}

QByteArray PlatformTranslator::configuredLanguage(Handset::ReadResult *result)
{
    QByteArray config;
    // Only a regular file of sane size is read: a FIFO or a device there must
    // not hang the program before its window.
    const Handset::ReadResult read = Handset::readWholeFile(configurationFile(), config);
    if (result)
        *result = read;
    if (read != Handset::ReadResult::Read)
        return QByteArray();
    // Whole lines, however long: a long line is never split into pieces that
    // could pass for a line of their own.
    for (qsizetype start = 0; start < config.size();) {
        qsizetype end = config.indexOf('\n', start);
        if (end < 0)
            end = config.size();
        const QByteArrayView line(config.constData() + start, end - start);
        start = end + 1;
        if (line.startsWith(LanguagePrefix)) {
            // The code goes into file names, which end at a NUL byte: past
            // one, a name would lose its ending and name another file.
            QByteArray code = line.sliced(LanguagePrefix.size()).toByteArray();
            const qsizetype nul = code.indexOf('\0');
            if (nul >= 0)
                code.truncate(nul);
            // Set, even when empty: a handset that names its language wins.
            return code.isNull() ? QByteArray("") : code;
        }
    }
    return QByteArray();
}

QByteArray PlatformTranslator::configurationFile()
{
    return QFile::encodeName(Handset::rootedPath(QStringLiteral("/ezxlocal/download/appwrite/setup/ezx_system.cfg")));
}

QByteArray PlatformTranslator::catalogueCode(const QByteArray &localeName)
{
    // "de_DE.UTF-8@euro" -> "de": the language is what comes before the
    // territory, the codeset and the modifier.
    qsizetype end = 0;
    while (end < localeName.size() && !QByteArrayView("_.@-").contains(localeName.at(end)))
        ++end;
    const QByteArray language = localeName.left(end).toLower();
    if (language == "de")
        return "de-de";
    if (language == "fr")
        return "fr-fr";
    if (language == "es")
        return "es-es";
    if (language == "en")
        return DefaultLanguage;
    return QByteArray();
}

QByteArray PlatformTranslator::localeLanguage()
{
    // As gettext does: LANGUAGE is a list of preferences, tried in turn; of
    // LC_ALL, LC_MESSAGES and LANG the first one set is the locale, and a
    // locale without a catalogue (C, POSIX, ja_JP) means English.
    const QByteArray preferences = qgetenv("LANGUAGE");
    for (const QByteArray &name : preferences.split(':')) {
        const QByteArray code = catalogueCode(name);
        if (!code.isEmpty())
            return code;
    }
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray name = qgetenv(variable);
        if (name.isEmpty())
            continue;
        const QByteArray code = catalogueCode(name);
        return code.isEmpty() ? QByteArray(DefaultLanguage) : code;
    }
    return DefaultLanguage;
}

QString PlatformTranslator::translate(const char *, const char *sourceText, const char *disambiguation, int) const
{
    if (!sourceText || qstrncmp(sourceText, IdPrefix, sizeof(IdPrefix) - 1) != 0)
        return QString();
    const auto it = m_texts.constFind(QByteArray(sourceText));
    if (it != m_texts.constEnd() && !it->isEmpty())
        return *it;
    // Without a catalogue entry the comment word ("Options", "Back") is the text.
    if (disambiguation && *disambiguation)
        return QString::fromUtf8(disambiguation);
    return QString();
}
