#pragma once

#include "zpopup.h"

class QLabel;
class ZLineEdit;

// Asks for one line of text: a prompt, a line edit, OK on the left key
// (exec() returns 1, getResultText() the text) and Cancel on the right (0).
// Return in the line edit also accepts.
class ZSingleCaptureDlg : public ZPopup {
    Q_OBJECT
public:
    ZSingleCaptureDlg(const QString &title, const QString &prompt, int type = 0, QWidget *parent = nullptr,
                      const char *name = nullptr, bool modal = true, int flags = 0, int reserved = 0);
    ~ZSingleCaptureDlg() override;

    ZLineEdit *getLineEdit() const { return m_lineEdit; }
    QString getResultText() const;
    QString prompt() const;

protected:
    QWidget *keyTarget() const override;

private:
    QLabel *m_prompt = nullptr;
    ZLineEdit *m_lineEdit = nullptr;
};
