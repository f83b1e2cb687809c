#pragma once

#include <QLineEdit>

// The single-line text field of the capture dialogs.
class ZLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ZLineEdit(QWidget *parent = nullptr);
    ~ZLineEdit() override;

protected:
    // The select key (Return, Enter, Select) emits returnPressed() and is taken.
    void keyPressEvent(QKeyEvent *event) override;
};
