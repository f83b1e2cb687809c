// Random names made of what a shell reads as code, quoting, options or word
// breaks, and of letters beyond ASCII, through every operation a user reaches:
// create, rename, copy, move and delete, one entry and as part of a checked
// selection. After each operation the whole handset root must differ from
// before in exactly the entries named.
//
// The names come from a fixed seed, so every run tries the same ones; set
// FM_RANDOM_NAMES_SEED to try others and FM_RANDOM_NAMES_ROUNDS for more or
// fewer rounds. A failure prints the seed, the round and the name.
#include "fileops_fixture.h"
#include "treesnapshot.h"

#include <QRandomGenerator>

#include <memory>

using namespace FileOps;
using namespace TestSupport;

namespace {

const char *const SeedVariable = "FM_RANDOM_NAMES_SEED";
const char *const RoundsVariable = "FM_RANDOM_NAMES_ROUNDS";
const quint32 DefaultSeed = 20240611;
const int DefaultRounds = 40;

// Blanks, quotes, backslashes, expansions, globs, separators, redirections,
// line breaks and tabs, dashes, and letters of other scripts.
const QString &alphabet()
{
    static const QString chars = QString::fromUtf8(" '\"\\$`*?;&|\n\t-()<>#~!=:"
                                                   "ЖжЯяЁёщ写真文件夹éüñçåøÅ");
    return chars;
}

QString drawName(QRandomGenerator &random)
{
    const int length = 1 + int(random.bounded(40));
    QString name;
    // Names that begin with a dash must never be taken for options.
    if (random.bounded(5) == 0)
        name = random.bounded(2) ? QStringLiteral("-") : QStringLiteral("--");
    while (name.size() < length)
        name += alphabet().at(int(random.bounded(quint32(alphabet().size()))));
    return name;
}

// A line edit takes no line breaks or tabs: what typing the name gives.
QString typeable(const QString &name)
{
    QString typed = name;
    typed.remove(QLatin1Char('\n'));
    typed.remove(QLatin1Char('\t'));
    return typed;
}

// The name as C would write it, for a failure message.
QString escaped(const QString &name)
{
    QString text = name;
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The names the window takes for a new folder or a new name: not empty, and
// none of the characters that file systems of memory cards refuse.
bool acceptable(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (QStringLiteral("\"*/:<>?\\|").contains(c))
            return false;
    }
    return true;
}

std::function<void(ZPopup *)> typeAndAccept(const QString &text)
{
    return [text](ZPopup *popup) {
        typeText(popup, text);
        pressKey(popup, Qt::Key_F1);
    };
}

}

class TestRandomNames : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void randomNames();

private:
    // Lays out src/ with the entry, its partner and a bystander, and dst/ with
    // a bystander of its own, and opens a window on src.
    void layOut(const QString &name, const QString &partner, bool asFolder, int round);
    void check(const Snapshot &expected, int commands, const char *what);

    // The operations as a user runs them, each followed by check().
    void createFolder(const QString &typed);
    void removeOne(const QString &folder, const QString &name);
    void removeChecked(const QString &folder, const QStringList &names);
    void copyOrMove(bool moving, const QString &from, const QStringList &names, bool checked, const QString &to);
    void renameTo(const QString &name, const QString &typed, const QStringList &others);

    QString rel(const QString &path) const { return QDir(m_root->path()).relativeFilePath(path); }
    Snapshot now() const { return snapshot(m_root->path(), {QStringLiteral("tmp/exec_log.txt")}); }

    QString m_src;
    QString m_dst;
    // What ran since the last check().
    std::unique_ptr<StdoutCapture> m_out;
    std::unique_ptr<DocumentCatcher> m_documents;
    int m_operations = 0;
};

void TestRandomNames::initTestCase()
{
    if (!makeRoot() || !enterSandbox())
        return;
    m_src = m_sandbox + "/src";
    m_dst = m_sandbox + "/dst";
}

void TestRandomNames::cleanupTestCase()
{
    m_out.reset();
    m_documents.reset();
    closeAll();
}

