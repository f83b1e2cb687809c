// Paints the row icons of the settings program (24x24 PNGs) into a folder:
//
//     vorlaine-icons <folder>        e.g. vorlaine-icons vorlaine/img
//
// Run it again after changing a drawing and commit the PNGs it writes.

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <functional>

namespace {

// Draws eight icons straight in 24x24 pixel coordinates and writes each as a transparent PNG. The
// on and off variants share a helper, disc, padlock or power, and differ in colours and details.
// main walks a table that pairs file names with drawing functions, and paint gives each function a
// fresh painter, so a drawing inherits no pen or brush from the one before. A failed icon is
// counted and the rest are still tried.
const int Size = 24;

QColor rgb(const char *name)
{
    return QColor(QLatin1String(name));
}

// A lit disc: a lighter centre shading to the rim, with a darker outline.
void disc(QPainter &p, const QColor &light, const QColor &dark)
{
    // The highlight sits up and left of the disc's centre at 12,12. The radius of 10.5 plus half
    // the outline reaches 11, which leaves one pixel free on each side.
    QRadialGradient g(QPointF(10, 9), 12);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setBrush(g);
    p.setPen(QPen(dark.darker(130), 1));
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
}

void statusOn(QPainter &p)
{
    // The disc goes first: it is the ground for the sign and leaves its own pen and brush set,
    // which are replaced below.
    disc(p, rgb("#7be07f"), rgb("#1f8a34"));
    QPainterPath play;
    play.moveTo(9.5, 7);
    play.lineTo(17.5, 12);
    play.lineTo(9.5, 17);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(play);
}

void statusOff(QPainter &p)
{
    disc(p, rgb("#f59a8c"), rgb("#b3261e"));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(8, 8, 8, 8), 1.5, 1.5);
}

// A padlock; open, its shackle is lifted out of the body on the left.
void padlock(QPainter &p, bool closed, const QColor &light, const QColor &dark)
{
    const qreal lift = closed ? 0 : 3.5;
    QPainterPath shackle;
    // Closed, the left leg runs down to 12.5, behind the body that starts at 11.5. Open, it stops
    // at 8.5 and leaves a visible gap; the right leg reaches the body either way.
    shackle.moveTo(8, closed ? 12.5 : 8.5);
    shackle.lineTo(8, 8 - lift);
    // Starts at the left, where the leg ended, and sweeps clockwise over the top; a positive sweep
    // would bend the bow downwards.
    shackle.arcTo(QRectF(8, 4 - lift, 8, 8), 180, -180);
    shackle.lineTo(16, 12.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rgb("#59626b"), 2.4, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(shackle);

    QLinearGradient body(0, 11, 0, 22);
    body.setColorAt(0, light);
    body.setColorAt(1, dark);
    p.setBrush(body);
    p.setPen(QPen(dark.darker(140), 1));
    // Painted after the shackle so that it hides the ends of the legs.
    p.drawRoundedRect(QRectF(4.5, 11.5, 15, 10.5), 2, 2);

    p.setPen(Qt::NoPen);
    p.setBrush(dark.darker(200));
    p.drawEllipse(QPointF(12, 15.5), 1.7, 1.7);
    p.drawRect(QRectF(11.3, 16, 1.4, 3.2));
}

void autolockOn(QPainter &p)
{
    padlock(p, true, rgb("#ffe07a"), rgb("#d49b12"));
}

void autolockOff(QPainter &p)
{
    padlock(p, false, rgb("#e4e7ea"), rgb("#8d949a"));
}

// The power sign: a ring open at the top and a bar through the gap.
void power(QPainter &p, const QColor &colour)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 2.8, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. From 120 through
    // 300 degrees it ends at 60, leaving a 60 degree gap centred on the top for the bar.
    p.drawArc(QRectF(4, 5, 16, 16), 120 * 16, 300 * 16);
    p.drawLine(QPointF(12, 3), QPointF(12, 11.5));
}

void autorunOn(QPainter &p)
{
    power(p, rgb("#2e9e44"));
}

void autorunOff(QPainter &p)
{
    power(p, rgb("#9aa0a6"));
}

// A painter's palette with its thumb hole and four dabs of paint.
void skin(QPainter &p)
{
    QPainterPath board;
    board.addEllipse(QRectF(2, 4, 20, 16));
    QPainterPath hole;
    hole.addEllipse(QRectF(13.5, 13, 4.5, 4));
    p.setPen(QPen(rgb("#8a5a22"), 1));
    p.setBrush(rgb("#e8bf7d"));
    // Subtracting the hole from the path keeps it transparent and gives it an outline too;
    // painting over it could not do that.
    p.drawPath(board.subtracted(hole));

    const struct {
        qreal x, y;
        const char *colour;
    } dabs[] = {{7, 9, "#d93025"}, {12, 7.5, "#1a73e8"}, {17, 9.5, "#188038"}, {6.5, 14.5, "#f9ab00"}};
    p.setPen(Qt::NoPen);
    for (const auto &dab : dabs) {
        p.setBrush(rgb(dab.colour));
        p.drawEllipse(QPointF(dab.x, dab.y), 2, 2);
    }
}

// A framed landscape: sky, sun and two hills.
void wallpaper(QPainter &p)
{
    const QRectF frame(2.5, 4.5, 19, 15);
    QLinearGradient sky(0, 5, 0, 19);
    sky.setColorAt(0, rgb("#8cc8f5"));
    sky.setColorAt(1, rgb("#d8eefc"));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(frame);

    p.setBrush(rgb("#fbbc04"));
    p.drawEllipse(QPointF(16.5, 9), 2.3, 2.3);

    // The base at y 19 lies inside the frame's edge at 19.5 and disappears under its line.
    QPainterPath hills;
    hills.moveTo(3, 19);
    hills.lineTo(9, 11.5);
    hills.lineTo(13, 16);
    hills.lineTo(16, 13);
    hills.lineTo(21, 19);
    hills.closeSubpath();
    p.setBrush(rgb("#34a853"));
    p.drawPath(hills);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rgb("#5f6368"), 1.4));
    // The same rectangle as the sky, now outlined last to cover the edges of the sky and hills.
    p.drawRect(frame);
}

bool paint(const QString &path, const std::function<void(QPainter &)> &draw)
{
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage is not cleared, so without this the unpainted corners would hold stray pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return image.save(path, "PNG");
}

}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    // Checked after the application object is built, because its constructor takes Qt's own
    // options out of argc and argv.
    if (argc != 2) {
        err << "usage: vorlaine-icons <folder>\n";
        return 2;
    }
    // The folder is not created here; if it does not exist, each save fails and the exit code is
    // 1.
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // The name becomes the file name without ".png", so renaming an entry writes a new file and
    // leaves the old one in place.
    const struct {
        const char *name;
        void (*draw)(QPainter &);
    } icons[] = {
        {"status_on", statusOn},     {"status_off", statusOff}, {"autolock_on", autolockOn},
        {"autolock_off", autolockOff}, {"autorun_on", autorunOn}, {"autorun_off", autorunOff},
        {"skin", skin},              {"wallpaper", wallpaper},
    };
    int failed = 0;
    for (const auto &icon : icons) {
        const QString path = folder + QLatin1String(icon.name) + QStringLiteral(".png");
        if (!paint(path, icon.draw)) {
            err << "vorlaine-icons: cannot write " << path << "\n";
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
