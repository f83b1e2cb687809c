#pragma once

#include <QLabel>

// A label that never widens its window: one line elided at the start (the
// instruction line, where the end of a path matters most), or, with
// setWrapping(true), wrapped at word boundaries or anywhere inside a long word
// such as a path.
class HandsetLabel : public QLabel {
    Q_OBJECT
public:
    explicit HandsetLabel(QWidget *parent = nullptr);

    void setWrapping(bool wrap);
    bool wrapping() const { return m_wrap; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF layoutText(int width, QPainter *painter, const QPoint &origin) const;
    bool m_wrap = false;
};
