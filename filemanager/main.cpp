#include "backgroundremoval.h"
#include "earlyfolderread.h"
#include "exitsignals.h"
#include "filedialog.h"
#include "filenamebytes.h"
#include "handsetaccessibility.h"
#include "handsetlook.h"
#include "zapplication.h"

#include <malloc.h>

int main(int argc, char **argv)
{
    // Big blocks straight from the system and back to it when freed: a big
    // folder's sort hands large buffers from thread to thread, which the
    // heap's own growing threshold would otherwise keep, as the peak shows.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // The start folder is read while Qt and the window are set up; the
    // window's first listing takes the reading over. The reading thread
    // sets the fonts up too, while a big folder's records come in, or once
    // a small one is read.
    EarlyFolderRead::start(argc > 1 ? Handset::decodeFileName(QByteArray(argv[1])) : QStringLiteral("/"),
                           argc > 2 ? QString::fromUtf8(argv[2]) : QString(), FolderListing::FoldersAndFiles,
                           Handset::Look::fontSetUpTask());
    ZApplication *app = new ZApplication(argc, argv, 1);
    // While the window is built and loads its faces, the reading thread
    // lists the fonts and connects the session bus, which the accessibility
    // bridge asks for on the window's first text.
    EarlyFolderRead::runAfter([bus = Handset::Accessibility::busConnectionTask()] {
        Handset::Look::listFonts();
        if (bus)
            bus();
    });
    ExitSignals::quitOnSignals();
    fileDialog *window = new fileDialog();
    app->setMainWidget(window);
    window->show();
    // The program ends with 0 whatever the loop returns.
    app->exec();
    delete window;
    // With the window gone, what a last paste replaced is removed before the end.
    BackgroundRemoval::waitUntilIdle();
    delete app;
    return 0;
}
