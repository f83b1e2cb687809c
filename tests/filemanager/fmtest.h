#pragma once

// Helpers shared by the file manager's test suites: a command line the window
// reads from the application object, stderr capture for the catalogue's
// messages, folder trees built from a short description, and readers for what
// the window shows.

#include "filedialog.h"
#include "testsupport.h"
#include "zapplication.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zoptionsmenu.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace FmTest {

using TestSupport::readFile;
using TestSupport::writeFile;

// The argument vector the application object keeps. The window copies it at
// construction, so a test sets it before it creates a window.
class CommandLine {
public:
    static int &count() { return s_count; }
    static char **vector() { return s_vector; }

    static void set(const QByteArrayList &args)
    {
        s_store = args;
        s_count = 0;
        for (QByteArray &arg : s_store) {
            if (s_count >= MaxArgs)
                break;
            s_vector[s_count++] = arg.data();
        }
        s_vector[s_count] = nullptr;
    }

private:
    static constexpr int MaxArgs = 15;
    static inline QByteArrayList s_store;
    static inline int s_count = 0;
    static inline char *s_vector[MaxArgs + 1] = {};
};

// Everything written to stderr (fd 2) while it lives, or until finish().
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = ::dup(2);
        if (m_file)
            ::dup2(::fileno(m_file), 2);
    }
    ~StderrCapture() { finish(); }

    QByteArray finish()
    {
        if (m_saved < 0)
            return m_text;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
        if (m_file) {
            std::rewind(m_file);
            char chunk[4096];
            size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, m_file)) > 0)
                m_text.append(chunk, qsizetype(got));
            std::fclose(m_file);
            m_file = nullptr;
        }
        return m_text;
    }

    // The catalogue's own lines, without whatever Qt printed in between.
    QByteArrayList catalogueLines()
    {
        QByteArrayList lines;
        for (const QByteArray &line : finish().split('\n')) {
            if (line.startsWith("liblc --debug--: "))
                lines << line;
        }
        return lines;
    }

private:
    std::FILE *m_file = nullptr;
    int m_saved = -1;
    QByteArray m_text;
};

// Builds entries under root from lines such as "d:Beta", "f:a.txt",
// "l:link=target" (a symbolic link to target). Missing parents are made.
inline bool makeTree(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString kind = entry.left(2);
        QString name = entry.mid(2);
        QString target;
        if (kind == QLatin1String("l:")) {
            target = name.section(QLatin1Char('='), 1);
            name = name.section(QLatin1Char('='), 0, 0);
        }
        const QString path = root + QLatin1Char('/') + name;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        bool ok = false;
        if (kind == QLatin1String("d:"))
            ok = QDir().mkpath(path);
        else if (kind == QLatin1String("f:"))
            ok = writeFile(path, name.toUtf8());
        else if (kind == QLatin1String("l:"))
            ok = ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
        if (!ok)
            return false;
    }
    return true;
}

inline QStringList rowTexts(const fileDialog *window)
{
    QStringList rows;
    const ZListBox *list = window->listBox();
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->getSubItemText(window->nameColumnIndex(), 0, true);
    return rows;
}

inline QList<bool> rowChecks(const fileDialog *window)
{
    QList<bool> checks;
    for (int i = 0; i < window->listBox()->count(); ++i)
        checks << window->listBox()->isChecked(i);
    return checks;
}

// "text -> member" per entry; a submenu entry reads "text -> [entries]".
inline QStringList menuEntries(const ZOptionsMenu *menu)
{
    QStringList entries;
    for (int i = 0; i < menu->count(); ++i) {
        if (const ZOptionsMenu *sub = menu->submenu(i))
            entries << menu->text(i) + QLatin1String(" -> [") + menuEntries(sub).join(QLatin1String(", "))
                           + QLatin1Char(']');
        else
            entries << menu->text(i) + QLatin1String(" -> ") + QString::fromLatin1(menu->member(i));
    }
    return entries;
}

// A catalogue beside a program path of the test's own: "<folder>/fm" reads
// "<folder>/fm_<code>.lng". Every key gets "[KEY]" as its text unless
// `missing` names it.
inline QByteArray bracketCatalogue(const QByteArrayList &keys, const QByteArrayList &missing = {})
{
    QByteArray text = "# test catalogue\n";
    for (const QByteArray &key : keys) {
        if (!missing.contains(key))
            text += key + " = [" + key + "]\n";
    }
    return text;
}

