// The checks before a paste asks its question: a destination the entries
// can't go to, too little room, and what a memory card can't hold. Each
// refusal is a notice that changes nothing; the marked entries stay marked,
// so that the user can walk on to another folder.
#include "filedialog.h"

#include "filenamebytes.h"
#include "operationdialogs.h"
#include "pastechecks.h"
#include "zsoftkey.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// How long the walk may take before the please-wait popup shows: a blink
// goes unseen, anything longer must not look like a frozen phone.
const int CheckQuietMs = 150;

// The unfit entries listed in a notice; the rest are counted.
const int UnfitShown = 6;

}

PasteChecks::Verdict fileDialog::walkPaste(bool moving, const QString &folder, const QStringList &names)
{
    // The walk runs on a thread of its own, so that a big tree never
    // freezes the keys; past a blink a please-wait popup shows, and its
    // Cancel stops the walk and the paste. The popup is shown, not run with
    // exec(): it is no question, and ends by itself when the walk does.
    struct Shared {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        PasteChecks::Verdict verdict;
        QPointer<QEventLoop> loop;  // GUI thread only
    };
    auto shared = std::make_shared<Shared>();
    const PasteChecks::Kind kind = moving ? PasteChecks::Kind::Move : PasteChecks::Kind::Copy;
    const QString destination = currentDir;
    std::thread walker([shared, kind, folder, names, destination] {
        shared->verdict = PasteChecks::check(kind, folder, names, destination, &shared->cancel);
        shared->done = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared] {
                if (shared->loop)
                    shared->loop->quit();
            },
            Qt::QueuedConnection);
    });

    {
        QEventLoop quiet;
        shared->loop = &quiet;
        QTimer::singleShot(CheckQuietMs, &quiet, &QEventLoop::quit);
        if (!shared->done)
            quiet.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!shared->done) {
        ZPopup popup(1, nullptr, nullptr, true, 0, 0);
        popup.setTitle(text(moving ? "FT_MOVE" : "FT_COPY"));
        popup.setInstructText(text("FT_CHECKING"));
        popup.setSoftkeyText(QString(), text("FT_CANCEL"));
        // The left key has nothing to do here; taken, it does not close the popup.
        popup.getSoftKey()->setClickedSlot(ZPopup::LeftKey, &popup, SLOT(raise()));
        QEventLoop waiting;
        shared->loop = &waiting;
        connect(&popup, &ZPopup::rightSoftkeyClicked, &waiting, [shared, &waiting] {
            shared->cancel = true;
            waiting.quit();
        });
        popup.show();
        if (!shared->done)
            waiting.exec();
        popup.hide();
    }
    shared->loop = nullptr;
    walker.join();
    PasteChecks::Verdict verdict = std::move(shared->verdict);
    if (shared->cancel)
        verdict.cancelled = true;
    return verdict;
}

bool fileDialog::checkPaste(bool moving, QStringList *names)
{
    const QString folder = multiSource ? sourcePath
                                       : sourcePath.left(qMax(1, int(sourcePath.lastIndexOf(QLatin1Char('/')))));
    const PasteChecks::Verdict verdict = walkPaste(moving, folder, *names);
    if (verdict.cancelled)
        return false;
    const QString title = text(moving ? "FT_MOVE" : "FT_COPY");

    if (verdict.refusal != PasteChecks::Refusal::None) {
        const char *key = verdict.refusal == PasteChecks::Refusal::OntoItself ? "FT_CHECK_ONTO_ITSELF"
                                                                               : "FT_CHECK_INTO_ITSELF";
        OperationDialogs::showError(title, text(key).replace(QLatin1String("%1"),
                                                             Handset::readableFileName(verdict.refusedName)));
        return false;
    }

    if (verdict.unfitCount > 0) {
        QStringList shown;
        for (const PasteChecks::UnfitEntry &entry : verdict.unfit) {
            if (shown.size() == UnfitShown)
                break;
            const char *why = entry.why == PasteChecks::Unfit::Link       ? "FT_UNFIT_LINK"
                              : entry.why == PasteChecks::Unfit::TooLarge ? "FT_UNFIT_LARGE"
                              : entry.why == PasteChecks::Unfit::Twin     ? "FT_UNFIT_TWIN"
                                                                          : "FT_UNFIT_NAME";
            shown << Handset::readableFileName(Handset::decodeFileName(entry.path)) + QLatin1String(" (")
                    + text(why) + QLatin1Char(')');
        }
        if (verdict.unfitCount > shown.size())
            shown << text("FT_CHECK_MORE").replace(QLatin1String("%1"),
                                                   catalogueLocale().toString(verdict.unfitCount - shown.size()));
        const QString notice = text("FT_CHECK_UNFIT") + shown.join(QLatin1String(", "));
        const QStringList fit = verdict.fitNames();
        // A checked paste can go ahead with the entries that fit; one entry can't.
        if (!multiSource || fit.isEmpty()) {
            OperationDialogs::showError(title, notice);
            return false;
        }
        if (!OperationDialogs::confirm(title, notice + QLatin1Char('\n') + text("FT_CHECK_OTHERS")))
            return false;
        *names = fit;
    }

    if (verdict.lacksRoom()) {
        const QLocale locale = catalogueLocale();
        OperationDialogs::showError(title, text("FT_CHECK_NO_ROOM")
                                               .replace(QLatin1String("%1"),
                                                        PasteChecks::readableSize(verdict.neededBytes(), locale))
                                               .replace(QLatin1String("%2"),
                                                        PasteChecks::readableSize(*verdict.freeBytes, locale)));
        return false;
    }
    return true;
}
