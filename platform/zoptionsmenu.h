#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

// An options menu: entries in insertion order, each calling a slot or opening a
// submenu. It opens above the soft-key bar of its window with its first entry
// current; Up/Down move with wrap-around, select runs the entry or opens the
// submenu (again on its first entry), the right key closes one level.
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

    QSize sizeHint() const override;

signals:
    void opened();
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Entry {
        QString text;
        QPointer<QObject> receiver;
        QByteArray member;
        QPointer<ZOptionsMenu> submenu;
        bool enabled = true;
    };
    QVector<Entry> m_entries;
    int m_current = 0;
    QPointer<ZOptionsMenu> m_parentMenu;
    QRect m_area;
};
