#pragma once

#include "atomicfile.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTranslator>

// Answers the platform's TXT_RID_... identifiers from the platform catalogue of
// the system language; without an entry, the comment word passed along
// ("Options", "Back", ...) is the text. Any other source text is left
// untranslated, so Qt returns it unchanged.
class PlatformTranslator : public QTranslator {
    Q_OBJECT
public:
    // Reads the catalogue of the language given (a code such as "de-de"),
    // once, when the translator is made.
    explicit PlatformTranslator(const QByteArray &language = systemLanguage(), QObject *parent = nullptr);
    explicit PlatformTranslator(QObject *parent) : PlatformTranslator(systemLanguage(), parent) {}

    // The places a catalogue of "TXT_RID_X = text" lines is looked for, in
    // order; the first that opens is read. The handset's own platform folder
    // comes first, then the catalogue shipped beside the running program.
    static QStringList catalogueFiles(const QByteArray &language);

    // The phone's system language: the LanguageType of the system
    // configuration file, byte for byte; without one, the user's locale.
    static QByteArray systemLanguage();
    // The language the handset's system configuration names: null when the
    // file or its line is missing. `result` tells how the file read.
    static QByteArray configuredLanguage(Handset::ReadResult *result = nullptr);
    // The system configuration file, under the handset root.
    static QByteArray configurationFile();
    // The catalogue code of the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES,
    // LANG): "de-de", "fr-fr", "es-es", or "en-us" for anything else.
    static QByteArray localeLanguage();
    // The same for one locale name such as "de_DE.UTF-8"; empty when the
    // name's language has no catalogue.
    static QByteArray catalogueCode(const QByteArray &localeName);

    QByteArray language() const { return m_language; }
    QString loadedFile() const { return m_file; }

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;

private:
    QByteArray m_language;
    QString m_file;
    QHash<QByteArray, QString> m_texts;
};
