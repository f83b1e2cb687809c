#pragma once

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
    // The language code the catalogue is chosen by ("de-de").
    static QByteArray languageCode();

private:
    void load();

    char *contents = nullptr;
    const char *programPath = nullptr;
    qsizetype m_size = 0;
};