inline const QByteArrayList &allKeys()
{
    static const QByteArrayList keys = {
        "FT_FILEMANAGER", "FT_ABOUT", "FT_ABOUT_TEXT", "FT_QUIT", "FT_CONFIRM_QUIT", "FT_MANAGE", "FT_MULTI_SEL",
        "FT_SEL_ALL", "FT_SEL_NON", "FT_COPY_HERE", "FT_CANCEL_COPY", "FT_MOVE_HERE", "FT_CANCEL_MOVE",
        "FT_MKDIR", "FT_RENAME", "FT_DELETE", "FT_COPY", "FT_MOVE", "FT_CUR_DIR", "FT_CUR_NAME",
        "FT_ERROR", "FT_INVALID_NAME", "FT_MKDIR_ERROR", "FT_CONFIRM_DELETE", "FT_CONFIRM_DELETE_MULTI",
        "FT_DELETING", "FT_CONFIRM_COPY", "FT_CONFIRM_COPY_MULTI", "FT_COPYING", "FT_CONFIRM_MOVE",
        "FT_CONFIRM_MOVE_MULTI", "FT_MOVING", "FT_PLEASEWAIT", "FT_CONFIRM_REPLACE", "FT_LOG_REMOVED",
        "FT_LOG_KEPT", "FT_LOG_REPLACED", "FT_LOG_STAYED", "FT_LOG_MISSING", "FT_LOG_RECOVERED_REMOVED", "FT_LOG_RECOVERED_RESTORED",
        "FT_LOG_RECOVERED_REPLACED", "FT_LOG_FAILED", "FT_FOLDER_MISSING",
        "FT_FOLDER_UNREADABLE", "FT_FOLDER_UNAVAILABLE", "FT_COPY_PENDING", "FT_MOVE_PENDING", "FT_ENTRIES",
        "FT_NO_PROGRAM", "FT_CANCEL", "FT_PROGRESS_ENTRY", "FT_PROGRESS_SHARE", "FT_PROGRESS_REMOVED",
        "FT_LOG_STOPPED", "FT_LOG_NOT_RUN", "FT_LOG_ENTRY_FAILED",
        "FT_CHECKING", "FT_CHECK_ONTO_ITSELF", "FT_CHECK_INTO_ITSELF", "FT_CHECK_NO_ROOM", "FT_CHECK_UNFIT",
        "FT_UNFIT_NAME", "FT_UNFIT_LINK", "FT_UNFIT_LARGE", "FT_UNFIT_TWIN", "FT_CHECK_MORE", "FT_CHECK_OTHERS", "FT_PROGRESS_FILES",
        "FT_FIND", "FT_CHECKED_ONE", "FT_CHECKED", "FT_CONFIRM_DELETE_ONE", "FT_AND_MORE_ONE", "FT_AND_MORE",
        "FT_DETAILS", "FT_ENTRY_GONE", "FT_DETAIL_NAME", "FT_DETAIL_KIND", "FT_DETAIL_TARGET", "FT_DETAIL_SIZE",
        "FT_DETAIL_ENTRIES", "FT_DETAIL_MODIFIED", "FT_DETAIL_PERMISSIONS", "FT_DETAIL_FREE", "FT_KIND_FOLDER",
        "FT_KIND_FILE", "FT_KIND_LINK_FOLDER", "FT_KIND_LINK_FILE", "FT_KIND_LINK_BROKEN", "FT_KIND_OTHER",
        "FT_COUNTING", "FT_COUNT_PARTIAL", "FT_BYTES", "FT_UNKNOWN",
    };
    return keys;
}

// A window started with the given arguments after argument 0, which names a
// program in `programFolder` (its catalogue is "<programFolder>/fm_<code>.lng").
inline std::unique_ptr<fileDialog> startWindow(const QString &programFolder, const QStringList &args = {})
{
    QByteArrayList argv = {QFile::encodeName(programFolder + QLatin1String("/fm"))};
    for (const QString &arg : args)
        argv << arg.toUtf8();
    CommandLine::set(argv);
    auto window = std::make_unique<fileDialog>();
    window->show();
    return window;
}

}

// A test main with the handset's application object, which the window takes
// its command line from; the test's own arguments still go to Qt Test.
#define FM_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char **argv)                                                          \
    {                                                                                        \
        FmTest::CommandLine::set({QByteArray(argv[0])});                                     \
        ZApplication app(FmTest::CommandLine::count(), FmTest::CommandLine::vector(), 1);    \
        TestClass test;                                                                      \
        return QTest::qExec(&test, argc, argv);                                              \
    }
