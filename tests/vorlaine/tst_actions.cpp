// The settings rows' actions as the user runs them with the keys: automatic
// locking and automatic start in both states, the skin chooser and the media
// picker with their outcomes, writes that fail on a full disk, and indexes no
// row has. The Status row has a suite of its own (tst_daemonstatus).

#include "actionsfixture.h"
#include "tmpfsmount.h"

#include "am_appregistry.h"
#include "rskinselectdlg.h"
#include "stuff_insert_dialog.h"
#include "zconfig.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "znoticedlg.h"

#include <QImageReader>
#include <QRegularExpression>

#include <memory>

using namespace ActionsFixture;
using namespace TestSupport;

namespace {

// The format is named outright, so the file holds PNG data whatever its extension; wallPaper()
// relies on this for picture.txt. Missing parent folders are made first, because QImage::save()
// does not create them.
bool writeImage(const QString &path, int width, int height)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, "PNG");
}

// Works out the CRC-32 that ends every PNG chunk, bit by bit and without a table: the register
// starts as all ones, takes each byte at its low end and is inverted at the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // char may be signed; without the cast a byte such as 0x89 would be sign-extended and
        // disturb the upper 24 bits.
        crc ^= quint8(byte);
        // The bracket is all ones when the lowest bit is set and zero otherwise, so the polynomial
        // is mixed in only when a one is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG numbers and the zlib checksum are stored with the most significant byte first. The width
// 8000, which is 0x1f40, goes out as 00 00 1f 40.
void appendBigEndian(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

// A black picture of any size, written as a PNG small enough for a test:
// its scan lines are nothing but zero bytes (filter 0, black pixels), which
// one deflate block of fixed codes holds as a zero followed by copies of 258
// bytes at distance 1, 13 bits each. No image of that size is ever in memory.
bool writeBlackPng(const QString &path, quint32 width, quint32 height)
{
    // Packs bit fields into bytes from the lowest bit up, as deflate requires. Between calls
    // pending holds fewer than eight bits, and the bits above count are zero, so put() can simply
    // OR the next field in. A value must fit in its n bits, or it would spill into the field that
    // follows.
    struct Bits {
        QByteArray out;
        quint32 pending = 0;
        int count = 0;
        void put(quint32 value, int n)
        {
            pending |= value << count;
            count += n;
            for (; count >= 8; count -= 8, pending >>= 8)
                out += char(pending & 0xff);
        }
        // Huffman codes go out from their most significant bit.
        void code(quint32 value, int n)
        {
            // put() sends the lowest bit first, so the code is mirrored before it is handed over.
            // The literal code 0x30, in bits 00110000, becomes 00001100, or 0x0c.
            quint32 reversed = 0;
            for (int i = 0; i < n; ++i)
                reversed |= ((value >> i) & 1u) << (n - 1 - i);
            put(reversed, n);
        }
    } bits;
    // Each scan line is one filter byte and three bytes a pixel. 320x240 gives 240 * 961 = 230640
    // bytes, and 8000x6000 gives 144006000. The sum is done in 64 bits because larger sizes would
    // overflow 32.
    const quint64 raw = quint64(height) * (1 + 3 * quint64(width));
    bits.put(1, 1); // the last block
    bits.put(1, 2); // of fixed codes
    bits.code(0x30, 8); // literal 0
    // One zero has already gone out as a literal, since a copy at distance 1 needs a byte before
    // it. For 320x240 that leaves 230639 bytes: 893 copies of 258 and 245 single literals. For
    // 8000x6000 the 558162 copies take about 0.9 MB in place of 144 MB.
    quint64 left = raw - 1;
    for (; left >= 258; left -= 258) {
        bits.code(0xc5, 8); // length 258
        bits.code(0, 5);    // distance 1
    }
    // The rest, at most 257 bytes, goes out as plain literals, so no other length code is needed.
    // The total must come to exactly raw bytes, or the decoder would find the last scan line short
    // or too long.
    for (; left > 0; --left)
        bits.code(0x30, 8);
    bits.code(0, 7); // end of block
    // The checksum that follows must start on a byte boundary, so a last partial byte is written
    // out with zero bits on top.
    if (bits.count > 0)
        bits.out += char(bits.pending & 0xff);

    // The two-byte zlib header: deflate with a 32 KB window. Read as one number, 0x7801 is 30721,
    // a multiple of 31 as the format demands.
    QByteArray zlib("\x78\x01", 2);
    zlib += bits.out;
    // Adler-32 of zero bytes: the sum stays 1, the sum of sums grows by 1 a byte.
    appendBigEndian(zlib, quint32((raw % 65521) << 16 | 1));

    // The length counts the data alone, while the CRC covers the type and the data together; hence
    // the two are joined before the sum is taken. IEND has no data but still carries a length of 0
    // and a CRC.
    const auto chunk = [](QByteArray &png, const char *type, const QByteArray &data) {
        appendBigEndian(png, quint32(data.size()));
        const QByteArray typed = QByteArray(type) + data;
        png += typed;
        appendBigEndian(png, crc32(typed));
    };
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    // The length is given explicitly because the bytes contain zeros, at which a plain C string
    // would end.
    header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", QByteArray());
    return writeFile(path, png);
}

}