void TestRandomNames::layOut(const QString &name, const QString &partner, bool asFolder, int round)
{
    m_window.reset();
    QVERIFY(QDir(m_src).removeRecursively());
    QVERIFY(QDir(m_dst).removeRecursively());
    QVERIFY(QDir().mkpath(m_src));
    QVERIFY(QDir().mkpath(m_dst));
    const QByteArray payload = "round " + QByteArray::number(round) + ": " + name.toUtf8();
    const QString entry = m_src + "/" + name;
    if (asFolder) {
        QVERIFY(QDir().mkpath(entry + "/deeper"));
        QVERIFY(writeFile(entry + "/inner", payload));
        QVERIFY(writeFile(entry + "/deeper/leaf", payload + " leaf"));
    } else {
        QVERIFY(writeFile(entry, payload));
    }
    QVERIFY(writeFile(m_src + "/" + partner, "partner of " + payload));
    QVERIFY(writeFile(m_src + "/keep.txt", "keep in src"));
    QVERIFY(writeFile(m_dst + "/keep.txt", "keep in dst"));
    if (!openWindow(m_src))
        return;
    m_documents = std::make_unique<DocumentCatcher>();
    // One capture at a time: each restores the standard output it found.
    m_out.reset();
    m_out = std::make_unique<StdoutCapture>();
}

void TestRandomNames::check(const Snapshot &expected, int commands, const char *what)
{
    ++m_operations;
    const int ran = m_out->commandCount();
    const QStringList opened = m_documents->opened;
    m_out.reset();
    m_out = std::make_unique<StdoutCapture>();
    m_documents->opened.clear();
    QVERIFY2(ran == commands, qPrintable(QStringLiteral("%1: %2 commands ran, %3 expected").arg(what).arg(ran).arg(commands)));
    QVERIFY2(opened.isEmpty(), qPrintable(QLatin1String(what) + QLatin1String(" failed: ")
                                          + QString::fromUtf8(readFile(deathDlg::execLogPath()))));
    QCOMPARE(m_window->mode(), int(fileDialog::ModeBrowse));
    const Snapshot actual = now();
    QVERIFY2(actual == expected, qPrintable(QLatin1String(what) + QLatin1String(":\n") + describeDifference(actual, expected)));
}

void TestRandomNames::createFolder(const QString &typed)
{
    QVERIFY(walkTo(m_window.get(), m_dst));
    Snapshot expected = now();
    const QString name = typed.trimmed();
    const bool valid = acceptable(name);
    ModalAnswer answer(typeAndAccept(typed));
    std::unique_ptr<ModalAnswer> notice;
    if (!valid)
        notice = std::make_unique<ModalAnswer>(pressLeft());
    QVERIFY(chooseMenu(m_window.get(), {"FT_MKDIR"}));
    QVERIFY(answer.wasAnswered());
    if (valid) {
        const QString made = m_dst + "/" + name;
        const QString description = describeEntry(made);
        QVERIFY2(description.startsWith("dir "), qPrintable(description));
        expected.insert(rel(made) + "/", description);
    } else {
        QVERIFY(notice->wasAnswered());
        QCOMPARE(notice->seenText(), QString("FT_INVALID_NAME"));
    }
    check(expected, 0, "create folder");
}

void TestRandomNames::removeOne(const QString &folder, const QString &name)
{
    QVERIFY(walkTo(m_window.get(), folder));
    QVERIFY(goToRow(m_window.get(), name));
    Snapshot expected = now();
    removeEntry(expected, rel(folder + "/" + name));
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(m_window.get(), {"FT_MANAGE", "FT_DELETE"}));
    QVERIFY(yes.wasAnswered());
    check(expected, 1, "delete");
}

void TestRandomNames::removeChecked(const QString &folder, const QStringList &names)
{
    QVERIFY(walkTo(m_window.get(), folder));
    Snapshot expected = now();
    for (const QString &name : names)
        removeEntry(expected, rel(folder + "/" + name));
    QVERIFY(chooseMenu(m_window.get(), {"FT_MULTI_SEL"}));
    QVERIFY(checkRows(m_window.get(), names));
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(m_window.get(), {"FT_MANAGE", "FT_DELETE"}));
    QVERIFY(yes.wasAnswered());
    check(expected, int(names.size()), "delete checked");
}

void TestRandomNames::copyOrMove(bool moving, const QString &from, const QStringList &names, bool checked,
                                 const QString &to)
{
    fileDialog *w = m_window.get();
    QVERIFY(walkTo(w, from));
    Snapshot expected = now();
    for (const QString &name : names) {
        if (moving)
            moveEntry(expected, rel(from + "/" + name), rel(to + "/" + name));
        else
            copyEntry(expected, rel(from + "/" + name), rel(to + "/" + name));
    }
    if (checked) {
        QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
        QVERIFY(checkRows(w, names));
    } else {
        QVERIFY(goToRow(w, names.first()));
    }
    QVERIFY(chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}));
    QVERIFY(walkTo(w, to));
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {moving ? "FT_MOVE_HERE" : "FT_COPY_HERE"}));
    QVERIFY(yes.wasAnswered());
    check(expected, int(names.size()), moving ? (checked ? "move checked" : "move") : (checked ? "copy checked" : "copy"));
}

