// Paints pictures for the settings program and its demo:
//
//     make-demo-images <folder>          wallpaper samples for the media folder:
//                                        a 320x240 image, a 240x320 image and a
//                                        text file, for the wallpaper picker
//     make-demo-images --skins <folder>  thumbnail.png and background.png of the
//                                        three skin packages under <folder>
//                                        (e.g. vorlaine/skin), beside their skin.ini
//
// Existing files are overwritten. After changing a drawing, run the --skins form
// and commit the PNGs it writes.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// Renders three scenes with painter functions that take a QPainter and a size, so one drawing can
// serve as a landscape background or a portrait sample. main picks the mode from the arguments:
// writeSkins paints a background for each skin and shrinks it into the thumbnail, while
// writeSamples paints labelled pictures and adds a text file. Both get their pixels from render
// and hand them to save, which reports a failed write on stderr. Failures travel up as a bool and
// become exit code 1; wrong arguments give 2.
const QSize Background(320, 240);
// Same 4:3 shape as Background, so scaling one to the other does not distort the picture.
const QSize Thumbnail(48, 36);

// A name that QColor cannot parse gives an invalid colour and no error, so a typo shows only in
// the picture.
QColor rgb(const char *name)
{
    return QColor(QLatin1String(name));
}

// Green and violet veils over a night sky.
void paintAurora(QPainter &p, const QSize &size)
{
    const qreal w = size.width(), h = size.height();
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, rgb("#050b24"));
    sky.setColorAt(0.6, rgb("#0d2a4a"));
    sky.setColorAt(1, rgb("#12433f"));
    p.fillRect(QRectF(0, 0, w, h), sky);

    // The fixed seed repeats the same number sequence at each run. An extra draw from it inside
    // the loop moves the stars that follow.
    QRandomGenerator stars(7);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 90; ++i) {
        // Stars keep to the upper 70 percent, down to y 168 of 240, since the hills cover much of
        // the rest.
        const qreal x = stars.bounded(w), y = stars.bounded(h * 0.7);
        p.setBrush(QColor(255, 255, 255, 90 + stars.bounded(150)));
        p.drawEllipse(QPointF(x, y), 0.6 + stars.bounded(0.8), 0.6 + stars.bounded(0.8));
    }

    // top and swing are fractions of the picture's height; a later veil is painted over the
    // earlier ones.
    const struct { qreal top; qreal swing; QColor colour; } veils[] = {
        {0.22, 0.10, QColor(80, 255, 160, 90)},
        {0.32, 0.14, QColor(60, 220, 200, 70)},
        {0.18, 0.08, QColor(170, 110, 255, 60)},
    };
    for (const auto &veil : veils) {
        QPainterPath path;
        // Upper edge, left to right. For the first veil at height 240 it starts at 76.8, is pulled
        // up towards 28.8, then down towards 100.8, and ends at 52.8.
        path.moveTo(0, h * (veil.top + veil.swing));
        path.cubicTo(w * 0.3, h * (veil.top - veil.swing), w * 0.6, h * (veil.top + 2 * veil.swing), w,
                     h * veil.top);
        // The lower edge runs back from right to left with the same swing, 0.2 to 0.3 of the
        // height further down, which makes the outline a waving ribbon.
        path.lineTo(w, h * (veil.top + 0.28));
        path.cubicTo(w * 0.6, h * (veil.top + 0.2 + 2 * veil.swing), w * 0.3, h * (veil.top + 0.2 - veil.swing), 0,
                     h * (veil.top + 0.3 + veil.swing));
        path.closeSubpath();
        QLinearGradient fade(0, h * veil.top, 0, h * (veil.top + 0.4));
        fade.setColorAt(0, veil.colour);
        // The fade ends in the veil's own colour at alpha 0; below that point the gradient stays
        // clear.
        QColor clear = veil.colour;
        clear.setAlpha(0);
        fade.setColorAt(1, clear);
        p.setBrush(fade);
        p.drawPath(path);
    }

    // Hills against the sky.
    QPainterPath hills;
    // Drawn last to cover the feet of the veils. The outline passes through both bottom corners so
    // that the fill reaches the lower edge.
    hills.moveTo(0, h);
    hills.lineTo(0, h * 0.82);
    hills.cubicTo(w * 0.25, h * 0.7, w * 0.45, h * 0.9, w * 0.65, h * 0.78);
    hills.cubicTo(w * 0.8, h * 0.7, w * 0.9, h * 0.8, w, h * 0.76);
    hills.lineTo(w, h);
    hills.closeSubpath();
    p.setBrush(rgb("#03101a"));
    p.drawPath(hills);
}

