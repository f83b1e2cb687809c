/*
 * Drives programs that stop in modal popups, and gives tests a private file tree, child processes
 * and file helpers. A hook set during static initialisation sees the popups as they start
 * executing: onExec() hands the front ModalAnswer of a shared queue to a popup that waits for a
 * key, and a watchdog closes one that stays open. Answers are therefore armed before the code that
 * opens the popup runs, in the order the popups will come. HandsetRoot redirects the programs
 * through EZX_ROOT, which the child processes inherit through environmentWith().
 */
#include "testsupport.h"

#include "handsetroot.h"
#include "platformtranslator.h"
#include "zmessagedlg.h"
#include "znoticedlg.h"
#include "zpopup.h"
#include "zsinglecapturedlg.h"
#include "zsoftkey.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sys/stat.h>
#include <memory>

namespace TestSupport {

// Shared by a ModalAnswer, which owns it, and the timer set in onExec(), which fills in title and
// text before it runs the action, since the action may close the popup.
struct ModalAnswer::State {
    std::function<void(ZPopup *)> action;
    int timeoutMs = 10000;
    bool used = false;
    bool answered = false;
    QString title;
    QString text;
};

namespace {

const int DefaultTimeoutMs = 10000;

// Holds the answers not yet taken, oldest first. The pointers are borrowed: onExec() takes them
// off the front and ~ModalAnswer() removes one that was not used.
std::deque<ModalAnswer::State *> &armed()
{
    static std::deque<ModalAnswer::State *> queue;
    return queue;
}

int &unanswered()
{
    static int count = 0;
    return count;
}

QString shownText(ZPopup *popup)
{
    if (auto *message = qobject_cast<ZMessageDlg *>(popup))
        return message->text();
    if (auto *notice = qobject_cast<ZNoticeDlg *>(popup))
        return notice->text();
    if (auto *capture = qobject_cast<ZSingleCaptureDlg *>(popup))
        return capture->prompt();
    return popup->instructText();
}

// Whatever happens in the action, a popup still open after the timeout is
// closed with 0, so that the test goes on (and fails on what it expected).
void armWatchdog(ZPopup *popup, int timeoutMs)
{
    // The popup is the timer's context, so the timer dies with it. A popup that was answered but
    // still exists is left alone, because isInExec() is then false.
    QPointer<ZPopup> guard(popup);
    QTimer::singleShot(timeoutMs, popup, [guard] {
        if (!guard || !guard->isInExec())
            return;
        ++unanswered();
        qWarning("TestSupport: modal popup \"%s\" was not answered in time; closed with 0",
                 qPrintable(guard->title()));
        guard->done(0);
    });
}

// A popup without any soft-key label waits for no key: it closes by itself.
// So does the please-wait popup, though it offers Cancel: a test that means
// to press it does so on its own.
bool waitsForKey(ZPopup *popup)
{
    if (popup->inherits("deathDlg"))
        return false;
    const ZSoftKey *keys = popup->getSoftKey();
    return keys && (!keys->shownText(0).isEmpty() || !keys->shownText(1).isEmpty());
}

// A popup that waits for no key leaves the queue untouched. With one answer armed, a please-wait
// popup followed by a question lets the question take the answer.
void onExec(ZPopup *popup)
{
    auto &queue = armed();
    if (queue.empty() || !waitsForKey(popup)) {
        armWatchdog(popup, DefaultTimeoutMs);
        return;
    }
    // The answer leaves the queue before its action runs, so a second popup opened by that action
    // meets the next answer. The timer below keeps a plain pointer to the state, so the
    // ModalAnswer has to live until its action has returned.
    ModalAnswer::State *state = queue.front();
    queue.pop_front();
    state->used = true;
    armWatchdog(popup, state->timeoutMs);
    QPointer<ZPopup> guard(popup);
    // The action runs inside the popup's own event loop, as a user's key would.
    QTimer::singleShot(0, popup, [guard, state] {
        if (!guard)
            return;
        state->title = guard->title();
        state->text = shownText(guard);
        state->answered = true;
        if (state->action)
            state->action(guard);
        // A failed check inside the action should not make the test wait for the timeout.
        if (guard && guard->isInExec() && QTest::currentTestFailed())
            guard->done(0);
    });
}

void installHook()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ZPopup::setExecHook(&onExec);
}

// Every test links this library: answer or time out every modal popup from the start.
struct HookInstaller {
    HookInstaller() { installHook(); }
} hookInstaller;

// Tests run on a plain QApplication (QTEST_MAIN); the platform translator
// that ZApplication installs is installed here, so the TXT_RID_ texts read as
// on the phone.
void installPlatformTranslator()
{
    QCoreApplication::installTranslator(new PlatformTranslator(QCoreApplication::instance()));
}

}