void TestRandomNames::renameTo(const QString &name, const QString &typed, const QStringList &others)
{
    QVERIFY(walkTo(m_window.get(), m_src));
    QVERIFY(goToRow(m_window.get(), name));
    Snapshot expected = now();
    const QString newName = typed.trimmed();
    // An invalid name, or one that another entry already has, is refused.
    const bool refused = !acceptable(newName) || others.contains(newName);
    if (!refused)
        moveEntry(expected, rel(m_src + "/" + name), rel(m_src + "/" + newName));
    ModalAnswer answer(typeAndAccept(typed));
    std::unique_ptr<ModalAnswer> notice;
    if (refused)
        notice = std::make_unique<ModalAnswer>(pressLeft());
    QVERIFY(chooseMenu(m_window.get(), {"FT_MANAGE", "FT_RENAME"}));
    QVERIFY(answer.wasAnswered());
    if (refused) {
        QVERIFY(notice->wasAnswered());
        QCOMPARE(notice->seenText(), QString("FT_INVALID_NAME"));
    }
    check(expected, refused ? 0 : 1, "rename");
}

void TestRandomNames::randomNames()
{
    bool seedGiven = false;
    const quint32 seed = quint32(qEnvironmentVariable(SeedVariable).toUInt(&seedGiven));
    const quint32 used = seedGiven ? seed : DefaultSeed;
    bool roundsGiven = false;
    int rounds = qEnvironmentVariableIntValue(RoundsVariable, &roundsGiven);
    if (!roundsGiven || rounds < 1)
        rounds = DefaultRounds;
    qInfo("seed %u (%s=%u repeats this run), %d rounds", used, SeedVariable, used, rounds);
    QRandomGenerator random(used);

    int namesTried = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString name = drawName(random);
        QString partner;
        do
            partner = drawName(random);
        while (partner == name);
        QString typed;
        do
            typed = typeable(drawName(random));
        while (typed.trimmed() == name);
        const bool asFolder = random.bounded(2) == 0;
        namesTried += 3;

        QString step = QStringLiteral("lay out");
        auto failed = [&] {
            if (!QTest::currentTestFailed())
                return false;
            qWarning("seed %u, round %d, %s; name %s, partner %s, typed %s", used, round, qPrintable(step),
                     qPrintable(escaped(name)), qPrintable(escaped(partner)), qPrintable(escaped(typed)));
            return true;
        };

        layOut(name, partner, asFolder, round);
        if (failed())
            return;
        // What can be typed of the name becomes a new folder, unless the name check refuses it.
        step = "create folder";
        const QString madeName = typeable(name).trimmed();
        createFolder(typeable(name));
        if (failed())
            return;
        if (acceptable(madeName)) {
            step = "delete the new folder";
            removeOne(m_dst, madeName);
            if (failed())
                return;
        }
        const QStringList both{name, partner};
        const struct {
            const char *what;
            std::function<void()> run;
        } steps[] = {
            {"copy", [&] { copyOrMove(false, m_src, {name}, false, m_dst); }},
            {"delete the copy", [&] { removeOne(m_dst, name); }},
            {"copy checked", [&] { copyOrMove(false, m_src, both, true, m_dst); }},
            {"delete the checked copies", [&] { removeChecked(m_dst, both); }},
            {"move", [&] { copyOrMove(true, m_src, {name}, false, m_dst); }},
            {"move back", [&] { copyOrMove(true, m_dst, {name}, false, m_src); }},
            {"move checked", [&] { copyOrMove(true, m_src, both, true, m_dst); }},
            {"move checked back", [&] { copyOrMove(true, m_dst, both, true, m_src); }},
            {"rename", [&] { renameTo(name, typed, {partner, "keep.txt"}); }},
        };
        for (const auto &s : steps) {
            step = s.what;
            s.run();
            if (failed())
                return;
        }
        step = "delete checked";
        const QString renamed = QFileInfo::exists(m_src + "/" + name) ? name : typed.trimmed();
        removeChecked(m_src, {renamed, partner});
        if (failed())
            return;
    }
    qInfo("%d names tried in %d rounds, %d operations run", namesTried, rounds, m_operations);
}

FM_TEST_MAIN(TestRandomNames)
#include "tst_randomnames.moc"
