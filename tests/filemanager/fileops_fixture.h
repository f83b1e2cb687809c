#pragma once

// Shared by the suites of the file operations: a window on a folder of the
// test's own, folder trees to compare, and the keys a user presses to reach a
// row, a folder or a menu entry.

#include "fileops_catchers.h"

#include "filedialog.h"
#include "fmtest.h"
#include "shellcommands.h"
#include "testsupport.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zoptionsmenu.h"
#include "zsoftkey.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <sys/statvfs.h>

namespace FileOps {

// The window as the program starts it, on the folder given as argument 1.
// Argument 0 names a program without catalogue, so every text reads as its
// key and the tests see exactly how the texts are joined.
inline std::unique_ptr<fileDialog> startWindow(const TestSupport::HandsetRoot &root, const QString &folder)
{
    return FmTest::startWindow(root.path() + QStringLiteral("/programs"), {folder});
}

// The start the suites of the file operations share: a handset root of the
// test's own and the window on a folder in it. A suite derives from it beside
// QObject; its init() makes the root, lays out its entries and opens the
// window, its cleanup() closes all, the window before the folders it shows.
class Fixture {
protected:
    // A fresh handset root; false, with the failure recorded, when it can't be made.
    bool makeRoot()
    {
        m_root = std::make_unique<TestSupport::HandsetRoot>();
        return QTest::qVerify(m_root->isValid(), "m_root->isValid()", "", __FILE__, __LINE__);
    }
    // Starts the window on folder; false, with the failure recorded, unless it
    // is on the screen and shows that folder.
    bool openWindow(const QString &folder)
    {
        m_window = startWindow(*m_root, folder);
        return QTest::qVerify(QTest::qWaitForWindowExposed(m_window.get()), "window exposed", "", __FILE__, __LINE__)
            && QTest::qCompare(m_window->currentFolder(), folder, "currentFolder()", "folder", __FILE__, __LINE__);
    }
    // Makes work()/sandbox/cwd the working folder, where the shell runs: a
    // name that a command ran as code would leave its files there. closeAll()
    // goes back to the folder it was.
    bool enterSandbox()
    {
        m_sandbox = work() + QStringLiteral("/sandbox");
        m_previousCwd = QDir::currentPath();
        return QTest::qVerify(QDir().mkpath(m_sandbox + QStringLiteral("/cwd"))
                                  && QDir::setCurrent(m_sandbox + QStringLiteral("/cwd")),
                              "sandbox entered", "", __FILE__, __LINE__);
    }
    void closeAll()
    {
        m_window.reset();
        if (!m_previousCwd.isEmpty())
            QDir::setCurrent(m_previousCwd);
        m_previousCwd.clear();
        m_root.reset();
    }
    QString work() const { return m_root->work(); }

    std::unique_ptr<TestSupport::HandsetRoot> m_root;
    std::unique_ptr<fileDialog> m_window;
    QString m_sandbox;

private:
    QString m_previousCwd;
};

// Fills the medium that holds file until only `left` bytes are free: a card
// that fills up after a paste was checked.
inline bool fillLeaving(const QString &file, qint64 left)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &fs) != 0)
        return false;
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    return free > left && TestSupport::writeFile(file, QByteArray(free - left, 'f'));
}

// Every entry under folder, as paths relative to it, folders with a trailing "/".
inline QStringList tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString rel = QDir(folder).relativeFilePath(info.filePath());
        if (info.isDir() && !info.isSymLink())
            rel += QLatin1Char('/');
        entries.append(rel);
    }
    entries.sort();
    return entries;
}

// The command a paste of source into folder runs: a copy is written under a
// temporary name of its own beside the entry's; a move within one mount is
// one mv onto the entry's name.
inline QString pasteCommand(bool moving, const QString &source, const QString &folder)
{
    const QString inFolder = folder == QLatin1String("/") ? QString() : folder;
    if (moving) {
        const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
        return QRegularExpression::escape(QString::fromUtf8("mv -T " + ShellCommands::pathArgument(source) + ' '
                                                            + ShellCommands::pathArgument(inFolder + QLatin1Char('/') + name)));
    }
    const QString target = QString::fromUtf8(ShellCommands::pathArgument(inFolder + QStringLiteral("/.fmpaste-TOKEN")));
    QString pattern = QRegularExpression::escape(QString::fromUtf8("cp -a -T " + ShellCommands::pathArgument(source) + ' ')
                                                 + target);
    pattern.replace(QStringLiteral("TOKEN"), QStringLiteral("[0-9a-f]{16}-[0-9]+"));
    return pattern;
}

// Moves the current row to the row showing name with the Down key, as a user
// does. Returns false when no row shows it.
inline bool goToRow(fileDialog *window, const QString &name)
{
    ZListBox *list = window->listBox();
    for (int i = 0; i <= list->count() + 1; ++i) {
        if (list->currentItem() >= 0 && window->currentName() == name)
            return true;
        TestSupport::pressKey(window, Qt::Key_Down);
    }
    return list->currentItem() >= 0 && window->currentName() == name;
}

// Opens the options menu with the left soft key and walks to each entry of
// path in turn (a submenu entry, then an entry in it) with Down, running each
// with Return. Returns false when an entry is missing.
inline bool chooseMenu(fileDialog *window, const QStringList &path)
{
    ZSoftKey *keys = window->getSoftKey();
    TestSupport::pressKey(window, Qt::Key_F1);
    for (const QString &entry : path) {
        ZOptionsMenu *menu = keys->openMenu();
        if (!menu)
            return false;
        int index = -1;
        for (int i = 0; i < menu->count(); ++i)
            if (menu->text(i) == entry)
                index = i;
        if (index < 0) {
            while (keys->openMenu())
                TestSupport::pressKey(window, Qt::Key_F2);
            return false;
        }
        while (menu->currentIndex() != index)
            TestSupport::pressKey(window, Qt::Key_Down);
        TestSupport::pressKey(window, Qt::Key_Return);
    }
    return true;
}

// Walks to the folder at path with the keys: ".." rows up to the common part,
// then folder rows down. Returns false when it cannot get there.
inline bool walkTo(fileDialog *window, const QString &path)
{
    const QString target = QDir::cleanPath(path);
    for (int guard = 0; guard < 256; ++guard) {
        const QString here = window->currentFolder();
        if (here == target)
            return true;
        const QString prefix = here == QLatin1String("/") ? here : here + QLatin1Char('/');
        QString row;
        if (target.startsWith(prefix))
            row = target.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
        else
            row = QStringLiteral("..");
        if (!goToRow(window, row))
            return false;
        TestSupport::pressKey(window, Qt::Key_Return);
        if (window->currentFolder() == here)
            return false;
    }
    return false;
}

// Activates the folder row name and tells whether the window went into it.
inline bool enterFolder(fileDialog *window, const QString &name)
{
    const QString before = window->currentFolder();
    if (!goToRow(window, name))
        return false;
    TestSupport::pressKey(window, Qt::Key_Return);
    return window->currentFolder() == (before == QLatin1String("/") ? QLatin1Char('/') + name : before + QLatin1Char('/') + name);
}

// Checks the rows with the given names in a multi-select listing: the select
// key on a row toggles its check box.
inline bool checkRows(fileDialog *window, const QStringList &names)
{
    for (const QString &name : names) {
        if (!goToRow(window, name))
            return false;
        TestSupport::pressKey(window, Qt::Key_Return);
    }
    return true;
}

}
