/*
 * Builds a popup from a wrapping prompt and a line edit, then labels the two soft keys. The result
 * is read live from the edit, so it is returned whichever key closed the popup; callers tell OK
 * from Cancel by what exec() returned.
 */
#include "zsinglecapturedlg.h"

#include "handsetlabel.h"
#include "zlineedit.h"

#include <QCoreApplication>

ZSingleCaptureDlg::ZSingleCaptureDlg(const QString &title, const QString &prompt, int, QWidget *parent,
                                     const char *name, bool modal, int flags, int)
    : ZPopup(1, parent, name, modal, 0, flags)
{
    setTitle(title);
    auto *label = new HandsetLabel;
    label->setWrapping(true);
    label->setText(prompt);
    m_prompt = label;
    insertChild(m_prompt);
    m_lineEdit = new ZLineEdit;
    insertChild(m_lineEdit);
    setSoftkeyText(QCoreApplication::translate("ZSingleCaptureDlg", "TXT_RID_SOFTKEY_OK", "OK"),
                   QCoreApplication::translate("ZSingleCaptureDlg", "TXT_RID_SOFTKEY_CANCEL", "Cancel"));
    // Return bypasses the soft keys, so it is tied to accept() directly.
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &ZPopup::accept);
}

ZSingleCaptureDlg::~ZSingleCaptureDlg() = default;

QString ZSingleCaptureDlg::getResultText() const
{
    return m_lineEdit->text();
}

QString ZSingleCaptureDlg::prompt() const
{
    return m_prompt->text();
}

QWidget *ZSingleCaptureDlg::keyTarget() const
{
    return m_lineEdit;
}
