#pragma once

// Shared by the suites that walk every screen of a program in each language:
// the texts every shipped catalogue holds, sorted by language, and the check
// that a screen shows none of another language's.

#include "platformtranslator.h"
#include "testsupport.h"
#include "zmessagedlg.h"
#include "znoticedlg.h"
#include "zoptionsmenu.h"
#include "zpopup.h"
#include "zsinglecapturedlg.h"
#include "zsoftkey.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace LanguageWalk {

// The four languages: the file manager's and the platform's code, and the
// settings program's language file.
struct Language {
    QByteArray code;
    QString vorlaineName;
};
inline const QList<Language> &languages()
{
    static const QList<Language> all = {
        {"en-us", QStringLiteral("English")},
        {"de-de", QStringLiteral("Deutsch")},
        {"fr-fr", QStringLiteral("Francais")},
        {"es-es", QStringLiteral("Espanol")},
    };
    return all;
}

// A text as it can stand on screen: what comes before a "%1" placeholder.
inline QString shownPart(QString text)
{
    const qsizetype placeholder = text.indexOf(QLatin1String("%1"));
    if (placeholder >= 0)
        text.truncate(placeholder);
    return text.trimmed();
}

inline void addValues(QSet<QString> *texts, const QByteArray &bytes, const QRegularExpression &entry)
{
    for (const QByteArray &line : bytes.split('\n')) {
        const QRegularExpressionMatch match = entry.match(QString::fromUtf8(line).trimmed());
        if (match.hasMatch()) {
            // The settings program's files write a line break as "\n".
            for (const QString &part : match.captured(1).split(QLatin1String("\\n")))
                texts->insert(shownPart(part));
        }
    }
}

// Every text of one language: the file manager's catalogue, the platform's
// and the settings program's language file, as shipped beside the programs.
// English adds the words built into the code, which show when a catalogue
// lacks a text.
inline QSet<QString> textsOf(const Language &language)
{
    const QString bin = QStringLiteral(HANDSET_BIN_DIR);
    const QString code = QString::fromLatin1(language.code);
    QSet<QString> texts;
    static const QRegularExpression catalogueEntry(QStringLiteral("^[A-Z][A-Z0-9_]* = (.+)$"));
    static const QRegularExpression iniEntry(QStringLiteral("^[A-Z][A-Z0-9_]* *= *(.+)$"));
    addValues(&texts, TestSupport::readFile(bin + QStringLiteral("/filemanager_") + code + QStringLiteral(".lng")),
              catalogueEntry);
    addValues(&texts, TestSupport::readFile(bin + QStringLiteral("/platform_texts_") + code + QStringLiteral(".txt")),
              catalogueEntry);
    addValues(&texts, TestSupport::readFile(bin + QStringLiteral("/lang/") + language.vorlaineName + QStringLiteral(".ini")),
              iniEntry);
    if (language.code == "en-us") {
        // translate("context", "TXT_RID_...", "word") and read("KEY", "default").
        static const QRegularExpression builtIn(
            QStringLiteral("(?:\"TXT_RID_[A-Z_]+\",\\s*|read\\(\"[A-Z0-9_]+\",\\s*)\"([^\"]+)\""));
        for (const QString &folder : {QStringLiteral("/platform"), QStringLiteral("/vorlaine")}) {
            const QDir dir(QStringLiteral(HANDSET_SOURCE_DIR) + folder);
            for (const QString &name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
                const QString source = QString::fromUtf8(TestSupport::readFile(dir.filePath(name)));
                for (auto it = builtIn.globalMatch(source); it.hasNext();)
                    for (const QString &part : it.next().captured(1).split(QLatin1String("\\n")))
                        texts.insert(shownPart(part));
            }
        }
    }
    texts.remove(QString());
    return texts;
}

// The texts of the other languages that this one does not share.
inline QSet<QString> foreignTexts(const Language &language)
{
    QSet<QString> foreign;
    for (const Language &other : languages()) {
        if (other.code != language.code)
            foreign += textsOf(other);
    }
    return foreign - textsOf(language);
}

// What the screens showed, gathered as the walk goes.
class Seen {
public:
    void add(const QString &where, const QString &text)
    {
        if (!text.trimmed().isEmpty())
            m_texts.append({where, text});
    }
    void addSoftKeys(const QString &where, const ZSoftKey *keys)
    {
        add(where + QStringLiteral(" left key"), keys->shownText(0));
        add(where + QStringLiteral(" right key"), keys->shownText(1));
    }
    void addMenu(const QString &where, const ZOptionsMenu *menu)
    {
        for (int i = 0; i < menu->count(); ++i) {
            add(where + QStringLiteral(" menu"), menu->text(i));
            if (const ZOptionsMenu *sub = menu->submenu(i))
                addMenu(where + QStringLiteral(" submenu"), sub);
        }
    }
    // Everything a modal popup shows: title, instruction line, message,
    // prompt and both soft keys.
    void addPopup(const QString &where, ZPopup *popup)
    {
        add(where + QStringLiteral(" title"), popup->title());
        add(where + QStringLiteral(" instruction"), popup->instructText());
        if (auto *message = qobject_cast<ZMessageDlg *>(popup))
            add(where + QStringLiteral(" text"), message->text());
        if (auto *notice = qobject_cast<ZNoticeDlg *>(popup))
            add(where + QStringLiteral(" text"), notice->text());
        if (auto *capture = qobject_cast<ZSingleCaptureDlg *>(popup))
            add(where + QStringLiteral(" prompt"), capture->prompt());
        addSoftKeys(where, popup->getSoftKey());
    }
    // Reads the popup, then presses the key given: the action of a ModalAnswer.
    std::function<void(ZPopup *)> readThenPress(const QString &where, Qt::Key key)
    {
        return [this, where, key](ZPopup *popup) {
            addPopup(where, popup);
            TestSupport::pressKey(popup, key);
        };
    }

    int count() const { return int(m_texts.size()); }
    bool contains(const QString &text) const
    {
        for (const auto &seen : m_texts) {
            if (seen.second == text)
                return true;
        }
        return false;
    }

    // The texts of another language found on screen: a whole text, or one
    // of three words or more standing as words inside a longer one.
    QStringList foreignFound(const QSet<QString> &foreign) const
    {
        QStringList found;
        for (const auto &seen : m_texts) {
            const QString shown = seen.second.trimmed();
            for (const QString &text : foreign) {
                const bool whole = shownPart(shown) == text;
                const bool inside = text.size() >= 5 && text.contains(QLatin1Char(' '))
                    && QRegularExpression(QStringLiteral("(^|\\W)") + QRegularExpression::escape(text)
                                          + QStringLiteral("(\\W|$)"))
                           .match(shown)
                           .hasMatch();
                if (whole || inside)
                    found << seen.first + QStringLiteral(": \"") + shown + QStringLiteral("\" is \"") + text
                            + QStringLiteral("\" of another language");
            }
        }
        return found;
    }

private:
    QList<QPair<QString, QString>> m_texts;
};

// The platform translator of one language, ahead of every other for as long
// as it lives.
class LanguageTranslator {
public:
    explicit LanguageTranslator(const QByteArray &code) : m_translator(code)
    {
        QCoreApplication::installTranslator(&m_translator);
    }
    ~LanguageTranslator() { QCoreApplication::removeTranslator(&m_translator); }

private:
    PlatformTranslator m_translator;
};

}
