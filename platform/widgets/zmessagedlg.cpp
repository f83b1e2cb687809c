#include "zmessagedlg.h"

#include <QCoreApplication>

ZMessageDlg::ZMessageDlg(const QString &title, const QString &text, int type, int timeout, QWidget *parent,
                         const char *name, bool modal, int flags)
    : HandsetTextPopup(title, text, parent, name, modal, flags)
    , m_dialogType(type == TypeInform ? TypeInform : TypeAsk)
{
    if (m_dialogType == TypeAsk) {
        setTitleIcon(QStringLiteral("question_pop.bmp"));
        setSoftkeyText(QCoreApplication::translate("ZMessageDlg", "TXT_RID_SOFTKEY_YES", "Yes"),
                       QCoreApplication::translate("ZMessageDlg", "TXT_RID_SOFTKEY_NO", "No"));
    } else {
        // An information has one answer; the right key closes it too (with 0).
        setTitleIcon(QStringLiteral("info_pop.bmp"));
        setSoftkeyText(QCoreApplication::translate("ZMessageDlg", "TXT_RID_SOFTKEY_OK", "OK"), QString());
    }
    // Nothing in an information takes the select key, so it is the OK key's;
    // a question leaves it alone, since yes must be a deliberate choice.
    setSelectPressesLeft(m_dialogType == TypeInform);
    closeAfter(timeout, &ZPopup::reject);
}

ZMessageDlg::~ZMessageDlg() = default;