// Runs each row's action against a handset root and a program folder made anew for every test and
// every data row. Qt Test calls init() before and cleanup() after each of them, and pairs a test
// with the _data function of the same name. The typical test prepares the files, starts a
// Recorder, opens the window, sets up a ModalAnswer where a popup is due, presses the row's key,
// and then compares the row, the stored file and the messages sent to the daemon channel. The
// helpers are not slots, so Qt Test does not run them as tests.
class TestActions : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void autoLock_data();
    void autoLock();
    void autoRun();
    void autoRunRegistryFailure();
    void skinChosen_data();
    void skinChosen();
    void skinCancelled();
    void skinAcceptedWithoutChoice();
    void wallPaper_data();
    void wallPaper();
    void wallPaperCancelled();
    void failedWrites_data();
    void failedWrites();
    void otherIndexesDoNothing();

private:
    std::unique_ptr<RSettingInterface> openWindow();
    void useFolder(const QString &relative, ProgramFolder::Daemon daemon = ProgramFolder::Daemon::Present);
    bool mountFullDisk();

    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
    // Set only by failedWrites() through mountFullDisk(). It is kept even when the mount fails,
    // because the skip message reads its error().
    std::unique_ptr<TmpfsMount> m_mount;
    QString m_mountPoint;
};

// The root comes first, since useFolder() builds its path from it.
void TestActions::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    useFolder(QStringLiteral("apps/vorlaine"));
}

// The order runs from the inside out: in failedWrites() the program folder lies on the mount, and
// the mount point lies within the root. Releasing the root first would leave a mounted file system
// under a folder that is due to go. In the other tests m_mount is null and resetting it does
// nothing.
void TestActions::cleanup()
{
    stopStrayDaemon();
    m_folder.reset();
    m_mount.reset();
    m_mountPoint.clear();
    m_root.reset();
}

// Replaces the folder that init() made. The new object is built before the old one is destroyed,
// so for a moment both exist.
void TestActions::useFolder(const QString &relative, ProgramFolder::Daemon daemon)
{
    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QLatin1Char('/') + relative, daemon);
    QVERIFY(m_folder->isValid());
}

// Tests put config.ini and the skins in place before they call this, because they compare the rows
// with what was stored when the window opened. The caller owns the window, which is gone before
// cleanup() removes the folders.
std::unique_ptr<RSettingInterface> TestActions::openWindow()
{
    auto window = std::make_unique<RSettingInterface>();
    window->show();
    return window;
}

// A tmpfs of a few pages to hold the program folder, to be filled to the
// last byte, so that every write into config.ini fails as on a full disk
// (root writes through file permissions, so a read-only folder would not do).
bool TestActions::mountFullDisk()
{
    // Lies inside the root, so that failedWrites() can reach it with useFolder("full/vorlaine").
    // The disk is still empty on return; the caller fills it once its own files are written.
    const QString point = m_root->path() + QStringLiteral("/full");
    QDir().mkpath(point);
    m_mount = std::make_unique<TmpfsMount>(point, "size=256k");
    if (!m_mount->isMounted())
        return false;
    m_mountPoint = point;
    return true;
}

