#pragma once

#include <QPixmap>
#include <QString>

class QPainter;
class ZListBox;

// One row of a ZListBox. A row holds sub-items by index; each sub-item holds a
// list of texts (appended in order) and a pixmap. For the item type "%I%M" the
// icon is sub-item 0 and the name sub-item 1; for "%C%I%M" the check box is 0,
// the icon 1 and the name 2.
//
// Rows are kept small, since a folder listing can hold 100,000 of them.
class ZListBoxItem {
public:
    explicit ZListBoxItem(ZListBox *listBox = nullptr, const QString &text = QString());
    virtual ~ZListBoxItem();

    ZListBox *listBox() const { return m_listBox; }

    // Appends a text to sub-item `index`; with a pixmap, sets it too.
    void appendSubItem(int index, const QString &text, bool flag = false, const QPixmap *pixmap = nullptr);
    // Replaces text `n` of sub-item `index` (appends when it has fewer texts).
    void setSubItem(int index, int n, const QString &text, bool flag = false, int reserved = 1);
    QString getSubItemText(int index, int n = 0, bool flag = true) const;
    int subItemTextCount(int index) const;

    void setPixmap(int index, const QPixmap &pixmap, bool flag1 = true, bool flag2 = false);
    QPixmap pixmap(int index) const;

    bool isChecked() const { return m_checked; }
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // A row the user can make current and activate.
    bool isActivatable() const { return m_selectable && m_enabled; }

    // Height this kind of row wants (one text line, or title and value).
    virtual int height() const;
    virtual void paint(QPainter *painter, const QRect &rect, bool current) const;

protected:
    // Repaints the row after a change.
    void changed();
    // Fast access for painting, no copies.
    const QPixmap &pixmapRef(int index) const;
    const QString &textRef(int index, int n) const;

private:
    friend class ZListBox;
    struct Storage;
    void dropHighlightIfUnusable();
    ZListBox *m_listBox = nullptr;
    Storage *m_data = nullptr;
    int m_row = -1;
    bool m_checked = false;
    bool m_selectable = true;
    bool m_enabled = true;
};
