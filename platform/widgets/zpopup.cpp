/*
 * Builds a phone-style window from a title bar, an instruction line, a content area and a soft-key
 * bar, and can run it modally. exec() shows the window and spins a nested event loop. Keys and
 * taps lead to pressSoftKey(), which ends in done() through accept() or reject(). done() stores
 * the result and hides the window, and hiding is what ends the loop, so exec() can return the
 * result. Running popups are kept on one shared stack, the innermost last.
 */
#include "zpopup.h"

#include "handsetlabel.h"
#include "handsetkeys.h"
#include "handsetlook.h"
#include "handsetscreen.h"
#include "handsettitlebar.h"
#include "res_icon_reader.h"
#include "zsoftkey.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Handset;

// A nested type of its own lets the header declare the title bar without including its class.
class ZPopup::TitleBar : public HandsetTitleBar {
public:
    using HandsetTitleBar::HandsetTitleBar;
};

namespace {
// A function-local static is created on first use, so it does not depend on the order in which
// other statics are set up.
QList<ZPopup *> &modalStack()
{
    static QList<ZPopup *> stack;
    return stack;
}

ZPopup::ExecHook &execHook()
{
    static ZPopup::ExecHook hook;
    return hook;
}
}

ZPopup::ZPopup(int type, QWidget *parent, const char *name, bool modal, int, int)
    : QWidget(parent, type == 0 ? Qt::Window : Qt::Window | Qt::FramelessWindowHint)
    , m_type(type)
    , m_modal(modal)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFont(Look::textFont());
    // Dialogs become modal here; a modal full-screen popup does so in exec(), so a plain show() of
    // it does not block the other windows.
    if (!isFullScreen() && modal)
        setWindowModality(Qt::ApplicationModal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_frame = new QWidget(this);
    m_frame->setAutoFillBackground(true);
    QPalette pal = m_frame->palette();
    pal.setColor(QPalette::Window, isFullScreen() ? Look::listBackground() : Look::dialogBackground());
    m_frame->setPalette(pal);
    auto *box = new QVBoxLayout(m_frame);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    m_titleBar = new TitleBar(m_frame);
    box->addWidget(m_titleBar);

    m_instructLine = new HandsetLabel(m_frame);
    m_instructLine->setFont(Look::smallFont());
    m_instructLine->setFixedHeight(Look::InstructLineHeight);
    m_instructLine->setContentsMargins(5, 0, 5, 0);
    m_instructLine->setAutoFillBackground(true);
    QPalette linePal = m_instructLine->palette();
    linePal.setColor(QPalette::Window, Look::instructBackground());
    linePal.setColor(QPalette::WindowText, Look::instructText());
    m_instructLine->setPalette(linePal);
    // Takes no room until setInstructText() gives it a text.
    m_instructLine->hide();
    box->addWidget(m_instructLine);

    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setSpacing(isFullScreen() ? 0 : 6);
    if (isFullScreen())
        m_contentLayout->setContentsMargins(0, 0, 0, 0);
    else
        m_contentLayout->setContentsMargins(8, 8, 8, 10);
    box->addLayout(m_contentLayout, 1);

    m_softKey = new ZSoftKey("CST_2A", this);
    // A tap is the soft key's key press, so that what holds the focus (an open menu) takes it.
    connect(m_softKey, &ZSoftKey::tapped, this, [this](int key) { Handset::sendSoftKey(this, key); });

    if (isFullScreen()) {
        outer->addWidget(m_frame, 1);
    } else {
        // Dialogs sit at the bottom, over the dimmed screen behind them.
        outer->addStretch(1);
        outer->addWidget(m_frame, 0);
    }
    outer->addWidget(m_softKey);
}

// The popup may be deleted while its exec() runs. The loop lives on the stack of exec() and is
// still valid here; ending it lets exec() notice the deletion and return 0.
ZPopup::~ZPopup()
{
    modalStack().removeAll(this);
    Screen::windowHidden(this);
    if (m_loop)
        m_loop->exit();
}

bool ZPopup::isFullScreen() const
{
    return m_type == 0;
}

void ZPopup::setTitle(const QString &title)
{
    m_titleBar->setTitle(title);
    setWindowTitle(title);
}

QString ZPopup::title() const
{
    return m_titleBar->title();
}

void ZPopup::setTitleIcon(const QPixmap &icon)
{
    // Cleared so that titleIconName() does not go on naming an icon that a pixmap has replaced.
    m_titleIconName.clear();
    m_titleBar->setIcon(icon);
}

void ZPopup::setTitleIcon(const QString &iconName)
{
    m_titleBar->setIcon(RES_ICON_Reader().getIcon(iconName, true));
    m_titleIconName = iconName;
}

QPixmap ZPopup::titleIcon() const
{
    return m_titleBar->icon();
}

QString ZPopup::titleIconName() const
{
    return m_titleIconName;
}

void ZPopup::setInstructText(const QString &text)
{
    m_instructLine->setText(text);
    m_instructLine->setVisible(!text.isEmpty());
}

QString ZPopup::instructText() const
{
    return m_instructLine->text();
}

void ZPopup::insertChild(QWidget *child, int index)
{
    Q_ASSERT(child);
    if (!child)
        return;
    // Changing the parent hides a widget, hence the show() further down.
    child->setParent(m_frame);
    if (index < 0 || index > m_contentLayout->count())
        index = -1;
    // A list takes the room there is; labels and fields keep their height.
    const bool grows = isFullScreen() && child->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    m_contentLayout->insertWidget(index, child, grows ? 1 : 0);
    child->show();
    // Entries of deleted widgets are dropped first. The layout has lost them too, so an index
    // means the same place in both.
    m_content.removeAll(QPointer<QWidget>());
    if (index < 0 || index > m_content.size())
        m_content.append(child);
    else
        m_content.insert(index, child);
}

