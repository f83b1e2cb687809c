#pragma once

#include "zpopup.h"

class QLabel;

// A message over the lower part of the screen. Type 1 asks: the left key
// answers yes (exec() returns 1), the right key no (0). Type 2 informs: one
// key closes it.
class ZMessageDlg : public ZPopup {
    Q_OBJECT
public:
    enum Type { TypeAsk = 1, TypeInform = 2 };

    ZMessageDlg(const QString &title, const QString &text, int type, int timeout = 0,
                QWidget *parent = nullptr, const char *name = nullptr, bool modal = true, int flags = 0);
    ~ZMessageDlg() override;

    QString text() const;
    int dialogType() const { return m_dialogType; }

private:
    QLabel *m_text = nullptr;
    int m_dialogType = TypeAsk;
};