// Grey metal with a pattern of hexagons lit from the top left.
void paintGraphite(QPainter &p, const QSize &size)
{
    const qreal w = size.width(), h = size.height();
    QRadialGradient base(w * 0.3, h * 0.25, w * 0.9);
    base.setColorAt(0, rgb("#5b6068"));
    base.setColorAt(1, rgb("#16181c"));
    p.fillRect(QRectF(0, 0, w, h), base);

    const qreal r = 18;
    // Spacing for hexagons standing on a point: with r 18, columns are about 31.2 apart and rows
    // 27. r is in pixels, so a larger picture gets more hexagons, not bigger ones.
    const qreal dx = r * std::sqrt(3.0), dy = r * 1.5;
    for (int row = -1; row * dy < h + r; ++row) {
        for (int col = -1; col * dx < w + r; ++col) {
            // Every other row moves half a column to interlock. For row -1 the remainder is -1,
            // which also counts as true, so the pattern holds above the top edge.
            const QPointF c(col * dx + (row % 2 ? dx / 2 : 0), row * dy);
            QPolygonF hex;
            for (int k = 0; k < 6; ++k) {
                // Corners start at -30 degrees, which puts the flat sides left and right. The
                // factor 0.92 leaves a gap of about 2.5 pixels between neighbours.
                const qreal a = M_PI / 180 * (60 * k - 30);
                hex << c + QPointF(r * 0.92 * std::cos(a), r * 0.92 * std::sin(a));
            }
            // Falls from 1 at the top left corner to 0 at the bottom right. Centres outside the
            // picture go slightly past both ends, but at 320x240 the pen's alpha still stays
            // within about 28 to 105.
            const qreal light = 1.0 - (c.x() / w + c.y() / h) / 2;
            p.setPen(QPen(QColor(200, 210, 225, int(30 + 70 * light)), 1));
            p.setBrush(QColor(255, 255, 255, int(4 + 14 * light)));
            p.drawPolygon(hex);
        }
    }
    // Clear at both ends, and the filled rectangle spans exactly the gradient, so the glow shows
    // no hard edge.
    QLinearGradient band(0, h * 0.55, 0, h * 0.75);
    band.setColorAt(0, QColor(255, 140, 40, 0));
    band.setColorAt(0.5, QColor(255, 140, 40, 70));
    band.setColorAt(1, QColor(255, 140, 40, 0));
    p.fillRect(QRectF(0, h * 0.55, w, h * 0.2), band);
}

// A low sun over the water of a harbour at dusk.
void paintHarbour(QPainter &p, const QSize &size)
{
    const qreal w = size.width(), h = size.height();
    const qreal horizon = h * 0.62;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, rgb("#2b1b4f"));
    sky.setColorAt(0.55, rgb("#b3476b"));
    sky.setColorAt(1, rgb("#ffb15c"));
    p.fillRect(QRectF(0, 0, w, horizon), sky);

    // Centred on the horizon, with the lower half painted over by the water afterwards. The
    // gradient reaches alpha 0 at the ellipse's rim, so no outline shows.
    QRadialGradient sun(w * 0.62, horizon, h * 0.22);
    sun.setColorAt(0, rgb("#fff4c4"));
    sun.setColorAt(0.45, rgb("#ffd27a"));
    sun.setColorAt(1, QColor(255, 170, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(w * 0.62, horizon), h * 0.22, h * 0.22);

    QLinearGradient water(0, horizon, 0, h);
    water.setColorAt(0, rgb("#5a3060"));
    water.setColorAt(1, rgb("#140d26"));
    p.fillRect(QRectF(0, horizon, w, h - horizon), water);
    // The sun's reflection: streaks get further apart, shorter and fainter downwards. The last
    // one, i = 13, lies about 80 pixels below the horizon, 18.4 wide, with alpha 33. From i = 17
    // the alpha would be negative.
    for (int i = 0; i < 14; ++i) {
        const qreal y = horizon + 4 + i * i * 0.45;
        const qreal half = 30 - i * 1.6;
        p.setBrush(QColor(255, 210, 140, 150 - i * 9));
        p.drawRoundedRect(QRectF(w * 0.62 - half, y, 2 * half, 1.6), 1, 1);
    }

    // A pier and two masts in silhouette.
    p.setBrush(rgb("#0b0714"));
    // The pier's length follows the width, but its posts are at fixed pixels: at 320 it ends at
    // 108.8 and the last post at 99. Below a width of about 292 that post would pass the pier's
    // end.
    p.drawRect(QRectF(0, horizon - 6, w * 0.34, 8));
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF(8 + i * 22, horizon, 3, 18));
    const qreal masts[] = {w * 0.14, w * 0.24};
    for (qreal x : masts) {
        p.drawRect(QRectF(x, horizon - 70, 2, 64));
        QPolygonF sail;
        sail << QPointF(x + 3, horizon - 66) << QPointF(x + 3, horizon - 14) << QPointF(x + 30, horizon - 14);
        p.drawPolygon(sail);
    }
}