// Runs while the application object is being constructed, when instance() can already serve as the
// translator's parent. Qt asks the translator installed last first, so one that a test adds later
// takes precedence.
Q_COREAPP_STARTUP_FUNCTION(installPlatformTranslator)

HandsetRoot::HandsetRoot()
{
    // Whether the variable existed is kept apart from its value, so that the destructor can tell
    // an empty EZX_ROOT, which it sets again, from one that was unset.
    m_hadPrevious = qEnvironmentVariableIsSet("EZX_ROOT");
    m_previous = qgetenv("EZX_ROOT");
    if (!m_dir.isValid())
        return;
    const QStringList folders = {
        QStringLiteral("ezxlocal/download/appwrite/setup"),
        QStringLiteral("ezxlocal/download/appwrite/am"),
        QStringLiteral("ezxlocal/download/mystuff"),
        QStringLiteral("tmp"),
        QStringLiteral("work"),
    };
    QDir root(m_dir.path());
    for (const QString &folder : folders)
        root.mkpath(folder);
    qputenv("EZX_ROOT", QFile::encodeName(m_dir.path()));
}

HandsetRoot::~HandsetRoot()
{
    if (m_hadPrevious)
        qputenv("EZX_ROOT", m_previous);
    else
        qunsetenv("EZX_ROOT");
}

// Accepts paths with or without the leading slash: "/work" and "work" both give the work folder
// under the temporary root.
QString HandsetRoot::platformPath(const QString &fixedPath) const
{
    if (fixedPath.startsWith(QLatin1Char('/')))
        return m_dir.path() + fixedPath;
    return m_dir.path() + QLatin1Char('/') + fixedPath;
}

// Replaces the whole settings file, so other entries in it are lost. The code "de-de" gives the
// line "LanguageType = de-de" under its section. The setup folder was made by the constructor.
void HandsetRoot::setLanguage(const QByteArray &code) const
{
    QFile file(platformPath(QStringLiteral("/ezxlocal/download/appwrite/setup/ezx_system.cfg")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning("TestSupport: cannot write %s", qPrintable(file.fileName()));
        return;
    }
    file.write("[SYS_SYSTEM_SET]\nLanguageType = " + code + "\n");
}

QString HandsetRoot::work() const
{
    return platformPath(QStringLiteral("/work"));
}

ModalAnswer::ModalAnswer(std::function<void(ZPopup *)> action, int timeoutMs)
    : m_state(new State)
{
    installHook();
    m_state->action = std::move(action);
    // Zero or a negative timeout means the default of 10000 ms, so the watchdog can't fire at
    // once.
    m_state->timeoutMs = timeoutMs > 0 ? timeoutMs : DefaultTimeoutMs;
    armed().push_back(m_state);
}

// An answer that no popup took must leave the queue before its state is freed, or the next popup
// would be handed a dangling pointer.
ModalAnswer::~ModalAnswer()
{
    auto &queue = armed();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (*it == m_state) {
            queue.erase(it);
            break;
        }
    }
    delete m_state;
}

bool ModalAnswer::wasAnswered() const
{
    return m_state->answered;
}

QString ModalAnswer::seenTitle() const
{
    return m_state->title;
}

QString ModalAnswer::seenText() const
{
    return m_state->text;
}

int unansweredPopups()
{
    return unanswered();
}

std::function<void(ZPopup *)> pressLeft()
{
    return [](ZPopup *popup) { pressKey(popup, Qt::Key_F1); };
}

std::function<void(ZPopup *)> pressRight()
{
    return [](ZPopup *popup) { pressKey(popup, Qt::Key_F2); };
}

// With a null window the key goes to the active modal popup, and failing that to the active
// window. If there is neither, a warning is printed and nothing is pressed.
void pressKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = window;
    if (!target)
        target = ZPopup::activeModal();
    if (!target)
        target = QApplication::activeWindow();
    if (!target) {
        qWarning("TestSupport: no window to press a key on");
        return;
    }
    // As from the keyboard: the key goes to what holds the focus in the window.
    if (QWidget *focus = target->focusWidget(); focus && focus->isVisible())
        target = focus;
    QTest::keyClick(target, key, modifiers);
}