void TestActions::autoLock_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("startsOn");
    // A null array means that no config.ini is written at all, unlike a file that merely lacks the
    // entry.
    QTest::newRow("no-config") << QByteArray() << false;
    QTest::newRow("stored-off") << QByteArray("[CONFIG]\nAutoLock = false\nLanguage = \n") << false;
    // The leading comment line is there to be found again: autoLock() checks that it survives both
    // saves.
    QTest::newRow("stored-on") << QByteArray("; kept\n[CONFIG]\nAutoLock = true\nCurrentSkin = x\n") << true;
}

// Presses the row twice, so each data row covers both switching on and switching off, and ends in
// the state it began with.
void TestActions::autoLock()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, startsOn);
    if (!config.isNull())
        QVERIFY(m_folder->writeConfig(config));
    // Starts listening before the window exists, so that a message sent while it opens would be
    // counted too.
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    QCOMPARE(window->isAutoLockOn(), startsOn);

    // Opens the file afresh on every call, so the answer comes from what has been stored and not
    // from the window's own flag.
    const auto stored = [this] {
        return ZConfig(m_folder->configPath()).readBoolEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), false);
    };
    // The flag, the row's text, its icon and the stored entry must all agree after each press. A
    // failed QCOMPARE leaves only this lambda, but the test is still marked as failed.
    const auto check = [&](bool on) {
        QCOMPARE(window->isAutoLockOn(), on);
        QCOMPARE(value(*window, 1), on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
        QCOMPARE(iconOf(*window, 1), iconFile(*m_folder, on ? QStringLiteral("autolock_on") : QStringLiteral("autolock_off")));
        QCOMPARE(stored(), on);
    };

    activateRow(*window, 1);
    check(!startsOn);
    // Waits for the first message before the second press, so that the copy of config.ini recorded
    // with it cannot already show the second state.
    QVERIFY(waitFor([&] { return recorder.messages().size() == 1; }, 3000));
    activateRow(*window, 1);
    check(startsOn);
    QVERIFY(waitFor([&] { return recorder.messages().size() == 2; }, 3000));
    QVERIFY(recorder.settle());
    const QString enable = QStringLiteral("enableAutoLock()"), disable = QStringLiteral("disableAutoLock()");
    // A test that starts switched on turns locking off first, so it expects disable and then
    // enable; the other rows expect the reverse.
    QCOMPARE(recorder.texts(), (startsOn ? QStringList{disable, enable} : QStringList{enable, disable}));
    // When the daemon looked, the file already held the state it was told.
    QCOMPARE(configEntry(recorder.messages().at(0).config, QStringLiteral("AutoLock")),
             startsOn ? QStringLiteral("false") : QStringLiteral("true"));
    QCOMPARE(configEntry(recorder.messages().at(1).config, QStringLiteral("AutoLock")),
             startsOn ? QStringLiteral("true") : QStringLiteral("false"));
    if (config.startsWith(';'))
        QVERIFY(m_folder->config().startsWith("; kept\n[CONFIG]\n"));
}

