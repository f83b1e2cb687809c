#pragma once

#include "handsetkeys.h"

#include <QPointer>
#include <QVector>
#include <QWidget>

// An options menu: entries in insertion order, each calling a slot or opening a
// submenu. It opens above the soft-key bar of its window with its first entry
// current and holds the keyboard focus while it is open, so every key is its
// own: Up/Down move with wrap-around, select runs the entry or opens the
// submenu (again on its first entry), the right key closes one level. A tap
// elsewhere in the window above the soft-key bar closes it.
class ZOptionsMenu : public QWidget {
    Q_OBJECT
public:
    ZOptionsMenu(const QRect &rect, QWidget *parent, const char *name = nullptr, int flags = 0,
                 int classId = 55);
    ~ZOptionsMenu() override;

    // An entry that calls receiver's member (a SLOT()).
    int insertItem(const QString &text, const QPixmap *pixmap, QObject *receiver, const char *member,
                   bool enabled = true, bool checkable = false, bool checked = false, int id = -1,
                   int index = -1, bool separator = false);
    // An entry that opens a submenu.
    int insertItem(const QString &text, ZOptionsMenu *submenu, const QPixmap *pixmap = nullptr,
                   bool enabled = true, int id = -1, int index = -1, bool checkable = false,
                   bool checked = false, bool separator = false);
    void clear();

    int count() const;
    QString text(int index) const;
    ZOptionsMenu *submenu(int index) const;
    // The slot signature the entry calls ("copy()"), empty for a submenu entry.
    QByteArray member(int index) const;

    bool isOpen() const;
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // The open submenu below this menu, or nullptr.
    ZOptionsMenu *openSubmenu() const;

    // Opens the menu over its parent window, just above the soft-key bar.
    void openMenu();
    // Closes this menu and any submenu open under it.
    void closeMenu();
    // Runs the entry: calls its slot (after closing the whole menu) or opens its submenu.
    void activate(int index);

    // The menu this one was opened from as a submenu, or nullptr.
    ZOptionsMenu *parentMenu() const { return m_parentMenu; }

    QSize sizeHint() const override;

signals:
    void opened();
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QString text;
        QPointer<QObject> receiver;
        QByteArray member;
        QPointer<ZOptionsMenu> submenu;
        bool enabled = true;
        bool checkable = false;
        bool checked = false;
        bool separator = false;
        int id = -1;
    };
    // An entry with what both insertItem forms take; the caller adds its action or submenu.
    static Entry plainEntry(const QString &text, bool enabled, bool checkable, bool checked, bool separator, int id);
    int insertEntry(const Entry &entry, int index);
    // A key while the menu is open: Up/Down move with wrap-around, select and
    // the left soft key run the entry, the right soft key closes this level.
    void handleIntent(Handset::KeyIntent intent);
    void moveCurrent(int step);
    int firstEnabled() const;
    int entryAt(const QPoint &pos) const;
    QRect entryRect(int index) const;

    QVector<Entry> m_entries;
    int m_current = 0;
    int m_nextId = 0;
    bool m_open = false;
    QPointer<ZOptionsMenu> m_parentMenu;
    QPointer<QWidget> m_previousFocus;
    QRect m_area;
};
