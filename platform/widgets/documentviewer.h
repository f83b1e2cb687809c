#pragma once

#include "zpopup.h"

class QPlainTextEdit;

// The handset's own viewer for text documents: the file's text on the whole
// screen, Up/Down scroll it, the right key closes it. The launcher falls back
// on it when the desktop has no program for a file, so that a command's log
// is never dropped unseen.
class DocumentViewer : public ZPopup {
    Q_OBJECT
public:
    explicit DocumentViewer(const QString &path, const QString &text);
    ~DocumentViewer() override;

    QString text() const;

    // Shows the file modally; false, showing nothing, when it can't be read or
    // holds no text (a NUL byte).
    static bool showFile(const QString &path);

protected:
    QWidget *keyTarget() const override;

private:
    QPlainTextEdit *m_view = nullptr;
};
