// The question before deleting checked entries: how many go, and which.
#include "filedialog.h"

#include "filenamebytes.h"
#include "shellcommands.h"

#include <sys/stat.h>

namespace {

// Named in the question; the rest are counted.
const int NamesShown = 3;

// A link to a folder shows as a folder, as in the listing.
bool isFolder(const QString &path)
{
    struct stat st;
    return ::stat(Handset::encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString filled(QString text, qsizetype count)
{
    return text.replace(QLatin1String("%1"), QString::number(count));
}

}

QString fileDialog::deleteQuestion(const QString &folder, const QStringList &names) const
{
    QStringList entries;
    for (const QString &name : names) {
        // ".." can be checked, but is never deleted: it is not counted either.
        if (ShellCommands::isEntryName(name))
            entries.append(name);
    }
    const qsizetype count = entries.size();
    QString question = count == 1 ? text("FT_CONFIRM_DELETE_ONE") : filled(text("FT_CONFIRM_DELETE_MULTI"), count);
    QStringList shown;
    for (qsizetype i = 0; i < count && i < NamesShown; ++i) {
        QString name = Handset::readableFileName(entries.at(i));
        // A folder goes with all it holds: its name says it is one.
        if (isFolder(ShellCommands::joinInFolder(folder, entries.at(i), ShellCommands::AtRoot::OneSlash)))
            name += QLatin1Char('/');
        shown.append(name);
    }
    question += QLatin1Char(' ') + shown.join(QLatin1String(", "));
    const qsizetype more = count - shown.size();
    if (more > 0)
        question += QLatin1Char(' ') + (more == 1 ? text("FT_AND_MORE_ONE") : filled(text("FT_AND_MORE"), more));
    return question;
}
