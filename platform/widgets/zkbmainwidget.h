#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class ZSoftKey;

// A full-screen main window: title bar with the application title, one
// content widget and the soft-key bar (the "CST" widget). Up/Down/Select go to
// the content, the soft keys (F1/Menu, F2/Escape/Back) to the bar.
class ZKbMainWidget : public QWidget {
    Q_OBJECT
public:
    explicit ZKbMainWidget(int headerType = 3, QWidget *parent = nullptr, const char *name = nullptr,
                           int flags = 0);
    ~ZKbMainWidget() override;

    static void setAppTitle(const QString &title);
    static QString appTitle();

    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const;
    void setCSTWidget(QWidget *softKeyBar);
    ZSoftKey *softKey() const;

    void setVisible(bool visible) override;

protected:
    // What pressing soft key 0 or 1 does once the key reaches the window: a
    // key press or a tap on its label that the focus holder left alone.
    void pressSoftKey(int key);
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void tapSoftKey(int key);

    class TitleBar;
    TitleBar *m_titleBar = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_content;
    QPointer<ZSoftKey> m_softKey;
    QPointer<QWidget> m_cstWidget;
};