void typeText(ZPopup *popup, const QString &text)
{
    if (!popup)
        popup = ZPopup::activeModal();
    if (!popup)
        return;
    // The focused line edit wins; otherwise the first one found among the popup's children is
    // used, so typing works even when the focus is on another widget.
    QLineEdit *edit = qobject_cast<QLineEdit *>(popup->focusWidget());
    if (!edit)
        edit = popup->findChild<QLineEdit *>();
    if (!edit) {
        qWarning("TestSupport: popup \"%s\" has no line edit to type into", qPrintable(popup->title()));
        return;
    }
    // Each character as a key press carrying its text, so any letter gets in.
    for (const QChar ch : text) {
        // Qt's codes for ASCII letters and digits equal the uppercase character: 'b' is sent as
        // 66, Qt::Key_B, and '7' as 55. For a space or an accented letter the key is unknown and
        // the text alone carries the character.
        const int key = ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(edit, &release);
    }
}

// Sorted by name so that a test can compare the list directly. QDir::System brings in what QDir
// would otherwise leave out, such as fifos and broken links.
QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString kindOf(const QString &path)
{
    // lstat() looks at a link itself, so a link to a folder is a "link" and a broken one is not
    // "none".
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("none");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("socket");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    // The mode is printed in octal, then the size: five bytes with mode 0644 read "file 644 5".
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    return QStringLiteral("file %1 %2").arg(st.st_mode & 07777, 0, 8).arg(qint64(st.st_size));
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Queues a call behind the events already posted to the application and runs the event loop until
// it arrives. The flag is shared with the lambda because the call may still be pending if the wait
// times out and this function returns.
bool processPosted()
{
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(qApp, [reached] { *reached = true; }, Qt::QueuedConnection);
    return waitFor([reached] { return *reached; });
}

QProcessEnvironment environmentWith(const QStringList &extraEnv)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : extraEnv) {
        // "NAME=value" sets a variable and a bare "NAME" removes it, while "NAME=" sets it to
        // empty. The split is at the first '=', so "A=b=c" gives A the value "b=c".
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
        else
            env.remove(entry);
    }
    return env;
}

// Returns without waiting for the start or the end; the caller owns the process and can read its
// standard output, while its errors go straight to this program's stderr.
void startThisProgramAgain(QProcess &child, const QStringList &vars)
{
    child.setProcessEnvironment(environmentWith(vars));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
}

QString env(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// Returns only when the variable is unset or empty, that is, in the parent. A role missing from
// the list ends the process with status 2.
void playChildRole(const char *variable, const ChildRoles &roles)
{
    const QString role = env(variable);
    if (role.isEmpty())
        return;
    int status = 2;
    for (const auto &known : roles) {
        if (known.first == role) {
            status = known.second();
            break;
        }
    }
    // std::_Exit() does not flush stdio buffers, so what the role printed would be lost to a
    // parent reading a pipe.
    std::fflush(stdout);
    std::fflush(stderr);
    // No test framework and no static destructors: the child only plays its part.
    std::_Exit(status);
}

ProcessResult runProcess(const QString &program, const QStringList &args, const QStringList &extraEnv,
                         int timeoutMs, const QString &workingDir)
{
    ProcessResult result;
    QProcess process;
    process.setProcessEnvironment(environmentWith(extraEnv));
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, args);
    if (!process.waitForStarted(timeoutMs)) {
        // Nothing ran, so err carries Qt's reason for the failed start instead of output from the
        // program.
        result.err = process.errorString().toLocal8Bit();
        return result;
    }
    // Gives the child end-of-file on its standard input, so a program that reads it doesn't wait
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // The child is killed and what it wrote so far is still returned; exitCode keeps its
        // initial value. The timeout covers the start and the run separately, so a call can take
        // longer than timeoutMs.
        process.kill();
        process.waitForFinished(2000);
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // After a crash exitCode() is not meaningful, so -1 stands for an end by signal.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

UrlCatcher::UrlCatcher()
{
    // Qt calls the slot by its name, so openUrl has to remain a slot taking a QUrl. The handler is
    // global to the process and refers to this object, so the destructor takes it away.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// A file that can't be opened and an empty one both give an empty array; a test that must tell
// them apart can use kindOf().
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // write() may only fill QFile's buffer, so flush() is part of the result: an error that shows
    // up when the bytes reach the system still gives false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size() && file.flush();
}

}
