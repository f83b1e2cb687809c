#pragma once

#include <QColor>
#include <QFont>

#include <functional>

class QPainter;
class QRect;
class QString;

namespace Handset {

// The phone's colours, fonts and bar sizes, shared by every widget of the
// toolkit so that both programs look alike.
namespace Look {

constexpr int ScreenWidth = 240;
constexpr int ScreenHeight = 320;
constexpr int TitleBarHeight = 24;
constexpr int InstructLineHeight = 18;
constexpr int SoftKeyBarHeight = 24;
constexpr int RowHeight = 22;
constexpr int TwoLineRowHeight = 36;
constexpr int MenuRowHeight = 20;
constexpr int IconSize = 16;
constexpr int SettingIconSize = 24;

QColor titleTop();
QColor titleBottom();
QColor titleText();
QColor instructBackground();
QColor instructText();
QColor listBackground();
QColor listText();
QColor disabledText();
QColor highlight();
QColor valueText();
QColor separator();
QColor softKeyTop();
QColor softKeyBottom();
QColor softKeyText();
QColor dialogBackground();
QColor menuBorder();
QColor buttonBackground();
// Behind a dialog: the screen under it, dimmed by a translucent veil, or a
// plain colour where there is no screen to show.
QColor dialogVeil();
QColor screenBehindDialog();
// The icons drawn where the platform's icon folder has none.
QColor upArrowEdge();
QColor upArrowFill();
QColor upArrowMark();
QColor hourglassFrame();
QColor hourglassEdge();
QColor hourglassGlass();
QColor hourglassSand();

// Reading the system's font configuration is most of what the first text of
// a program costs; done beside the program's connecting to the display and
// building its window, it is ready by the first text. Call one of these
// first thing in main, once; the fonts below wait for it. prepareFonts()
// begins it on a thread of its own; fontSetUpTask() hands it to a thread the
// program has anyway, which must run it soon.
void prepareFonts();
std::function<void()> fontSetUpTask();

// DejaVu Sans (or the nearest sans) at a pixel size.
QFont font(int pixelSize, bool bold = false);
QFont textFont();      // list rows, dialog texts
QFont titleFont();     // title bar
QFont softKeyFont();   // soft-key labels
QFont smallFont();     // value lines, instruction line
// Reads the list of installed fonts, which the first face a program loads
// would read otherwise. The list is one for all threads: any thread may read
// it once the application object exists.
void listFonts();
// Loads the faces of the four fonts above into the calling thread's font
// cache (each thread has its own), where its painting finds them: for a
// window to do while something it needs later is made ready elsewhere.
void loadFaces();

// The title bar's gradient.
void paintBar(QPainter *painter, const QRect &rect, const QColor &top, const QColor &bottom);
// A check box drawn in rect (about 13x13).
void paintCheckBox(QPainter *painter, const QRect &rect, bool checked, bool enabled);

// One line of text in the painter's font, elided to the rect's width and
// placed by alignment, drawn whole: a font's rounded descent can be a pixel
// short of its glyphs (an underscore, a "g" at small sizes), and a line cut at
// the rect would lose that pixel. Every line of text in the toolkit goes
// through here.
void drawTextLine(QPainter *painter, const QRect &rect, int alignment, const QString &text,
                  int elideMode = Qt::ElideRight);

}

}
