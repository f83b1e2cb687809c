#pragma once

#include <QLocale>
#include <QString>

// The file manager's texts, looked up by key in a ".lng" file beside the
// executable: "<program path>_<language code>.lng", the language taken from
// the system configuration file, or from the user's locale on a machine
// without one. Loaded on the first lookup and kept whole;
// each lookup scans it afresh. A missing file or key gives the key itself.
class LanguageCatalogue {
public:
    explicit LanguageCatalogue(const char *programPath);
    ~LanguageCatalogue();
    LanguageCatalogue(const LanguageCatalogue &) = delete;
    LanguageCatalogue &operator=(const LanguageCatalogue &) = delete;

    QString lookup(const char *key);

    // The file this catalogue reads (or would read), composed as on load.
    QByteArray catalogueFileName() const;
    // The locale of the catalogue's language, for the numbers and sizes its
    // texts are filled with ("1,000" in English, "1.000" in German). The
    // language is looked up once, with the catalogue.
    QLocale locale();
    // The language code the catalogue is chosen by ("de-de").
    static QByteArray languageCode();

private:
    void load();

    char *contents = nullptr;
    const char *programPath = nullptr;
    QByteArray m_language;
    qsizetype m_size = 0;
};
