#include "zlineedit.h"

#include "handsetlook.h"

#include <QKeyEvent>

ZLineEdit::ZLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setFont(Handset::Look::textFont());
    setFrame(true);
}

ZLineEdit::~ZLineEdit() = default;

void ZLineEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        // Taken here, so that the dialog does not see the same key a second time.
        emit returnPressed();
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}
