#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>

#include <functional>

class QPainter;
class ZListBox;
class ZSettingItem;

// One row of a ZListBox. A row holds sub-items by index; each sub-item holds a
// list of texts (appended in order) and a pixmap. For the item type "%I%M" the
// icon is sub-item 0 and the name sub-item 1; for "%C%I%M" the check box is 0,
// the icon 1 and the name 2.
//
// A row's check mark is the list's: a row knows its list, and the list its rows.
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

    bool isChecked() const;
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // A row the user can make current and activate.
    bool isActivatable() const { return m_selectable && m_enabled; }

    // Height this kind of row wants (one text line, or title and value).
    virtual int height() const;
    virtual void paint(QPainter *painter, const QRect &rect, bool current) const;
    // The row as a settings row, for rows that are one.
    virtual ZSettingItem *settingItem() { return nullptr; }

    // Called by the list that takes the row (nullptr when it lets go).
    void attachTo(ZListBox *listBox);

    // How a one-line row is drawn, by the item type's letters: check box, icon
    // of the sub-item, then the first text sub-item in the rest of the line.
    static void paintLine(QPainter *painter, const QRect &rect, const QByteArray &layout, bool current, bool checked,
                          bool enabled, const std::function<const QPixmap &(int sub)> &iconOf,
                          const std::function<void(QPainter *, const QRect &textRect, int sub)> &drawText);

protected:
    // Repaints the row after a change.
    void changed();
    // Fast access for painting, no copies.
    const QPixmap &pixmapRef(int index) const;
    const QString &textRef(int index, int n) const;

private:
    struct Storage;
    void dropHighlightIfUnusable();
    ZListBox *m_listBox = nullptr;
    Storage *m_data = nullptr;
    // Whether m_listBox holds the row (a row made for a list is not in it until inserted).
    bool m_inList = false;
    bool m_selectable = true;
    bool m_enabled = true;
};
