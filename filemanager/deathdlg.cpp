#include "deathdlg.h"

#include "am_launcherclient.h"
#include "backgroundremoval.h"
#include "execlog.h"
#include "filenamebytes.h"
#include "handsetlabel.h"
#include "zsoftkey.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// The progress line changes four times a second: often enough to see it
// move, rarely enough to cost the commands nothing.
const int ProgressIntervalMs = 250;
// How often a popup waiting for the removals of the paste before looks again.
const int RemovalPollMs = 20;

// "%1" and "%2" filled in; a text without them (a catalogue that lacks the
// key gives the key) comes back as it is.
QString fill(QString text, const QLocale &locale, qint64 first, qint64 second = 0)
{
    text.replace(QLatin1String("%1"), locale.toString(first));
    return text.replace(QLatin1String("%2"), locale.toString(second));
}

}

deathDlg::deathDlg(const QString &title, const QString &instruction, const char *command)
    : ZPopup(1, nullptr, nullptr, true, 0, 0)
{
    QList<Step> steps;
    if (command && *command)
        steps.append({QByteArray(command), QString(), instruction, {}, {}, {}});
    init(title, instruction, steps);
}

deathDlg::deathDlg(const QString &title, const QList<Step> &steps)
    : ZPopup(1, nullptr, nullptr, true, 0, 0)
{
    QList<Step> kept;
    for (const Step &step : steps)
        if (!step.command.isEmpty() || step.prepare)
            kept.append(step);
    init(title, kept.isEmpty() ? QString() : kept.first().instruction, kept);
}

void deathDlg::init(const QString &title, const QString &instruction, const QList<Step> &steps)
{
    m_runner = std::make_unique<CommandRunner>(steps);
    setTitle(title);
    setInstructText(instruction);
    if (steps.isEmpty())
        return;
    setTitleIcon(QStringLiteral("recur_enable_pop.bmp"));

    connect(m_runner.get(), &CommandRunner::started, this, [this] { m_meter.begin(); });
    connect(m_runner.get(), &CommandRunner::shellEnded, this, [this](pid_t shell) { m_meter.shellEnded(shell); });
    connect(m_runner.get(), &CommandRunner::finished, this, &deathDlg::runFinished);

    m_progressLine = new HandsetLabel;
    m_progressLine->setWrapping(true);
    insertChild(m_progressLine);
    setTexts(Texts());
    // The left key has nothing to do here; owned by the popup, it does not close it.
    getSoftKey()->setClickedSlot(LeftKey, this, SLOT(leftKey()));
    getSoftKey()->setClickedSlot(RightKey, this, SLOT(cancelWork()));
    connect(qApp, &QCoreApplication::aboutToQuit, this, &deathDlg::stopAtQuit);

    hide();
    show();
    QTimer::singleShot(10, this, SLOT(system_exec()));
}

deathDlg::~deathDlg()
{
    stopNow();
    m_runner.reset();
}

QString deathDlg::execLogPath()
{
    return ExecLog::path();
}

bool deathDlg::commandFailed(int waitStatus)
{
    return CommandRunner::commandFailed(waitStatus);
}

void deathDlg::setAfterCommand(AfterCommand after)
{
    m_runner->setAfterCommand(std::move(after));
}

void deathDlg::setTexts(const Texts &texts)
{
    m_texts = texts;
    m_runner->setLogTexts({texts.logStopped, texts.logNotRun, texts.logFailed});
    if (!m_runner->hasSteps())
        return;
    const QString cancel = texts.cancel.isEmpty()
        ? QCoreApplication::translate("deathDlg", "TXT_RID_SOFTKEY_CANCEL", "Cancel")
        : texts.cancel;
    setSoftkeyText(QString(), cancel);
}

void deathDlg::measureWrites(const QString &destinationFolder, const QByteArrayList &sources)
{
    m_meter.measureWrites(Handset::encodeFileName(destinationFolder), sources);
}

void deathDlg::measureRemovals(const QString &folder)
{
    m_meter.measureRemovals(Handset::encodeFileName(folder));
}

QString deathDlg::progressText() const
{
    return m_progressLine ? m_progressLine->text() : QString();
}

void deathDlg::system_exec()
{
    if (!m_runner->hasSteps() || m_runner->hasStarted() || m_runner->isFinished())
        return;

    // The popup is on the screen before the first command starts.
    repaint();

    // The old entries of the paste before are still going: no command
    // starts until they have.
    if (!BackgroundRemoval::isIdle()) {
        QTimer::singleShot(RemovalPollMs, this, SLOT(system_exec()));
        return;
    }

    m_runner->start();
    if (m_runner->isFinished())
        return;
    m_meter.startCounting();
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(ProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &deathDlg::showProgress);
    m_progressTimer->start();
    showProgress();
}

void deathDlg::runFinished()
{
    if (m_progressTimer)
        m_progressTimer->stop();
    m_meter.stop();

    hide();

    const Outcome &outcome = m_runner->outcome();
    if (outcome.failed && !outcome.logPath.isEmpty() && !m_quitting)
        AM_LauncherClient::openDocument(outcome.logPath, QString(), true);
}

void deathDlg::cancelWork()
{
    // Still waiting for the paste before: this one ends before it began.
    if (!m_runner->hasStarted()) {
        m_runner->stopNow();
        return;
    }
    m_runner->cancel();
}

void deathDlg::stopNow()
{
    if (m_runner)
        m_runner->stopNow();
}

void deathDlg::stopAtQuit()
{
    m_quitting = true;
    stopNow();
}

void deathDlg::leftKey()
{
}

void deathDlg::showProgress()
{
    const int current = m_runner->currentStep();
    if (current < 0 || current >= m_runner->stepCount())
        return;
    const Step &step = m_runner->step(current);
    if (instructText() != step.instruction)
        setInstructText(step.instruction);

    const QLocale &locale = m_texts.locale;
    QStringList parts;
    if (m_runner->stepCount() > 1 && !m_texts.entryOf.isEmpty())
        parts << fill(m_texts.entryOf, locale, current + 1, m_runner->stepCount());
    // Many small files hardly move the share of bytes: their count does.
    if (!m_texts.files.isEmpty()) {
        if (const std::optional<ProgressMeter::Files> files = m_meter.files(); files && files->total > 1)
            parts << fill(m_texts.files, locale, files->arrived, files->total);
    }
    if (!m_texts.share.isEmpty()) {
        if (const std::optional<int> share = m_meter.share(m_runner->processGroup()))
            parts << fill(m_texts.share, locale, *share);
    }
    if (!m_texts.removed.isEmpty()) {
        if (const std::optional<qint64> removed = m_meter.removed())
            parts << fill(m_texts.removed, locale, *removed);
    }
    const QString line = parts.join(QStringLiteral(", "));
    if (m_progressLine->text() != line)
        m_progressLine->setText(line);
}
