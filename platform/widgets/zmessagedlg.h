#pragma once

#include "handsettextpopup.h"

// A message over the lower part of the screen. Type 1 asks: the left key
// answers yes (exec() returns 1), the right key no (0). Type 2 informs: its
// one key, OK on the left, closes it with 1, and so do Select and Return; the
// right key closes it with 0.
// With a timeout above 0 it closes by itself with 0 that long after it shows.
class ZMessageDlg : public HandsetTextPopup {
    Q_OBJECT
public:
    enum Type { TypeAsk = 1, TypeInform = 2 };

    ZMessageDlg(const QString &title, const QString &text, int type, int timeout = 0,
                QWidget *parent = nullptr, const char *name = nullptr, bool modal = true, int flags = 0);
    ~ZMessageDlg() override;

    int dialogType() const { return m_dialogType; }

private:
    int m_dialogType = TypeAsk;
};