// Automatic start is kept in two places, the application manager's registry and config.ini, and
// both are checked after each press. Unlike automatic locking, it sends the daemon nothing.
void TestActions::autoRun()
{
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    QVERIFY(!window->isAutoRunOn());
    const QString group = window->uuid().toString(QUuid::WithoutBraces);
    // Both objects are made before the first press and read after each one, so the checks count on
    // them to pick up what the window writes in between.
    ZConfig installedDb(m_root->platformPath(QStringLiteral("/ezxlocal/download/appwrite/am/InstalledDB")));
    ZConfig config(m_folder->configPath());

    activateRow(*window, 2);
    QVERIFY(window->isAutoRunOn());
    QCOMPARE(value(*window, 2), QStringLiteral("Enabled"));
    QCOMPARE(iconOf(*window, 2), iconFile(*m_folder, QStringLiteral("autorun_on")));
    QVERIFY(registryAutoStart(window->uuid()));
    QCOMPARE(installedDb.keyList(group).size(), 18);
    QCOMPARE(installedDb.readEntry(group, QStringLiteral("Directory")), m_folder->path());
    // The default is the opposite of the expected value, here and in the check after switching
    // off, so a missing entry fails the test instead of passing unnoticed.
    QVERIFY(config.readBoolEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoRun"), false));

    activateRow(*window, 2);
    QVERIFY(!window->isAutoRunOn());
    QCOMPARE(value(*window, 2), QStringLiteral("Disabled"));
    QCOMPARE(iconOf(*window, 2), iconFile(*m_folder, QStringLiteral("autorun_off")));
    QVERIFY(!registryAutoStart(window->uuid()));
    // Switching off leaves the record.
    QCOMPARE(installedDb.keyList(group).size(), 18);
    QVERIFY(!config.readBoolEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoRun"), true));

    QVERIFY(recorder.settle());
    QVERIFY(recorder.messages().isEmpty());
}

void TestActions::autoRunRegistryFailure()
{
    // The application manager's folder is a plain file: neither the record
    // nor the registry can be written.
    const QString am = m_root->platformPath(QStringLiteral("/ezxlocal/download/appwrite/am"));
    // The folder has to go before a plain file can take its path.
    QVERIFY(QDir(am).removeRecursively());
    QVERIFY(writeFile(am, "not a folder\n"));
    QVERIFY(m_folder->writeConfig("[CONFIG]\nAutoLock = false\n"));
    const QByteArray before = m_folder->config();

    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    // Must be in place before the key press: the notice is modal, and the result is read as soon
    // as activateRow() returns.
    ModalAnswer notice(pressLeft());
    activateRow(*window, 2);
    QVERIFY(notice.wasAnswered());
    QCOMPARE(notice.seenTitle(), QStringLiteral("Error"));
    QCOMPARE(notice.seenText(), QStringLiteral("cannot save the setting\n%1\nIt is not a regular file.")
                                    .arg(m_root->platformPath(QStringLiteral("/ezxlocal/download/appwrite/am/InstalledDB"))));
    QVERIFY(!window->isAutoRunOn());
    QCOMPARE(value(*window, 2), QStringLiteral("Disabled"));
    QVERIFY(!registryAutoStart(window->uuid()));
    // When the registry cannot be written, config.ini must not claim that automatic start is on,
    // so it stays the same to the byte.
    QCOMPARE(m_folder->config(), before);
    QCOMPARE(readFile(am), QByteArray("not a folder\n"));
}

void TestActions::skinChosen_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // The packages list as Alpha, beta, gamma; the chooser opens on beta, the skin in use.
    QTest::newRow("select-key-on-current") << QList<int>{Qt::Key_Select} << QStringLiteral("beta")
                                           << QStringLiteral("Beta Skin");
    QTest::newRow("left-key-on-next") << QList<int>{Qt::Key_Down, Qt::Key_F1} << QStringLiteral("gamma")
                                      << QStringLiteral("Gamma Skin");
    // Down goes from row 1 to row 2 and then round to row 0. Alpha's skin.ini has no Name, so the
    // row's text is expected to be empty although the skin is chosen.
    QTest::newRow("wraps-to-first") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
                                    << QStringLiteral("Alpha") << QString();
    QTest::newRow("up-from-current") << QList<int>{Qt::Key_Up, Qt::Key_Select} << QStringLiteral("Alpha")
                                     << QString();
}

// Choosing a skin stores two entries, CurrentSkin and a WallPaper that points at the skin's
// background.png, and tells the daemon once.
void TestActions::skinChosen()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    // The skins are added out of list order, while the check in the chooser expects beta at index
    // 1.
    m_folder->addSkin(QStringLiteral("beta"), "[SkinInfo]\nName = Beta Skin\nAuthor = B\n");
    m_folder->addSkin(QStringLiteral("Alpha"), "[SkinInfo]\nAuthor = nameless\n");
    m_folder->addSkin(QStringLiteral("gamma"), "[SkinInfo]\nName = Gamma Skin\nAuthor = G\n");
    QVERIFY(m_folder->writeConfig("[CONFIG]\nCurrentSkin = beta\nWallPaper = /x/y/old.png\n"));
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    QCOMPARE(value(*window, 3), QStringLiteral("Beta Skin"));

    ModalAnswer chooser([&](ZPopup *popup) {
        auto *dialog = qobject_cast<RSkinSelectDlg *>(popup);
        QVERIFY(dialog);
        QCOMPARE(dialog->skinList()->currentItem(), 1);
        // The last key of each data row accepts the choice and closes the chooser; the keys before
        // it only move the highlight.
        for (int key : keys)
            pressKey(popup, Qt::Key(key));
    });
    activateRow(*window, 3);
    QVERIFY(chooser.wasAnswered());
    QCOMPARE(chooser.seenTitle(), QStringLiteral("SelectSkin"));

    const QString background = m_folder->path() + QStringLiteral("skin/") + folder + QStringLiteral("/background.png");
    ZConfig config(m_folder->configPath());
    QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("CurrentSkin")), folder);
    QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("WallPaper")), background);
    QCOMPARE(value(*window, 3), name);
    // The WallPaper row shows the new file from the next start on.
    QCOMPARE(value(*window, 4), QStringLiteral("old.png"));

    QVERIFY(waitFor([&] { return !recorder.messages().isEmpty(); }, 3000));
    QVERIFY(recorder.settle());
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("reloadConfig()")});
    // This is the file as it stood when the message came. Both entries must already be in it,
    // since a daemon reloading at that moment would otherwise pair the new skin with the old
    // wallpaper.
    const QByteArray seen = recorder.messages().at(0).config;
    QCOMPARE(configEntry(seen, QStringLiteral("CurrentSkin")), folder);
    QCOMPARE(configEntry(seen, QStringLiteral("WallPaper")), background);

    // Opened again, the chooser is on the skin just chosen.
    const int chosenRow = QStringList{"Alpha", "beta", "gamma"}.indexOf(folder);
    // The expected rows are 0 to 2, so this starting value cannot match by chance if the handler
    // never runs.
    int currentAgain = -2;
    ModalAnswer again([&](ZPopup *popup) {
        currentAgain = qobject_cast<RSkinSelectDlg *>(popup)->skinList()->currentItem();
        pressKey(popup, Qt::Key_F2);
    });
    activateRow(*window, 3);
    QVERIFY(again.wasAnswered());
    QCOMPARE(currentAgain, chosenRow);
}

