#include "zmessagedlg.h"

#include "handsetkeys.h"
#include "handsetlabel.h"
#include "handsetlook.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

ZMessageDlg::ZMessageDlg(const QString &title, const QString &text, int type, int timeout, QWidget *parent,
                         const char *name, bool modal, int flags)
    : ZPopup(1, parent, name, modal, 0, flags)
    , m_dialogType(type == TypeInform ? TypeInform : TypeAsk)
{
    setTitle(title);
    auto *label = new HandsetLabel;
    label->setWrapping(true);
    label->setText(text);
    m_text = label;
    insertChild(m_text);
    if (m_dialogType == TypeAsk) {
        setTitleIcon(QStringLiteral("question_pop.bmp"));
        setSoftkeyText(QCoreApplication::translate("ZMessageDlg", "TXT_RID_SOFTKEY_YES", "Yes"),
                       QCoreApplication::translate("ZMessageDlg", "TXT_RID_SOFTKEY_NO", "No"));
    } else {
        // An information has one answer; the right key closes it too (with 0).
        setTitleIcon(QStringLiteral("info_pop.bmp"));
        setSoftkeyText(QCoreApplication::translate("ZMessageDlg", "TXT_RID_SOFTKEY_OK", "OK"), QString());
    }
    if (timeout > 0) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        m_timer->setInterval(timeout);
        connect(m_timer, &QTimer::timeout, this, &ZPopup::reject);
    }
}

void ZMessageDlg::showEvent(QShowEvent *event)
{
    ZPopup::showEvent(event);
    if (m_timer)
        m_timer->start();
}

void ZMessageDlg::keyPressEvent(QKeyEvent *event)
{
    // Nothing in an information takes the select key, so it is the OK key's;
    // a question leaves it alone, since yes must be a deliberate choice.
    if (m_dialogType == TypeInform && Handset::isSelectKey(event->key())) {
        event->accept();
        pressSoftKey(LeftKey);
        return;
    }
    ZPopup::keyPressEvent(event);
}

ZMessageDlg::~ZMessageDlg() = default;

QString ZMessageDlg::text() const
{
    return m_text->text();
}
