#pragma once

#include <QHash>
#include <QTranslator>

// Answers the platform's TXT_RID_... identifiers. With a platform catalogue
// installed under the handset root it gives that catalogue's text; otherwise the
// comment word passed along ("Options", "Back", ...). Any other source text is
// left untranslated, so Qt returns it unchanged.
class PlatformTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit PlatformTranslator(QObject *parent = nullptr);

    // "TXT_RID_X = text" lines; the file is read once, when the translator is made.
    static QString catalogueFile();

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;

private:
    QHash<QByteArray, QString> m_texts;
};
