#pragma once

// Shared by the suites of the file operations: a window on a folder of the
// test's own, the keys a user presses to reach a row or a menu entry, and
// catchers for what the operations write to standard output and hand to the
// application manager.

#include "deathdlg.h"
#include "filedialog.h"
#include "fmtest.h"
#include "testsupport.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zoptionsmenu.h"
#include "zpopup.h"
#include "zsoftkey.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace FileOps {

// The window as the program starts it, on the folder given as argument 1.
// Argument 0 names a program without catalogue, so every text reads as its
// key and the tests see exactly how the texts are joined.
inline std::unique_ptr<fileDialog> startWindow(const TestSupport::HandsetRoot &root, const QString &folder)
{
    return FmTest::startWindow(root.path() + QStringLiteral("/programs"), {folder});
}

// Gathers what the process writes to standard output (file descriptor 1)
// while it lives, so the "Debug: system(" lines can be read back.
class StdoutCapture {
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        m_file.open();
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { stop(); }

    // Restores standard output and returns everything written meanwhile.
    QByteArray stop()
    {
        if (m_saved >= 0) {
            std::fflush(stdout);
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
            m_saved = -1;
            m_file.seek(0);
            m_text = m_file.readAll();
            // Pass it on, so the test log still shows it (and any failure
            // message written meanwhile).
            std::fwrite(m_text.constData(), 1, size_t(m_text.size()), stdout);
            std::fflush(stdout);
        }
        return m_text;
    }

    // How many commands were run (one "Debug: system(" line each).
    int commandCount()
    {
        return int(stop().count("Debug: system("));
    }

    // Whether the command was run, its debug line printed whole on a line of its own.
    bool ran(const QByteArray &command)
    {
        const QByteArray all = stop();
        const QByteArray line = "Debug: system(" + command + ")\n";
        return all.startsWith(line) || all.contains("\n" + line);
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QByteArray m_text;
};

// Catches AM_LauncherClient::openDocument, which opens file URLs through
// QDesktopServices.
class DocumentCatcher : public QObject {
    Q_OBJECT
public:
    DocumentCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~DocumentCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QStringList opened;
    // For each opening: whether a runner popup was still on the screen.
    QList<bool> runnerShown;

public slots:
    void open(const QUrl &url)
    {
        opened.append(url.toLocalFile());
        bool shown = false;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<deathDlg *>(widget) && widget->isVisible())
                shown = true;
        runnerShown.append(shown);
    }
};

// Records every popup shown: its class, title, instruction line and title icon name.
class PopupRecorder : public QObject {
public:
    struct Seen {
        QByteArray className;
        QString title;
        QString instruction;
        QString iconName;
    };
    PopupRecorder() { qApp->installEventFilter(this); }
    ~PopupRecorder() override { qApp->removeEventFilter(this); }

    QList<Seen> seen;

    QList<Seen> runners() const
    {
        QList<Seen> list;
        for (const Seen &s : seen)
            if (s.className == "deathDlg")
                list.append(s);
        return list;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *popup = qobject_cast<ZPopup *>(watched)) {
                if (popup->isWindow())
                    seen.append({popup->metaObject()->className(), popup->title(), popup->instructText(),
                                 popup->titleIconName()});
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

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

inline bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(contents) == contents.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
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
