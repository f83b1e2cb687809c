#include "handsetlook.h"
#include "testsupport.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zoptionsmenu.h"
#include "zpopup.h"
#include "zsettingitem.h"
#include "zsoftkey.h"

#include <QPainter>
#include <QTest>

#include <functional>
#include <memory>

// Every text of the toolkit is drawn whole: the descenders of g, j, p, q, y
// and the underscore reach as far below the baseline in a row, a title or a
// soft key as they do when the same font draws them with nothing to cut them.

namespace {

const QString Descenders = QStringLiteral("gjpqy_");
// Letters that sit on the baseline and go no lower.
const QString OnBaseline = QStringLiteral("xHzE");

// The lowest line of the image with a pixel that differs from `blank`; -1
// when the images are alike.
int lowestDifferingLine(const QImage &shown, const QImage &blank)
{
    for (int y = shown.height() - 1; y >= 0; --y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != blank.pixel(x, y))
                return y;
        }
    }
    return -1;
}

// How far below the baseline the text's ink reaches, drawn by the font alone.
int freeDescent(const QFont &font, const QString &text)
{
    QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
    const auto ink = [&](const QString &t) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(10, 50), t);
        p.end();
        QImage blank(image.size(), image.format());
        blank.fill(Qt::white);
        return lowestDifferingLine(image, blank);
    };
    return ink(text) - ink(OnBaseline);
}

}

class TestTextWhole : public QObject {
    Q_OBJECT

private slots:
    void descendersShown_data();
    void descendersShown();
};

void TestTextWhole::descendersShown_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QFont>("font");
    QTest::newRow("list-row") << "list-row" << Handset::Look::textFont();
    QTest::newRow("list-row-current") << "list-row-current" << Handset::Look::textFont();
    QTest::newRow("setting-title") << "setting-title" << Handset::Look::font(12, true);
    QTest::newRow("setting-value") << "setting-value" << Handset::Look::smallFont();
    QTest::newRow("popup-title") << "popup-title" << Handset::Look::titleFont();
    QTest::newRow("soft-key") << "soft-key" << Handset::Look::softKeyFont();
}

void TestTextWhole::descendersShown()
{
    QFETCH(QString, place);
    QFETCH(QFont, font);

    ZPopup popup;
    popup.setTitle(QStringLiteral("Title"));
    popup.setSoftkeyText(QStringLiteral("Left"), QStringLiteral("Right"));
    auto *list = new ZListBox(place.startsWith(QLatin1String("setting")) ? QStringLiteral("%I%M") : QStringLiteral("%M"),
                              &popup);
    popup.insertChild(list);
    ZListBoxItem *row = nullptr;
    ZSettingItem *setting = nullptr;
    if (place.startsWith(QLatin1String("setting"))) {
        setting = new ZSettingItem(list, QString());
        setting->appendSubItem(1, QStringLiteral("Title"), false);
        setting->appendSubItem(1, QStringLiteral("Value"), false);
        list->insertItem(setting, -1, true);
    } else {
        row = new ZListBoxItem(list, QStringLiteral("Row"));
        list->insertItem(row, -1, true);
        list->setCurrentItem(place == QLatin1String("list-row-current") ? 0 : -1);
    }
    popup.resize(Handset::Look::ScreenWidth, Handset::Look::ScreenHeight);
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));

    const std::function<void(const QString &)> setText = [&](const QString &text) {
        if (place == QLatin1String("setting-title"))
            setting->setSubItem(1, 0, text, false, 1);
        else if (place == QLatin1String("setting-value"))
            setting->setSubItem(1, 1, text, false, 1);
        else if (place == QLatin1String("popup-title"))
            popup.setTitle(text);
        else if (place == QLatin1String("soft-key"))
            popup.setSoftkeyText(text, QStringLiteral("Right"));
        else
            row->setSubItem(0, 0, text, false, 1);
    };
    const auto shown = [&](const QString &text) {
        setText(text);
        QCoreApplication::processEvents();
        return popup.grab().toImage();
    };
    const QImage blank = shown(QString());
    const int baseline = lowestDifferingLine(shown(OnBaseline), blank);
    const int lowest = lowestDifferingLine(shown(Descenders), blank);
    QVERIFY(baseline >= 0);
    QCOMPARE(lowest - baseline, freeDescent(font, Descenders));
}

QTEST_MAIN(TestTextWhole)
#include "tst_textwhole.moc"
