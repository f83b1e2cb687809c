// Details of the highlighted entry: name, kind, size, time, permissions and
// the free space of its medium, in a notice; a folder's size is counted in
// the background while the notice shows.
#include "filedialog.h"

#include "filenamebytes.h"
#include "foldertally.h"
#include "languagecatalogue.h"
#include "mediumtraits.h"
#include "operationdialogs.h"
#include "shellcommands.h"
#include "znoticedlg.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often the notice shows the count of a folder while it grows.
const int CountIntervalMs = 200;

// Dates and figures as the user's language writes them.
QLocale userLocale()
{
    return QLocale(QString::fromLatin1(LanguageCatalogue::languageCode()).replace(QLatin1Char('-'), QLatin1Char('_')));
}

QString permissionsOf(mode_t mode)
{
    QString text;
    const char letters[] = "rwx";
    for (int shift = 6; shift >= 0; shift -= 3) {
        for (int bit = 0; bit < 3; ++bit)
            text += (mode >> (shift + 2 - bit)) & 1 ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    }
    return text;
}

QString linkTarget(const QByteArray &path)
{
    QByteArray target(4096, '\0');
    const ssize_t got = ::readlink(path.constData(), target.data(), size_t(target.size()));
    if (got < 0)
        return QString();
    target.truncate(got);
    return Handset::decodeFileName(target);
}

// What stays the same while the notice shows.
struct Facts {
    QString name;
    QString kind;
    QString target;   // where a link points; empty for anything else
    bool folder = false;
    bool sized = false;   // a file, or a link to one: its own size
    qint64 size = 0;
    QDateTime modified;
    mode_t mode = 0;
    std::optional<qint64> freeBytes;
};

}

void fileDialog::details()
{
    const QString name = currentName();
    if (!ShellCommands::isEntryName(name))
        return;
    const QString path = fullPath(currentDir, name);
    const QByteArray native = Handset::encodeFileName(path);
    struct stat own;
    if (::lstat(native.constData(), &own) != 0) {
        OperationDialogs::showError(text("FT_DETAILS"), text("FT_ENTRY_GONE") + Handset::readableFileName(name));
        return;
    }
    // A link is described by what it points to, and says where that is.
    struct stat st = own;
    Facts facts;
    facts.name = Handset::readableFileName(name);
    const bool link = S_ISLNK(own.st_mode);
    const bool reached = !link || ::stat(native.constData(), &st) == 0;
    if (link)
        facts.target = Handset::readableFileName(linkTarget(native));
    if (!reached)
        facts.kind = text("FT_KIND_LINK_BROKEN");
    else if (S_ISDIR(st.st_mode))
        facts.kind = text(link ? "FT_KIND_LINK_FOLDER" : "FT_KIND_FOLDER");
    else if (S_ISREG(st.st_mode))
        facts.kind = text(link ? "FT_KIND_LINK_FILE" : "FT_KIND_FILE");
    else
        facts.kind = text("FT_KIND_OTHER");
    facts.folder = reached && S_ISDIR(st.st_mode);
    facts.sized = reached && S_ISREG(st.st_mode);
    facts.size = st.st_size;
    facts.modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
    facts.mode = st.st_mode;
    facts.freeBytes = MediumTraits::freeBytes(facts.folder ? native : Handset::encodeFileName(currentDir));

    const QLocale locale = userLocale();
    const auto sizeText = [&](qint64 bytes) {
        QString shown = locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
        if (bytes >= 1024)
            shown += QLatin1String(" (") + text("FT_BYTES").replace(QLatin1String("%1"), locale.toString(bytes))
                + QLatin1Char(')');
        return shown;
    };
    std::unique_ptr<FolderTally> tally;
    if (facts.folder)
        tally = std::make_unique<FolderTally>(native);
    const auto lines = [&]() {
        QStringList lines;
        lines << text("FT_DETAIL_NAME") + facts.name;
        lines << text("FT_DETAIL_KIND") + facts.kind;
        if (link)
            lines << text("FT_DETAIL_TARGET") + facts.target;
        if (tally) {
            const FolderTally::Count count = tally->count();
            const QString state = !count.done    ? QLatin1Char(' ') + text("FT_COUNTING")
                                  : count.partial ? QLatin1Char(' ') + text("FT_COUNT_PARTIAL")
                                                  : QString();
            lines << text("FT_DETAIL_SIZE") + sizeText(count.bytes) + state;
            lines << text("FT_DETAIL_ENTRIES") + locale.toString(count.entries) + state;
        } else if (facts.sized) {
            lines << text("FT_DETAIL_SIZE") + sizeText(facts.size);
        }
        if (reached) {
            lines << text("FT_DETAIL_MODIFIED") + locale.toString(facts.modified, QLocale::ShortFormat);
            lines << text("FT_DETAIL_PERMISSIONS") + permissionsOf(facts.mode);
        }
        lines << text("FT_DETAIL_FREE")
                + (facts.freeBytes ? locale.formattedDataSize(*facts.freeBytes, 1, QLocale::DataSizeTraditionalFormat)
                                   : text("FT_UNKNOWN"));
        return lines.join(QLatin1Char('\n'));
    };

    auto notice = std::make_unique<ZNoticeDlg>(2, 0, text("FT_DETAILS"), lines(), nullptr, nullptr, true, 0);
    if (tally) {
        auto *poll = new QTimer(notice.get());
        poll->setInterval(CountIntervalMs);
        ZNoticeDlg *shown = notice.get();
        FolderTally *counting = tally.get();
        connect(poll, &QTimer::timeout, shown, [=] {
            if (counting->count().done)
                poll->stop();
            shown->setText(lines());
        });
        poll->start();
    }
    notice->exec();
    // Closing the notice stops the count: the tally goes before the notice's timer could ask again.
    notice.reset();
    tally.reset();
}
