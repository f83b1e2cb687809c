#pragma once

#include <QPixmap>
#include <QWidget>

// The title bar of the phone's windows and dialogs: an icon and a bold title
// on a dark blue bar. Long titles are elided.
class HandsetTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit HandsetTitleBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void setIcon(const QPixmap &icon);
    QPixmap icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QPixmap m_icon;
};
