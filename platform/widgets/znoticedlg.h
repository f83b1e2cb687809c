#pragma once

#include "handsettextpopup.h"

// A modal notice with a title and a message. It closes on either soft key (and
// on Select and Return, like its OK key), or by itself after `time`
// milliseconds when time is above 0.
class ZNoticeDlg : public HandsetTextPopup {
    Q_OBJECT
public:
    ZNoticeDlg(int type, int time, const QString &title, const QString &text, QWidget *parent = nullptr,
               const char *name = nullptr, bool modal = true, int flags = 0);
    ~ZNoticeDlg() override;

    int time() const { return m_time; }

private:
    int m_time = 0;
};
