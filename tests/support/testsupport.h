#pragma once

#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <Qt>
#include <functional>

class QProcess;
class QProcessEnvironment;
class QWidget;
class ZPopup;

namespace TestSupport {

// A handset of the test's own: a temporary folder set as EZX_ROOT with the
// platform's fixed folders inside (setup/, am/, mystuff/, tmp/). The previous
// EZX_ROOT comes back when the object goes.
class HandsetRoot {
public:
    HandsetRoot();
    ~HandsetRoot();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // A platform path ("/ezxlocal/download/mystuff") under this root.
    QString platformPath(const QString &fixedPath) const;
    // Writes the system configuration file with "LanguageType = <code>".
    void setLanguage(const QByteArray &code) const;
    // A scratch folder for the test's own files, inside the root.
    QString work() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Arms an action for the next modal popup (the next ZPopup whose exec() runs).
// The action runs inside that popup's event loop and usually reads what the
// popup shows and presses one of its keys. Arm it before the call that opens
// the popup:
//
//     ModalAnswer answer([](ZPopup *p) { QCOMPARE(p->title(), "Delete"); pressKey(p, Qt::Key_F1); });
//     pressKey(window, Qt::Key_F1);   // ... opens the dialog, which the action answers
//     QVERIFY(answer.wasAnswered());
//
// Several can be armed at once; they are used in the order they were armed.
// A popup that shows no soft-key label at all, and the please-wait popup
// (deathDlg), which close by themselves, take no answer; every other popup whose exec() runs takes
// the next armed one.
// A popup nobody answers within the timeout (10 s when nothing is armed) is
// closed with 0 and counted as unanswered, so a test never hangs. A failed
// check inside the action closes the popup at once with 0.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(ZPopup *)> action, int timeoutMs = 10000);
    ~ModalAnswer();
    bool wasAnswered() const;
    // Title and text (instruction line or message) the popup showed when it was answered.
    QString seenTitle() const;
    QString seenText() const;

    struct State;

private:
    State *m_state = nullptr;
};

// Popups that ran with nobody to answer them, or whose answer left them open,
// and were closed with 0 by the timeout (since the process started).
int unansweredPopups();

// Ready-made actions: press the left (yes, OK) or the right (no, cancel) soft key.
std::function<void(ZPopup *)> pressLeft();
std::function<void(ZPopup *)> pressRight();

// A key as the user presses it on the window (or on the modal popup on top): it
// goes to what holds the focus there, the window itself when nothing does.
void pressKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types text into the focused line edit of the popup.
void typeText(ZPopup *popup, const QString &text);

// Catches the documents handed to the desktop: while it lives, it is the
// desktop's program for file URLs.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> urls;
public slots:
    void openUrl(const QUrl &url) { urls << url; }
};

// A file's bytes; empty when it can't be read.
QByteArray readFile(const QString &path);
// Replaces a file with the bytes, making its folder first; false when that fails.
bool writeFile(const QString &path, const QByteArray &data);

// Every name in the folder, hidden ones too, sorted: a temporary file left
// behind shows.
QStringList folderEntries(const QString &dir);

// What a path is, without following a link: "none", "link", "fifo", "socket",
// "folder", or for a regular file "file <mode in octal> <size>", so that a
// test sees a file was neither replaced nor changed.
QString kindOf(const QString &path);

// Waits (processing events) until the condition holds, at most timeoutMs.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);
// Processes the events posted so far: a sentinel goes behind them, and when it
// has run, whatever the action under test queued has run before it. For the
// checks that nothing happened. False when the sentinel never ran.
bool processPosted();

// The system environment with "NAME=value" entries set and bare "NAME" entries removed.
QProcessEnvironment environmentWith(const QStringList &extraEnv);
// Starts this test executable again as a child with the "NAME=value" entries
// in its environment, its errors going to the test's own. Anything else about
// the child (a modifier, its channels) is set on `child` before the call.
void startThisProgramAgain(QProcess &child, const QStringList &vars);

// An environment variable's value (in the locale's encoding); empty when unset.
QString env(const char *name);

// The part a test executable plays when started again as a child
// (startThisProgramAgain): the environment variable `variable` names it.
// Called from the test class's static initMain(): in the test itself (the
// variable unset) it returns at once; in a child it runs the named role and
// the process exits with what the role returns, 2 for a role it doesn't know.
using ChildRoles = QList<QPair<QString, std::function<int()>>>;
void playChildRole(const char *variable, const ChildRoles &roles);

// Whether Q_ASSERT is compiled in: a Debug build, or one with QT_FORCE_ASSERTS
// (the sanitized tree). Elsewhere a programmer error is refused quietly.
constexpr bool assertsEnabled()
{
#if !defined(QT_NO_DEBUG) || defined(QT_FORCE_ASSERTS)
    return true;
#else
    return false;
#endif
}

// Runs a program and gathers what it wrote; returns its exit code (-1 when it did not finish).
struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
ProcessResult runProcess(const QString &program, const QStringList &args, const QStringList &extraEnv = {},
                         int timeoutMs = 30000, const QString &workingDir = QString());

}