QList<QWidget *> ZPopup::contentChildren() const
{
    QList<QWidget *> children;
    for (const QPointer<QWidget> &w : m_content) {
        if (w)
            children.append(w);
    }
    return children;
}

ZSoftKey *ZPopup::getSoftKey() const
{
    return m_softKey;
}

void ZPopup::setSoftkeyText(const QString &left, const QString &right)
{
    m_softKey->setText(0, left);
    m_softKey->setText(1, right);
}

int ZPopup::exec()
{
    // A popup runs one exec() at a time; a second one from inside the first
    // is the caller's bug. Refused, it returns what the first has so far.
    Q_ASSERT_X(!m_loop, "ZPopup::exec", "exec() while already in exec()");
    if (m_loop)
        return m_result;
    // A popup that is hidden without done() thus returns 0, not the result of an earlier run.
    m_result = 0;
    if (!isVisible()) {
        // Modality must be set while the window is hidden; on a visible one it would take effect
        // only after hiding and showing it again.
        if (m_modal && isFullScreen())
            setWindowModality(Qt::ApplicationModal);
        show();
    }
    QEventLoop loop;
    m_loop = &loop;
    modalStack().append(this);
    // Slots run during the hook or the loop may delete this popup, so members may be touched only
    // after self has been checked.
    QPointer<ZPopup> self(this);
    if (execHook())
        execHook()(this);
    // The hook or the show may already have closed the popup.
    if (self && isVisible() && m_loop)
        loop.exec(QEventLoop::DialogExec);
    // Uses just the pointer's value, so it is valid even when the popup is gone.
    modalStack().removeAll(this);
    if (!self)
        return 0;
    // The loop ends with this function, so the pointer must not outlive it.
    m_loop = nullptr;
    return m_result;
}

ZPopup *ZPopup::activeModal()
{
    const auto &stack = modalStack();
    return stack.isEmpty() ? nullptr : stack.last();
}

void ZPopup::setExecHook(ExecHook hook)
{
    execHook() = std::move(hook);
}

void ZPopup::pressSoftKey(int key)
{
    QPointer<ZPopup> self(this);
    // A key with an action of its own, such as an options menu, is done here and does not close
    // the popup.
    if (m_softKey->press(key))
        return;
    // A popup that offers no soft key at all (the please-wait popup) is not
    // for the user to close: a key pressed then would skip its work.
    if (m_softKey->shownText(LeftKey).isEmpty() && m_softKey->shownText(RightKey).isEmpty())
        return;
    // The signal goes first: a slot may read the current row before the popup closes.
    if (key == LeftKey) {
        emit leftSoftkeyClicked();
        // A slot of the signal may have deleted the popup, hence the check of self.
        if (self)
            accept();
    } else {
        emit rightSoftkeyClicked();
        if (self)
            reject();
    }
}

void ZPopup::accept()
{
    done(1);
}

void ZPopup::reject()
{
    done(0);
}

void ZPopup::done(int result)
{
    // The result must be stored before hide(), which ends the loop that exec() is waiting in.
    m_result = result;
    hide();
}

// show() and hide() both come through here, so the backdrop, the screen's bookkeeping and the end
// of exec() hold for every way of showing or hiding.
void ZPopup::setVisible(bool visible)
{
    if (visible && isWindow() && !isVisible()) {
        if (!isFullScreen()) {
            // The screen behind stays in view, dimmed, like on the phone.
            m_backdrop = QPixmap();
            if (QWidget *behind = Screen::windowBehind(this)) {
                // Grabbed before this window appears. The veil is sized in logical pixels, as the
                // painter works in them: a 480x800 pixmap at ratio 2 is filled as 240x400.
                m_backdrop = behind->grab();
                QPainter p(&m_backdrop);
                p.fillRect(QRect(QPoint(0, 0), m_backdrop.deviceIndependentSize().toSize()), Look::dialogVeil());
            }
        }
        Screen::prepare(this);
    }
    QWidget::setVisible(visible);
    if (visible) {
        if (isWindow() && isVisible())
            Screen::windowShown(this);
        return;
    }
    // Any hiding ends a running exec(), not just done().
    Screen::windowHidden(this);
    if (m_loop)
        m_loop->exit();
}

void ZPopup::keyPressEvent(QKeyEvent *event)
{
    const auto press = [this](int key) { pressSoftKey(key); };
    if (!Handset::handleWindowKey(this, event, keyTarget(), press))
        QWidget::keyPressEvent(event);
}

void ZPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (isFullScreen()) {
        p.fillRect(rect(), Look::listBackground());
        return;
    }
    // The plain fill shows where there is no backdrop, as when no window was found behind the
    // dialog.
    p.fillRect(rect(), Look::screenBehindDialog());
    if (!m_backdrop.isNull())
        p.drawPixmap(0, 0, m_backdrop);
}

void ZPopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // With the focus on the content, keys reach it first; without a target the focus is left as it
    // is.
    if (QWidget *target = keyTarget())
        target->setFocus(Qt::ActiveWindowFocusReason);
    Screen::bringToFront(this);
}

// Takes the first match in content order and passes over deleted and disabled widgets and those
// that accept no focus, such as plain labels.
QWidget *ZPopup::keyTarget() const
{
    for (const QPointer<QWidget> &w : m_content) {
        if (w && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
            return w;
    }
    return nullptr;
}
