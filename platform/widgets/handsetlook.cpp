/*
 * Supplies the colours, fonts and painting helpers of the widgets, and holds text back until the
 * font configuration is ready. One FontSetUp object is shared by the whole process: a task taken
 * from it sets the configuration up, on its own thread or the caller's, and font() and listFonts()
 * wait for that task. The task has to be taken before the first font is asked for, since a wait
 * with no task pending returns at once. The painting functions keep no state of their own.
 */
#include "handsetlook.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <dlfcn.h>

namespace Handset {
namespace Look {

QColor titleTop() { return QColor(0x2a, 0x4c, 0x94); }
QColor titleBottom() { return QColor(0x12, 0x27, 0x5c); }
QColor titleText() { return Qt::white; }
QColor instructBackground() { return QColor(0xe1, 0xe6, 0xef); }
QColor instructText() { return QColor(0x33, 0x3b, 0x4a); }
QColor listBackground() { return Qt::white; }
QColor listText() { return QColor(0x10, 0x10, 0x10); }
QColor disabledText() { return QColor(0x9a, 0x9a, 0x9a); }
QColor highlight() { return QColor(0xff, 0xc8, 0x3d); }
QColor valueText() { return QColor(0x2a, 0x5d, 0xb0); }
QColor separator() { return QColor(0xe2, 0xe2, 0xe2); }
QColor softKeyTop() { return QColor(0x3a, 0x3a, 0x3a); }
QColor softKeyBottom() { return QColor(0x14, 0x14, 0x14); }
QColor softKeyText() { return Qt::white; }
QColor dialogBackground() { return QColor(0xf4, 0xf4, 0xf4); }
QColor menuBorder() { return QColor(0x40, 0x40, 0x40); }
QColor buttonBackground() { return QColor(0xe8, 0xe8, 0xe8); }
QColor dialogVeil() { return QColor(0, 0, 0, 120); }
QColor screenBehindDialog() { return QColor(0x50, 0x50, 0x58); }
QColor upArrowEdge() { return QColor(0x1f, 0x6e, 0x1f); }
QColor upArrowFill() { return QColor(0x3c, 0xa8, 0x3c); }
QColor upArrowMark() { return Qt::white; }
QColor hourglassFrame() { return QColor(0x6b, 0x45, 0x1a); }
QColor hourglassEdge() { return QColor(0x50, 0x50, 0x60); }
QColor hourglassGlass() { return QColor(0xe8, 0xf0, 0xff); }
QColor hourglassSand() { return QColor(0xe0, 0xa0, 0x30); }

namespace {

// The font configuration is read once per process, its XML files parsed,
// when the first text is laid out. FcInit is the fontconfig library's own,
// which Qt has loaded; it sets the process's configuration up safely from
// any thread, and Qt's call later finds it made. Where Qt has no fontconfig,
// Qt sets its fonts up as before.
class FontSetUp {
public:
    ~FontSetUp()
    {
        // Destroying a std::thread that is still joinable ends the program, so a set-up still
        // running at exit is waited for.
        if (m_thread.joinable())
            m_thread.join();
    }
    // The set-up to run, once; the fonts wait for it from now on.
    std::function<void()> task()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        Q_ASSERT(!m_pending);
        // Pending is set when the task is handed out, not when it starts, so a font asked for in
        // between already waits. The price is that a task taken but never run blocks every later
        // font() for good.
        m_pending = true;
        return [this] {
            using Init = int (*)();
            // The lookup goes by name among the libraries already loaded, so nothing links to
            // fontconfig here. When the name isn't found the task still finishes and releases the
            // waiters.
            if (const auto init = reinterpret_cast<Init>(::dlsym(RTLD_DEFAULT, "FcInit")))
                init();
            // The lock is taken only after the slow call. Setting the flag under it means a waiter
            // can't test the condition, miss the notification and then sleep on.
            std::lock_guard<std::mutex> hold(m_lock);
            m_done = true;
            m_changed.notify_all();
        };
    }
    void runOnThreadOfItsOwn() { m_thread = std::thread(task()); }
    void wait()
    {
        // Once the set-up is known to be done, fonts skip the mutex. The acquire here pairs with
        // the release store below, so the work done before it is visible to this thread.
        if (m_ready.load(std::memory_order_acquire))
            return;
        std::unique_lock<std::mutex> hold(m_lock);
        // Passes at once when no task was handed out; otherwise it sleeps until the task has
        // finished.
        m_changed.wait(hold, [this] { return !m_pending || m_done; });
        // m_done is stored rather than true: a font made before any task was taken leaves m_ready
        // false, so a task taken later is still waited for.
        m_ready.store(m_done, std::memory_order_release);
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_pending = false;
    bool m_done = false;
    std::atomic_bool m_ready{false};
    std::thread m_thread;
};

FontSetUp &fontSetUp()
{
    static FontSetUp setUp;
    return setUp;
}

}

void prepareFonts()
{
    fontSetUp().runOnThreadOfItsOwn();
}

std::function<void()> fontSetUpTask()
{
    return fontSetUp().task();
}

QFont font(int pixelSize, bool bold)
{
    fontSetUp().wait();
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont textFont() { return font(12); }
QFont titleFont() { return font(13, true); }
QFont softKeyFont() { return font(12, true); }
QFont smallFont() { return font(10); }

void listFonts()
{
    fontSetUp().wait();
    // The returned list is dropped; the call is made for its effect of filling Qt's font database.
    QFontDatabase::families();
}

void loadFaces()
{
    // A QFont is only a description; asking its metrics for a height makes Qt find and load the
    // face.
    for (const QFont &face : {textFont(), titleFont(), softKeyFont(), smallFont()})
        QFontMetrics(face).height();
}

void paintBar(QPainter *painter, const QRect &rect, const QColor &top, const QColor &bottom)
{
    // Both ends of the gradient have the same x, so the colour changes only from top to bottom.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter->fillRect(rect, gradient);
}

void paintCheckBox(QPainter *painter, const QRect &rect, bool checked, bool enabled)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(enabled ? QColor(0x30, 0x30, 0x30) : disabledText());
    painter->setBrush(Qt::white);
    // A one-pixel outline reaches a pixel past the rectangle's width and height, so a 13x13 box is
    // drawn as 12x12 to stay inside rect.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    if (checked) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPen pen(enabled ? QColor(0x1d, 0x6b, 0x1d) : disabledText(), 2);
        painter->setPen(pen);
        QPainterPath tick;
        // For a 13x13 box at 0,0 the tick's area runs from 2.5 to 10.5, and the tick goes from
        // (2.5, 6.5) through (5.7, 10.5) to (10.5, 2.5).
        const QRectF r = QRectF(rect).adjusted(2.5, 2.5, -2.5, -2.5);
        tick.moveTo(r.left(), r.center().y());
        tick.lineTo(r.left() + r.width() * 0.4, r.bottom());
        tick.lineTo(r.right(), r.top());
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    painter->restore();
}

void drawTextLine(QPainter *painter, const QRect &rect, int alignment, const QString &text, int elideMode)
{
    const QFontMetrics metrics = painter->fontMetrics();
    // Eliding takes care of the width, so turning clipping off frees only the few pixels that
    // glyphs reach beyond the rect.
    painter->drawText(rect, alignment | Qt::TextDontClip | Qt::TextSingleLine,
                      metrics.elidedText(text, Qt::TextElideMode(elideMode), rect.width()));
}

}
}