// Down moves the highlight before F2 is pressed, so the test shows that a highlighted skin is not
// taken over when the chooser is cancelled.
void TestActions::skinCancelled()
{
    m_folder->addSkin(QStringLiteral("one"), "[SkinInfo]\nName = One\nAuthor = A\n");
    QVERIFY(m_folder->writeConfig("[CONFIG]\nCurrentSkin = none\n"));
    const QByteArray before = m_folder->config();
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();

    ModalAnswer chooser([](ZPopup *popup) {
        pressKey(popup, Qt::Key_Down);
        pressKey(popup, Qt::Key_F2);
    });
    activateRow(*window, 3);
    QVERIFY(chooser.wasAnswered());
    QCOMPARE(m_folder->config(), before);
    QCOMPARE(value(*window, 3), QString());
    QVERIFY(recorder.settle());
    QVERIFY(recorder.messages().isEmpty());
}

// Accepting with nothing highlighted must behave like cancelling: neither CurrentSkin nor
// WallPaper is touched, and no message is sent.
void TestActions::skinAcceptedWithoutChoice()
{
    m_folder->addSkin(QStringLiteral("one"), "[SkinInfo]\nName = One\nAuthor = A\n");
    QVERIFY(m_folder->writeConfig("[CONFIG]\nCurrentSkin = gone\nWallPaper = /x/y/old.png\n"));
    const QByteArray before = m_folder->config();
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();

    // The skin in use is no longer installed: the chooser opens with no row
    // highlighted, and Select right away picks nothing.
    ModalAnswer chooser([](ZPopup *popup) { pressKey(popup, Qt::Key_F1); });
    activateRow(*window, 3);
    QVERIFY(chooser.wasAnswered());
    QCOMPARE(m_folder->config(), before);
    QCOMPARE(value(*window, 3), QString());
    QVERIFY(recorder.settle());
    QVERIFY(recorder.messages().isEmpty());
}

