#include "zlineedit.h"

#include "handsetkeys.h"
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
    if (Handset::keyIntent(event) == Handset::KeyIntent::Select) {
        // Taken here, so that the dialog does not see the same key a second time.
        emit returnPressed();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
