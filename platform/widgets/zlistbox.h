#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <vector>

class ZListBoxItem;
class ZSettingItem;

// A list of rows on the phone screen. The item type says what each row shows,
// one sub-item per letter, in order: "%C" a check box, "%I" an icon, "%M" the
// main text ("%I%M", "%C%I%M").
//
// Rows live in a plain vector and only the visible ones are painted, so a list
// of 100,000 rows stays smooth; appending is O(1). A list that was just filled
// or cleared has no current row (-1) until a key or a tap makes one. Up/Down
// move the current row, skip rows that are not selectable and wrap around;
// Return, Enter and Select activate it (and toggle its check box when the item
// type starts with "%C"). Rows that are not selectable or not enabled cannot be
// activated.
class ZListBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    ZListBox(const QString &itemType, QWidget *parent = nullptr, int flags = 0, int classId = 40);
    ~ZListBox() override;

    void setItemType(const QString &itemType);
    QString itemType() const { return m_itemType; }
    bool hasCheckBoxes() const;

    // The list takes ownership; index -1 appends.
    void insertItem(ZListBoxItem *item, int index = -1, bool autoUpdate = true);
    // Deletes every row.
    void clear();
    int count() const { return int(m_items.size()); }
    ZListBoxItem *item(int index) const;
    int index(const ZListBoxItem *item) const;

    int currentItem() const { return m_current; }
    void setCurrentItem(int index);

    void checkItem(int index, bool checked);
    bool isChecked(int index) const;
    // The checked rows in list order. The list keeps the returned list; the
    // caller must not free it, and it is valid until the next call.
    QList<ZListBoxItem *> *itemsChecked();

    // Activates the row as the select key does (ignored for rows that cannot be activated).
    void activateItem(int index);

    int rowHeight() const;
    // The index of the first row painted (scroll position).
    int topItem() const;
    void ensureVisible(int index);

signals:
    void selected(int index);
    void returnPressed(int index);
    void returnPressed(ZSettingItem *item);
    void highlighted(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class ZListBoxItem;
    void updateScrollBar();
    // Brings the scroll bar up to the row count now, if an append left it behind.
    void syncScrollBar() const;
    void scheduleScrollBarUpdate();
    void updateRow(int index);
    int moveCurrent(int from, int step) const;
    int visibleRows() const;
    int rowAt(const QPoint &viewportPos) const;
    // Drops a row that is being deleted on its own.
    void takeRow(ZListBoxItem *item);
    // The item type's letters, one per sub-item ("CIM" for "%C%I%M").
    const QByteArray &layoutLetters() const { return m_layout; }

    QString m_itemType;
    std::vector<ZListBoxItem *> m_items;
    QList<ZListBoxItem *> m_checkedCache;
    int m_current = -1;
    int m_rowHeight = 22;
    int m_pressedRow = -1;
    QByteArray m_layout;
    bool m_scrollBarPending = false;
};