// An empty refusal means that the file must be accepted; otherwise it is the exact text of the
// notice.
void TestActions::wallPaper_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("refusal");
    const QString wrongSize = QStringLiteral("image size must be 320x240");
    const QString noImage = QStringLiteral("not a image file");
    QTest::newRow("320x240") << QStringLiteral("good.png") << QString();
    // The content decides, not the name.
    QTest::newRow("png-named-txt") << QStringLiteral("picture.txt") << QString();
    QTest::newRow("320x240-black") << QStringLiteral("black.png") << QString();
    QTest::newRow("240x320") << QStringLiteral("portrait.png") << wrongSize;
    // One pixel too wide, with the extension in capitals: the file must still be offered in the
    // picker, and is refused for its size alone.
    QTest::newRow("321x240") << QStringLiteral("Wide.PNG") << wrongSize;
    // A photo too big to decode within Qt's allocation limit is still a picture.
    QTest::newRow("8000x6000") << QStringLiteral("photo.png") << wrongSize;
    QTest::newRow("text-file") << QStringLiteral("notes.txt") << noImage;
    QTest::newRow("text-named-png") << QStringLiteral("fake.png") << noImage;
    QTest::newRow("empty-file") << QStringLiteral("empty.png") << noImage;
    // The right size in its header, but the pixels cut off.
    QTest::newRow("truncated-320x240") << QStringLiteral("cut.png") << noImage;
}