using Painter = std::function<void(QPainter &, const QSize &)>;

QImage render(const Painter &paint, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; black gives the translucent layers a defined, opaque
    // ground.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, size);
    return image;
}

bool save(const QImage &image, const QString &path)
{
    // RGB32 has no alpha channel, so the PNG is written opaque.
    if (image.convertToFormat(QImage::Format_RGB32).save(path, "PNG"))
        return true;
    QTextStream(stderr) << "make-demo-images: cannot write " << path << "\n";
    return false;
}

bool writeSkins(const QString &folder)
{
    const struct { const char *name; Painter paint; } skins[] = {
        {"aurora", paintAurora},
        {"Graphite", paintGraphite},
        {"harbour", paintHarbour},
    };
    bool ok = true;
    // A skin that fails is reported and the loop goes on, so the others are still written.
    for (const auto &skin : skins) {
        const QString package = folder + QLatin1Char('/') + QLatin1String(skin.name);
        if (!QDir().mkpath(package)) {
            QTextStream(stderr) << "make-demo-images: cannot create " << package << "\n";
            ok = false;
            continue;
        }
        const QImage background = render(skin.paint, Background);
        // save stands before ok, otherwise && would skip the write once something had failed.
        ok = save(background, package + QStringLiteral("/background.png")) && ok;
        // The thumbnail is the background made small, with a thin frame so
        // that dark skins stand out on the chooser's rows.
        QImage thumbnail = background.scaled(Thumbnail, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter p(&thumbnail);
        p.setPen(QColor(255, 255, 255, 120));
        // A one-pixel pen draws a rectangle one pixel larger than its size, so 47 by 35 fills the
        // 48x36 edge exactly.
        p.drawRect(0, 0, Thumbnail.width() - 1, Thumbnail.height() - 1);
        p.end();
        ok = save(thumbnail, package + QStringLiteral("/thumbnail.png")) && ok;
    }
    return ok;
}

// A sample image with its size written on it, so that the user sees at once
// which of the samples the settings program will take.
QImage labelled(const Painter &paint, const QSize &size, const QString &label)
{
    QImage image = render(paint, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    // A strip 36 pixels high, ending 8 above the bottom edge. The text is drawn twice, first dark
    // and one pixel off, to stay readable on bright parts.
    const QRect box(0, size.height() - 44, size.width(), 36);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(box.translated(1, 1), Qt::AlignCenter, label);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, label);
    return image;
}

// The first sample has the size that the notes file demands; the portrait picture and the text
// file are there to be refused.
bool writeSamples(const QString &folder)
{
    if (!QDir().mkpath(folder)) {
        QTextStream(stderr) << "make-demo-images: cannot create " << folder << "\n";
        return false;
    }
    bool ok = save(labelled(paintHarbour, QSize(320, 240), QStringLiteral("320 x 240")),
                   folder + QStringLiteral("/Harbour 320x240.png"));
    ok = save(labelled(paintAurora, QSize(240, 320), QStringLiteral("240 x 320")),
              folder + QStringLiteral("/Aurora 240x320.png"))
        && ok;
    QFile text(folder + QStringLiteral("/Wallpaper notes.txt"));
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || text.write("A wallpaper for the lock screen must be a picture of exactly 320 by 240 pixels.\n"
                      "This file is no picture; the settings program refuses it.\n")
            < 0) {
        QTextStream(stderr) << "make-demo-images: cannot write " << text.fileName() << "\n";
        ok = false;
    }
    return ok;
}

}

int main(int argc, char *argv[])
{
    // Runs without a display; fonts and images need no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Read after the application object is built, when Qt has already removed the options it
    // handles itself, such as -platform.
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--skins"))
        return writeSkins(args.at(1)) ? 0 : 1;
    // A lone argument with a leading dash is not taken as a folder, so "--skins" without a path
    // prints the usage.
    if (args.size() == 1 && !args.at(0).startsWith(QLatin1Char('-')))
        return writeSamples(args.at(0)) ? 0 : 1;
    QTextStream(stderr) << "usage: make-demo-images <folder>\n"
                           "       make-demo-images --skins <skin folder>\n";
    return 2;
}
