#include "znoticedlg.h"

#include "handsetkeys.h"
#include "handsetlabel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

ZNoticeDlg::ZNoticeDlg(int type, int time, const QString &title, const QString &text, QWidget *parent,
                       const char *name, bool modal, int flags)
    : ZPopup(1, parent, name, modal, 0, flags)
    , m_time(time)
{
    setTitle(title);
    // Type 1 warns (error icon); other types inform.
    setTitleIcon(type == 1 ? QStringLiteral("error_pop.bmp") : QStringLiteral("info_pop.bmp"));
    auto *label = new HandsetLabel;
    label->setWrapping(true);
    label->setText(text);
    m_text = label;
    insertChild(m_text);
    setSoftkeyText(QCoreApplication::translate("ZNoticeDlg", "TXT_RID_SOFTKEY_OK", "OK"), QString());
    if (time > 0) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        m_timer->setInterval(time);
        // A notice that goes by itself was seen: it closes as accepted.
        connect(m_timer, &QTimer::timeout, this, &ZPopup::accept);
    }
}

ZNoticeDlg::~ZNoticeDlg() = default;

QString ZNoticeDlg::text() const
{
    return m_text->text();
}

void ZNoticeDlg::showEvent(QShowEvent *event)
{
    ZPopup::showEvent(event);
    if (m_timer)
        m_timer->start();
}

void ZNoticeDlg::keyPressEvent(QKeyEvent *event)
{
    // A notice holds nothing that takes the select key: it is the OK key's.
    if (Handset::isSelectKey(event->key())) {
        event->accept();
        pressSoftKey(LeftKey);
        return;
    }
    ZPopup::keyPressEvent(event);
}