// Every data row makes all ten files, so the picker shows the same list each time and the wanted
// file has to be found by name among the others.
void TestActions::wallPaper()
{
    QFETCH(QString, file);
    QFETCH(QString, refusal);
    const QString pictures = m_root->platformPath(QStringLiteral("/ezxlocal/download/mystuff/Pictures"));
    QVERIFY(writeImage(pictures + QStringLiteral("/good.png"), 320, 240));
    QVERIFY(writeImage(pictures + QStringLiteral("/picture.txt"), 320, 240));
    QVERIFY(writeBlackPng(pictures + QStringLiteral("/black.png"), 320, 240));
    QVERIFY(writeImage(pictures + QStringLiteral("/portrait.png"), 240, 320));
    QVERIFY(writeImage(pictures + QStringLiteral("/Wide.PNG"), 321, 240));
    QVERIFY(writeBlackPng(pictures + QStringLiteral("/photo.png"), 8000, 6000));
    QVERIFY(writeFile(pictures + QStringLiteral("/notes.txt"), "just words\n"));
    QVERIFY(writeFile(pictures + QStringLiteral("/fake.png"), "not a picture at all\n"));
    QVERIFY(writeFile(pictures + QStringLiteral("/empty.png"), QByteArray()));
    // Cutting a good file in half keeps the header with its 320x240 but loses the end of the pixel
    // data, so a check of the size alone would let it through.
    const QByteArray good = readFile(pictures + QStringLiteral("/good.png"));
    QVERIFY(writeFile(pictures + QStringLiteral("/cut.png"), good.left(good.size() / 2)));
    // What the pictures are made to be: the generated black one decodes whole,
    // the photo is beyond what Qt decodes.
    QCOMPARE(QImage(pictures + QStringLiteral("/black.png")).pixel(319, 239), qRgb(0, 0, 0));
    // QImageReader takes the size from the header without decoding the pixels. Decoded at four
    // bytes a pixel, the photo would need 192000000 bytes.
    QCOMPARE(QImageReader(pictures + QStringLiteral("/photo.png")).size(), QSize(8000, 6000));
    // Has to come before the load that causes the warning. Qt Test also fails the test if the
    // expected warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("allocation limit")));
    QVERIFY(QImage(pictures + QStringLiteral("/photo.png")).isNull());
    QVERIFY(m_folder->writeConfig("[CONFIG]\nWallPaper = /old/paper.png\n"));
    const QByteArray before = m_folder->config();
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    QCOMPARE(value(*window, 4), QStringLiteral("paper.png"));

    QString pickedFolder;
    ModalAnswer picker([&](ZPopup *popup) {
        auto *media = static_cast<STUFF_INSERT_Dialog *>(popup);
        pressKey(popup, Qt::Key_Down);
        pressKey(popup, Qt::Key_Select);
        // Noted while the dialog is open and compared after it has closed.
        pickedFolder = media->currentFolder();
        ZListBox *list = media->fileList();
        // Each round presses Down before it looks, and the count plus one rounds are enough to
        // pass every row. The limit also ends the search if the file is not listed; the checks
        // after the picker then fail, where an endless loop would hang the suite.
        for (int i = 0; i <= list->count(); ++i) {
            pressKey(popup, Qt::Key_Down);
            const ZListBoxItem *current = list->item(list->currentItem());
            // There may be no current row, in which case item() gives null.
            if (current && current->getSubItemText(1) == file)
                break;
        }
        pressKey(popup, Qt::Key_Select);
    });
    // Set up together with the picker's answer, because a refusal appears within the same
    // activateRow() call. For an accepted picture it must stay unanswered.
    ModalAnswer notice(pressLeft());
    activateRow(*window, 4);
    QVERIFY(picker.wasAnswered());
    QCOMPARE(pickedFolder, QStringLiteral("/ezxlocal/download/mystuff/Pictures"));

    QVERIFY(recorder.settle());
    if (refusal.isEmpty()) {
        QVERIFY(!notice.wasAnswered());
        const QString path = pictures + QLatin1Char('/') + file;
        QCOMPARE(ZConfig(m_folder->configPath()).readEntry(QStringLiteral("CONFIG"), QStringLiteral("WallPaper")), path);
        QCOMPARE(value(*window, 4), file);
        QVERIFY(waitFor([&] { return !recorder.messages().isEmpty(); }, 3000));
        QCOMPARE(recorder.texts(), QStringList{QStringLiteral("reloadConfig()")});
        QCOMPARE(configEntry(recorder.messages().at(0).config, QStringLiteral("WallPaper")), path);
    } else {
        QVERIFY(notice.wasAnswered());
        QCOMPARE(notice.seenTitle(), QStringLiteral("Error"));
        QCOMPARE(notice.seenText(), refusal);
        // A refused file leaves the old wallpaper in place, both in config.ini and in the row.
        QCOMPARE(m_folder->config(), before);
        QCOMPARE(value(*window, 4), QStringLiteral("paper.png"));
        QVERIFY(recorder.messages().isEmpty());
    }
}

// A picture of the right size is there, so only the cancelling can keep it from being stored. No
// config.ini exists at the start, and none may exist afterwards.
void TestActions::wallPaperCancelled()
{
    QVERIFY(writeImage(m_root->platformPath(QStringLiteral("/ezxlocal/download/mystuff/good.png")), 320, 240));
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    ModalAnswer picker([](ZPopup *popup) {
        pressKey(popup, Qt::Key_Down);
        pressKey(popup, Qt::Key_F2);
    });
    ModalAnswer notice(pressLeft(), 1000);
    activateRow(*window, 4);
    QVERIFY(picker.wasAnswered());
    QVERIFY(!notice.wasAnswered());
    QVERIFY(!QFile::exists(m_folder->configPath()));
    QVERIFY(recorder.settle());
    QVERIFY(recorder.messages().isEmpty());
}

// rowIndex is the row in the settings list: 1 automatic locking, 2 automatic start, 3 the skin, 4
// the wallpaper.
void TestActions::failedWrites_data()
{
    QTest::addColumn<int>("rowIndex");
    QTest::addColumn<QStringList>("messages");
    // Nothing is saved, so the daemon hears nothing either.
    QTest::newRow("autolock") << 1 << QStringList();
    QTest::newRow("autorun") << 2 << QStringList();
    QTest::newRow("skin") << 3 << QStringList();
    QTest::newRow("wallpaper") << 4 << QStringList();
}

