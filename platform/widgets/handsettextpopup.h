#pragma once

#include "zpopup.h"

class QLabel;
class QTimer;

// What the message and notice dialogs share: a modal popup over the lower
// part of the screen showing one wrapped text, which may close by itself a
// while after it shows and may let the select key stand for its left key.
class HandsetTextPopup : public ZPopup {
    Q_OBJECT
public:
    ~HandsetTextPopup() override;

    QString text() const;
    // Replaces the text while the popup shows (a figure that grows).
    void setText(const QString &text);

protected:
    HandsetTextPopup(const QString &title, const QString &text, QWidget *parent, const char *name, bool modal,
                     int flags);

    // Ends the popup through `close` (accept or reject) `ms` milliseconds
    // after it shows; a time of 0 or less leaves it open.
    void closeAfter(int ms, void (ZPopup::*close)());
    // Whether the select key presses the left soft key: only where the popup
    // holds nothing else that takes it.
    void setSelectPressesLeft(bool on) { m_selectPressesLeft = on; }

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_text = nullptr;
    QTimer *m_timer = nullptr;
    bool m_selectPressesLeft = false;
};
