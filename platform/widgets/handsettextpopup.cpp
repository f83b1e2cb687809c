/*
 * Builds a popup around one wrapped label and adds an optional closing timer and an optional
 * meaning for the select key. closeAfter only prepares the timer and showEvent starts it, so it
 * has to be called before the popup shows.
 */
#include "handsettextpopup.h"

#include "handsetkeys.h"
#include "handsetlabel.h"

#include <QKeyEvent>
#include <QTimer>

HandsetTextPopup::HandsetTextPopup(const QString &title, const QString &text, QWidget *parent, const char *name,
                                   bool modal, int flags)
    : ZPopup(1, parent, name, modal, 0, flags)
{
    setTitle(title);
    auto *label = new HandsetLabel;
    label->setWrapping(true);
    label->setText(text);
    m_text = label;
    insertChild(m_text);
}

HandsetTextPopup::~HandsetTextPopup() = default;

QString HandsetTextPopup::text() const
{
    return m_text->text();
}

void HandsetTextPopup::setText(const QString &text)
{
    // Setting the same text again costs no new layout.
    if (m_text->text() == text)
        return;
    m_text->setText(text);
    // A new text may wrap to another number of lines, so the layout has to ask for the height
    // again.
    m_text->updateGeometry();
}

void HandsetTextPopup::closeAfter(int ms, void (ZPopup::*close)())
{
    if (ms <= 0)
        return;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(ms);
    connect(m_timer, &QTimer::timeout, this, close);
}

void HandsetTextPopup::showEvent(QShowEvent *event)
{
    ZPopup::showEvent(event);
    if (m_timer)
        m_timer->start();
}

void HandsetTextPopup::keyPressEvent(QKeyEvent *event)
{
    if (m_selectPressesLeft && Handset::keyIntent(event) == Handset::KeyIntent::Select) {
        // The key is used up here and never reaches ZPopup's own handling.
        event->accept();
        pressSoftKey(LeftKey);
        return;
    }
    ZPopup::keyPressEvent(event);
}