// The order of the preparations matters: mount, program folder, skins and config.ini, and only
// then the filler, since nothing more can be written to the disk after it.
void TestActions::failedWrites()
{
    QFETCH(int, rowIndex);
    QFETCH(QStringList, messages);
    // Mounting needs rights that not every machine grants, so the test is skipped there and not
    // failed.
    if (!mountFullDisk())
        QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs here (%1)").arg(m_mount->error())));
    useFolder(QStringLiteral("full/vorlaine"));
    m_folder->addSkin(QStringLiteral("new"), "[SkinInfo]\nName = New\nAuthor = A\n");
    m_folder->addSkin(QStringLiteral("old"), "[SkinInfo]\nName = Old\nAuthor = A\n");
    QVERIFY(writeImage(m_root->platformPath(QStringLiteral("/ezxlocal/download/mystuff/good.png")), 320, 240));
    QVERIFY(m_folder->writeConfig("[CONFIG]\nAutoLock = false\nCurrentSkin = old\nWallPaper = /p/old.png\n"));
    const QByteArray before = m_folder->config();
    QVERIFY(fillUp(m_mountPoint + QStringLiteral("/filler")));

    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    const QStringList valuesBefore = {value(*window, 1), value(*window, 2), value(*window, 3), value(*window, 4)};
    QCOMPARE(valuesBefore, (QStringList{"Disabled", "Disabled", "Old", "old.png"}));

    // The chooser takes the first skin ("new"); the picker the one picture.
    std::unique_ptr<ModalAnswer> dialog;
    // Only rows 3 and 4 open a dialog before they save. The pointer lives outside the if so that
    // the answer is still there when activateRow() runs.
    if (rowIndex >= 3)
        dialog = std::make_unique<ModalAnswer>([](ZPopup *popup) {
            pressKey(popup, Qt::Key_Down);
            pressKey(popup, Qt::Key_Select);
        });
    ModalAnswer notice(pressLeft());
    activateRow(*window, rowIndex);
    if (dialog)
        QVERIFY(dialog->wasAnswered());
    QVERIFY(notice.wasAnswered());
    QCOMPARE(notice.seenTitle(), QStringLiteral("Error"));
    QCOMPARE(notice.seenText(), QStringLiteral("cannot save the setting\n%1\nThe memory is full.")
                                    .arg(m_folder->configPath()));

    // The rows and flags keep what the file holds; the file is whole.
    QCOMPARE((QStringList{value(*window, 1), value(*window, 2), value(*window, 3), value(*window, 4)}), valuesBefore);
    QVERIFY(!window->isAutoLockOn());
    QVERIFY(!window->isAutoRunOn());
    // For row 2 this means that a failed write of config.ini must not leave automatic start
    // switched on in the registry.
    QVERIFY(!registryAutoStart(window->uuid()));
    QCOMPARE(m_folder->config(), before);
    // With the empty lists above, this is true at once; it is settle() that gives an unwanted
    // message time to arrive before the comparison.
    QVERIFY(waitFor([&] { return recorder.messages().size() >= messages.size(); }, 3000));
    QVERIFY(recorder.settle());
    QCOMPARE(recorder.texts(), messages);
}

// Calls the slot directly by name with the values just outside rows 0 to 4, which are -1 and 5,
// and one far beyond. None may open a popup, change a row, create config.ini or send a message.
void TestActions::otherIndexesDoNothing()
{
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    const QStringList before = {value(*window, 0), value(*window, 1), value(*window, 2), value(*window, 3),
                                value(*window, 4)};
    // No key reaches these: the list has five rows.
    for (int index : {-1, 5, 42}) {
        ModalAnswer unexpected(pressRight(), 300);
        QVERIFY(QMetaObject::invokeMethod(window.get(), "slotItemClicked", Q_ARG(int, index)));
        QVERIFY(!unexpected.wasAnswered());
    }
    QCOMPARE((QStringList{value(*window, 0), value(*window, 1), value(*window, 2), value(*window, 3), value(*window, 4)}),
             before);
    QVERIFY(!QFile::exists(m_folder->configPath()));
    QVERIFY(recorder.settle());
    QVERIFY(recorder.messages().isEmpty());
}

ACTIONS_TEST_MAIN(TestActions)
#include "tst_actions.moc"
