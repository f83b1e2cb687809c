// The skin chooser's preview, opened from the settings window's Skin row with
// the keys: the highlighted skin's background with its Name and Author above
// the list, following the highlight, each picture decoded once at the size
// shown; a skin whose picture can't be read shows a plain box.

#include "actionsfixture.h"

#include "handsetlook.h"

#include "rskinselectdlg.h"
#include "skinpreview.h"
#include "zlistbox.h"
#include "zpopup.h"

#include <QImageWriter>

#include <memory>
#include <sys/stat.h>

using namespace ActionsFixture;
using namespace TestSupport;

class TestSkinPreview : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void previewFollowsHighlight();
    void decodeAtPreviewSize();

private:
    QString package(const QString &folder) const { return m_folder->path() + QStringLiteral("skin/") + folder + '/'; }
    void writeBackground(const QString &folder, const QSize &size, const QColor &colour) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(image.save(package(folder) + QStringLiteral("background.png"), "PNG"));
    }

    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
};

void TestSkinPreview::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QStringLiteral("/apps/vorlaine"));
    QVERIFY(m_folder->isValid());
}

void TestSkinPreview::cleanup()
{
    m_folder.reset();
    m_root.reset();
}

void TestSkinPreview::previewFollowsHighlight()
{
    m_folder->addSkin(QStringLiteral("a-red"), "[SkinInfo]\nName = Red gjpqy_\nAuthor = Ann\n");
    writeBackground(QStringLiteral("a-red"), QSize(320, 240), Qt::red);
    m_folder->addSkin(QStringLiteral("b-cut"), "[SkinInfo]\nName = Cut\nAuthor = Bo\n");
    writeBackground(QStringLiteral("b-cut"), QSize(320, 240), Qt::blue);
    const QString cut = package(QStringLiteral("b-cut")) + QStringLiteral("background.png");
    QVERIFY(QFile::resize(cut, QFileInfo(cut).size() / 2));
    m_folder->addSkin(QStringLiteral("c-fifo"), "[SkinInfo]\nName = Fifo\nAuthor = Cy\n");
    QVERIFY(::mkfifo(QFile::encodeName(package(QStringLiteral("c-fifo")) + QStringLiteral("background.png")).constData(),
                     0600) == 0);
    m_folder->addSkin(QStringLiteral("d-green"), "[SkinInfo]\nName = Green\nAuthor = Di\n");
    writeBackground(QStringLiteral("d-green"), QSize(240, 320), Qt::green);
    QVERIFY(m_folder->writeConfig("[CONFIG]\nCurrentSkin = a-red\n"));

    Recorder recorder(m_folder->configPath());
    auto window = std::make_unique<RSettingInterface>();
    window->show();

    struct Seen {
        QString folder, name, author;
        QRgb centre = 0;
        // Inside the box, off its centre, where a "no picture" text is not.
        QRgb inside = 0;
        QSize size;
    };
    QList<Seen> seen;
    int decodes = -1;
    int listRoom = 0;
    int previewHeight = 0;
    ModalAnswer chooser([&](ZPopup *popup) {
        auto *dlg = qobject_cast<RSkinSelectDlg *>(popup);
        QVERIFY(dlg);
        SkinPreview *preview = dlg->skinPreview();
        QVERIFY(preview);
        listRoom = dlg->skinList()->viewport()->height();
        previewHeight = preview->height();
        const auto look = [&] {
            QVERIFY(waitFor([&] { return preview->isPictureReady(); }, 5000));
            const QImage picture = preview->shownPicture();
            const QImage shown = preview->grab().toImage();
            Seen s;
            s.folder = QFileInfo(preview->shownFolder().chopped(1)).fileName();
            s.size = picture.size();
            s.centre = shown.pixel(shown.width() / 2, SkinPreview::PictureHeight / 2 + 4) & 0xffffff;
            s.inside = shown.pixel(shown.width() / 2 - 40, 20) & 0xffffff;
            if (qEnvironmentVariableIsSet("TST_SKINPREVIEW_SHOTS"))
                popup->grab().save(QStringLiteral("/tmp/skinpreview-%1.png").arg(seen.size()));
            seen << s;
        };
        look();
        for (int i = 0; i < 3; ++i) {
            pressKey(popup, Qt::Key_Down);
            look();
        }
        // Back up: the pictures are there already.
        for (int i = 0; i < 3; ++i)
            pressKey(popup, Qt::Key_Up);
        look();
        decodes = preview->decodeCount();
        pressRight()(popup);
    });
    activateRow(*window, 3);
    QVERIFY(chooser.wasAnswered());

    QStringList folders;
    for (const Seen &s : seen)
        folders << s.folder;
    QCOMPARE(folders, (QStringList{"a-red", "b-cut", "c-fifo", "d-green", "a-red"}));
    QCOMPARE(seen.at(0).size, QSize(160, 120));
    QCOMPARE(seen.at(0).centre, QColor(Qt::red).rgb() & 0xffffff);
    QCOMPARE(seen.at(3).size, QSize(90, 120));
    QCOMPARE(seen.at(3).centre, QColor(Qt::green).rgb() & 0xffffff);
    // A cut-off file and a FIFO: no picture, a plain box.
    QVERIFY(seen.at(1).size.isEmpty());
    QVERIFY(seen.at(2).size.isEmpty());
    QCOMPARE(seen.at(1).inside, Handset::Look::listBackground().rgb() & 0xffffff);
    QCOMPARE(seen.at(0).inside, QColor(Qt::red).rgb() & 0xffffff);
    QCOMPARE(decodes, 4);
    QVERIFY(previewHeight >= SkinPreview::PictureHeight);
    QVERIFY2(listRoom >= 3 * Handset::Look::TwoLineRowHeight, qPrintable(QString::number(listRoom)));
    QVERIFY(recorder.settle());
    QCOMPARE(recorder.texts(), QStringList());
}

// A picture far larger than the box is read at the box's size, or not at all
// when even its header promises more than a handset should decode.
void TestSkinPreview::decodeAtPreviewSize()
{
    const QString folder = m_root->path() + QStringLiteral("/pictures/");
    QVERIFY(QDir().mkpath(folder));
    QImage wide(1600, 600, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    QVERIFY(wide.save(folder + QStringLiteral("wide.png"), "PNG"));
    const QImage fitted = SkinPreview::decode(folder + QStringLiteral("wide.png"), QSize(160, 120));
    QCOMPARE(fitted.size(), QSize(160, 60));
    QCOMPARE(fitted.pixel(80, 30), QColor(Qt::darkCyan).rgb());
    QVERIFY(SkinPreview::decode(folder + QStringLiteral("missing.png"), QSize(160, 120)).isNull());
    // 8000 x 6000 pixels, one bit each: small on disk, 183 MiB once decoded
    // as colour. Judged by its header alone.
    QImage huge(8000, 6000, QImage::Format_Mono);
    huge.fill(1);
    QVERIFY(huge.save(folder + QStringLiteral("huge.png"), "PNG"));
    huge = QImage();
    QVERIFY(SkinPreview::decode(folder + QStringLiteral("huge.png"), QSize(160, 120)).isNull());
    QVERIFY(writeFile(folder + QStringLiteral("text.png"), "not a picture\n"));
    QVERIFY(SkinPreview::decode(folder + QStringLiteral("text.png"), QSize(160, 120)).isNull());
}

ACTIONS_TEST_MAIN(TestSkinPreview)
#include "tst_skinpreview.moc"
