#include "znoticedlg.h"

#include <QCoreApplication>

ZNoticeDlg::ZNoticeDlg(int type, int time, const QString &title, const QString &text, QWidget *parent,
                       const char *name, bool modal, int flags)
    : HandsetTextPopup(title, text, parent, name, modal, flags)
    , m_time(time)
{
    // Type 1 warns (error icon); other types inform.
    setTitleIcon(type == 1 ? QStringLiteral("error_pop.bmp") : QStringLiteral("info_pop.bmp"));
    setSoftkeyText(QCoreApplication::translate("ZNoticeDlg", "TXT_RID_SOFTKEY_OK", "OK"), QString());
    // A notice holds nothing that takes the select key: it is the OK key's.
    setSelectPressesLeft(true);
    // A notice that goes by itself was seen: it closes as accepted.
    closeAfter(time, &ZPopup::accept);
}

ZNoticeDlg::~ZNoticeDlg() = default;
