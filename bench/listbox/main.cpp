// Measures the list box with 100,000 rows: appending them, the first paint of
// the popup that holds the list, and one Down key step with its repaint.
// Prints the median of five runs (after one warm-up run), one line per figure.

#include "res_icon_reader.h"
#include "zapplication.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zpopup.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

const int Rows = 100000;
const int Runs = 5;

// The figures of one run. main() takes the median of each field on its own, so the printed values
// may come from different runs.
struct Figures {
    double appendMs = 0;
    double firstPaintMs = 0;
    double downKeyMs = 0;
    double clearMs = 0;
    double bytesPerRow = 0;
};

// Renders the popup the way the screen would, into an image: every widget paints.
void paintScreen(QWidget *window)
{
    QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    window->render(&painter);
}

// Builds a new popup and list for each run, so no rows carry over. The steps build on each other:
// the paint and the key need the appended rows, and clearing comes last.
Figures runOnce(const QPixmap &folder, const QPixmap &file)
{
    Figures f;
    ZPopup popup;
    popup.setTitle(QStringLiteral("Files"));
    popup.setInstructText(QStringLiteral("/ezxlocal/download/mystuff"));
    auto *list = new ZListBox(QStringLiteral("%I%M"), &popup);
    popup.insertChild(list);
    popup.show();
    // Handles the events from showing the popup before the clock starts, so they do not count
    // towards the append time.
    QCoreApplication::processEvents();

    const size_t heapBefore = mallinfo2().uordblks;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Rows; ++i) {
        auto *row = new ZListBoxItem(list, QString());
        // Padding to six digits gives every row a name of equal length: row 42 becomes
        // entry000042.txt.
        row->appendSubItem(1, QStringLiteral("entry%1.txt").arg(i, 6, 10, QLatin1Char('0')), true);
        row->setPixmap(0, i < 1000 ? folder : file, true, false);
        list->insertItem(row, -1, true);
    }
    f.appendMs = timer.nsecsElapsed() / 1e6;
    // The growth in allocated heap is shared out over the rows, so it includes what the list
    // itself allocates: 20,000,000 bytes more would print as 200 a row.
    f.bytesPerRow = double(mallinfo2().uordblks - heapBefore) / Rows;

    timer.restart();
    QCoreApplication::processEvents();
    paintScreen(&popup);
    f.firstPaintMs = timer.nsecsElapsed() / 1e6;

    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The first Down key goes untimed; the second one is the measured step.
    QCoreApplication::sendEvent(list, &down);
    timer.restart();
    QCoreApplication::sendEvent(list, &down);
    // repaint() paints at once, whereas update() would leave the painting to the event loop,
    // outside the timed span.
    list->viewport()->repaint();
    f.downKeyMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    list->clear();
    f.clearMs = timer.nsecsElapsed() / 1e6;
    return f;
}

// Takes the middle of the sorted values, index 2 of five. It needs at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}

int main(int argc, char **argv)
{
    ZApplication app(argc, argv, 1);
    const RES_ICON_Reader icons;
    const QPixmap folder = icons.getIcon(QStringLiteral("fm_folder_small.bmp"), true);
    const QPixmap file = icons.getIcon(QStringLiteral("fm_insert_file_small.bmp"), true);

    // The warm-up run's figures are dropped, so one-time costs such as first-use caches stay out
    // of the medians.
    runOnce(folder, file);
    std::vector<double> append, paint, down, clear, bytes;
    for (int i = 0; i < Runs; ++i) {
        const Figures f = runOnce(folder, file);
        append.push_back(f.appendMs);
        paint.push_back(f.firstPaintMs);
        down.push_back(f.downKeyMs);
        clear.push_back(f.clearMs);
        bytes.push_back(f.bytesPerRow);
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("listbox rows: %d (median of %d runs after a warm-up)\n", Rows, Runs);
    std::printf("append %d rows: %.1f ms\n", Rows, median(append));
    std::printf("first paint: %.2f ms\n", median(paint));
    std::printf("down key with repaint: %.3f ms\n", median(down));
    std::printf("clear %d rows: %.1f ms\n", Rows, median(clear));
    std::printf("heap per row (name of 17 characters included): %.0f bytes\n", median(bytes));
    // Linux reports ru_maxrss in KiB, hence the division. The peak covers the whole process,
    // warm-up run included.
    std::printf("peak resident memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
