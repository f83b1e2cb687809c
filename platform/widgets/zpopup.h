#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QEventLoop;
class QLabel;
class QVBoxLayout;
class ZSoftKey;

// A popup of the handset: title bar (icon, title), an optional instruction
// line, the content widgets and a soft-key bar with a left and a right key.
//
// Shown as a top-level it fills the phone screen (type 0); other types are
// dialogs over the lower part of the screen, with the screen behind dimmed.
// exec() runs a nested event loop until hide(), accept(), reject() or done()
// ends it and returns the result. Pressing the left key emits
// leftSoftkeyClicked() and accepts (1), the right key closes with 0 - unless the
// key has an options menu or a clicked slot of its own.
class ZPopup : public QWidget {
    Q_OBJECT
public:
    enum SoftKeyIndex { LeftKey = 0, RightKey = 1 };

    explicit ZPopup(int type = 0, QWidget *parent = nullptr, const char *name = nullptr,
                    bool modal = true, int reserved = 0, int flags = 0);
    ~ZPopup() override;

    int type() const { return m_type; }
    bool isFullScreen() const;

    void setTitle(const QString &title);
    QString title() const;
    void setTitleIcon(const QPixmap &icon);
    void setTitleIcon(const QString &iconName);
    QPixmap titleIcon() const;
    // The name given to setTitleIcon(QString); empty when set by pixmap or unset.
    QString titleIconName() const;

    void setInstructText(const QString &text);
    QString instructText() const;

    // Places a widget in the content area; index -1 appends.
    void insertChild(QWidget *child, int index = -1);
    QList<QWidget *> contentChildren() const;

    ZSoftKey *getSoftKey() const;
    void setSoftkeyText(const QString &left, const QString &right);

    int exec();
    bool isInExec() const { return m_loop != nullptr; }
    int result() const { return m_result; }

    // The innermost popup whose exec() is running, or nullptr.
    static ZPopup *activeModal();

    // What pressing soft key 0 or 1 does once the key reaches the window: a
    // key press or a tap on its label that the focus holder left alone.
    void pressSoftKey(int key);

    // Called for every popup whose exec() starts, before its event loop runs
    // (the test support answers modal popups through it). One hook per process;
    // an empty function removes it.
    using ExecHook = std::function<void(ZPopup *)>;
    static void setExecHook(ExecHook hook);

public slots:
    void accept();
    void reject();
    void done(int result);

signals:
    void leftSoftkeyClicked();
    void rightSoftkeyClicked();

protected:
    void setVisible(bool visible) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The widget the Up/Down/Select keys go to: the first content child that
    // takes focus, usually the list.
    virtual QWidget *keyTarget() const;

private:
    class TitleBar;
    int m_type = 0;
    bool m_modal = true;
    int m_result = 0;
    QEventLoop *m_loop = nullptr;
    TitleBar *m_titleBar = nullptr;
    QLabel *m_instructLine = nullptr;
    QWidget *m_frame = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    ZSoftKey *m_softKey = nullptr;
    QString m_titleIconName;
    QPixmap m_backdrop;
    QList<QPointer<QWidget>> m_content;
};
