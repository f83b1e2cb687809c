/*
 * Stacks a title bar, one content widget and a soft-key bar in a vertical layout, with the content
 * at index 1. The title is shared by all these windows through a static string and a list of the
 * living ones. Keys are offered to the content's focus target or turned into soft-key presses, and
 * a tap on the bar is sent round as a key so that both take the same path. Showing and hiding are
 * reported to Handset::Screen.
 */
#include "zkbmainwidget.h"

#include "handsetkeys.h"
#include "handsetlook.h"
#include "handsetscreen.h"
#include "handsettitlebar.h"
#include "zsoftkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Handset;

class ZKbMainWidget::TitleBar : public HandsetTitleBar {
public:
    using HandsetTitleBar::HandsetTitleBar;
};

namespace {
QString &sharedTitle()
{
    static QString title;
    return title;
}

// The living windows: the constructor adds each one and the destructor removes it, so
// setAppTitle() meets no dangling pointer.
QList<ZKbMainWidget *> &instances()
{
    static QList<ZKbMainWidget *> list;
    return list;
}

// The widget in `content` that takes the keys: itself, or its first child that takes focus.
QWidget *focusTarget(QWidget *content)
{
    if (!content)
        return nullptr;
    if (content->focusPolicy() != Qt::NoFocus)
        return content;
    // Searches all levels below the content, not just its direct children.
    const auto children = content->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled())
            return w;
    }
    return nullptr;
}
}

ZKbMainWidget::ZKbMainWidget(int, QWidget *parent, const char *name, int)
    : QWidget(parent, Qt::Window)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFont(Look::textFont());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_titleBar = new TitleBar(this);
    m_titleBar->setTitle(sharedTitle());
    m_titleBar->setIcon(QApplication::windowIcon().pixmap(Look::IconSize, Look::IconSize));
    m_layout->addWidget(m_titleBar);
    // Holds index 1 and keeps the title bar at the top until setContentWidget() puts a widget
    // there.
    m_layout->addStretch(1);
    setWindowTitle(sharedTitle());
    instances().append(this);
}

ZKbMainWidget::~ZKbMainWidget()
{
    instances().removeAll(this);
    // Reported here because the base destructor no longer reaches this class's setVisible().
    Screen::windowHidden(this);
}

// Changes the windows that exist now; later ones read the shared title in their constructor.
void ZKbMainWidget::setAppTitle(const QString &title)
{
    sharedTitle() = title;
    for (ZKbMainWidget *w : instances()) {
        w->m_titleBar->setTitle(title);
        w->setWindowTitle(title);
    }
}

QString ZKbMainWidget::appTitle()
{
    return sharedTitle();
}

void ZKbMainWidget::setContentWidget(QWidget *content)
{
    if (m_content == content)
        return;
    // The old content is hidden, not deleted, and stays a child of this window. If it was deleted
    // elsewhere, m_content is already null and index 1 may hold the soft-key bar, which is why the
    // other branch checks for a spacer before it deletes.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
    } else {
        // The placeholder stretch goes once there is content.
        if (QLayoutItem *item = m_layout->itemAt(1); item && item->spacerItem())
            delete m_layout->takeAt(1);
    }
    m_content = content;
    if (!content) {
        m_layout->insertStretch(1, 1);
        return;
    }
    content->setParent(this);
    m_layout->insertWidget(1, content, 1);
    content->show();
}

QWidget *ZKbMainWidget::contentWidget() const
{
    return m_content;
}

void ZKbMainWidget::setCSTWidget(QWidget *softKeyBar)
{
    if (m_cstWidget == softKeyBar)
        return;
    if (m_cstWidget) {
        m_layout->removeWidget(m_cstWidget);
        m_cstWidget->hide();
    }
    // The old bar is cut off first, or its taps would still reach this window.
    if (m_softKey)
        disconnect(m_softKey, &ZSoftKey::tapped, this, &ZKbMainWidget::tapSoftKey);
    m_cstWidget = softKeyBar;
    // Null for a bar of another class: it is shown all the same, but softKey() is null and
    // pressSoftKey() does nothing.
    m_softKey = qobject_cast<ZSoftKey *>(softKeyBar);
    if (m_softKey)
        connect(m_softKey, &ZSoftKey::tapped, this, &ZKbMainWidget::tapSoftKey);
    if (!softKeyBar)
        return;
    softKeyBar->setParent(this);
    m_layout->addWidget(softKeyBar);
    softKeyBar->show();
}

ZSoftKey *ZKbMainWidget::softKey() const
{
    return m_softKey;
}

void ZKbMainWidget::setVisible(bool visible)
{
    // Only on the way from hidden to shown, and before the base call, so that the window is
    // prepared when it appears.
    if (visible && isWindow() && !isVisible())
        Screen::prepare(this);
    QWidget::setVisible(visible);
    if (visible && isWindow() && isVisible())
        Screen::windowShown(this);
    else if (!visible)
        Screen::windowHidden(this);
}

void ZKbMainWidget::pressSoftKey(int key)
{
    if (m_softKey)
        m_softKey->press(key);
}

// A tap is the soft key's key press, so that what holds the focus (an open menu) takes it.
void ZKbMainWidget::tapSoftKey(int key)
{
    Handset::sendSoftKey(this, key);
}

void ZKbMainWidget::keyPressEvent(QKeyEvent *event)
{
    // What handleWindowKey() calls for a soft key; a key it does not handle goes to the base
    // class.
    const auto press = [this](int key) { pressSoftKey(key); };
    if (!Handset::handleWindowKey(this, event, focusTarget(m_content), press))
        QWidget::keyPressEvent(event);
}

void ZKbMainWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Look::listBackground());
}

void ZKbMainWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window takes no keys for the content itself, so the focus is passed on each time it is
    // shown.
    if (QWidget *target = focusTarget(m_content))
        target->setFocus(Qt::ActiveWindowFocusReason);
}
