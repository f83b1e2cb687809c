#pragma once

#include <QLineEdit>

// The single-line text field of the capture dialogs.
class ZLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ZLineEdit(QWidget *parent = nullptr);
    ~ZLineEdit() override;

protected:
    // Return, Enter and Select emit returnPressed() and are taken.
    void keyPressEvent(QKeyEvent *event) override;
};
