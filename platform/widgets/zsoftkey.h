#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class ZOptionsMenu;

// The soft-key bar: a left (0) and a right (1) key with a label each. A key
// with an options menu opens it above the bar; while a menu is open the keys
// read the "show" texts, and the menu, which holds the focus, takes the soft
// keys itself. A key with a clicked slot calls it. The window calls press()
// for a soft key that reaches it; a tap on a label emits tapped(), which the
// window sends on as that soft key's key press.
class ZSoftKey : public QWidget {
    Q_OBJECT
public:
    explicit ZSoftKey(const char *type, QWidget *parent, QObject *second = nullptr);
    ~ZSoftKey() override;

    void setText(int key, const QString &text, int priority = 0);
    QString text(int key) const;
    // What the bar shows for the key right now (the menu texts while a menu is open).
    QString shownText(int key) const;

    void setClickedSlot(int key, QObject *receiver, const char *member);
    // The same with the slot known at compile time.
    template <typename Receiver>
    void setClickedSlot(int key, Receiver *receiver, void (Receiver::*slot)())
    {
        setClickedAction(key, receiver, [receiver, slot] { (receiver->*slot)(); });
    }
    bool hasClickedSlot(int key) const;

    void setOptMenu(int key, ZOptionsMenu *menu);
    ZOptionsMenu *optMenu(int key) const;
    // The menu (or submenu) that is open now, or nullptr.
    ZOptionsMenu *openMenu() const;

    void setTextForOptMenuHide(const QString &left);
    void setTextForOptMenuShow(const QString &left, const QString &right);

    // Does what the key does: a key with a menu opens it and a key with a slot
    // calls it. Returns false when the key has neither, so the owner can apply
    // its own default reaction.
    bool press(int key);

    QSize sizeHint() const override;

signals:
    void clicked(int key);
    // A tap on a label; the window or popup that holds the bar connects it to
    // what its keys do, its own default reaction included.
    void tapped(int key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setClickedAction(int key, QObject *receiver, std::function<void()> action);

    struct Key {
        QString text;
        QPointer<QObject> receiver;
        QByteArray member;
        std::function<void()> action;
        QPointer<ZOptionsMenu> menu;
    };
    Key m_keys[2];
    QString m_menuHideLeft;
    QString m_menuShowLeft;
    QString m_menuShowRight;
    bool m_hideTextSet = false;
    bool m_showTextSet = false;
};
