#pragma once

#include "ztextspan.h"

#include <QAbstractScrollArea>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QStaticText>
#include <vector>

class ZListBoxItem;
class ZSettingItem;

// A list of rows on the phone screen. The item type says what each row shows,
// one sub-item per letter, in order: "%C" a check box, "%I" an icon, "%M" the
// main text ("%I%M", "%C%I%M").
//
// A row is a small record. Rows appended in bulk (appendRows) keep their text
// in a buffer shared with the caller and their icon in a table of the list;
// they get a ZListBoxItem only when someone asks for one (item()), so a list of
// 1,000,000 names costs a dozen bytes a row beside the names themselves. Rows
// inserted as objects (insertItem) stay those objects. Only the rows on the
// screen are painted, their text layouts are kept while they stay there, and
// scrolling moves what is drawn and paints only the rows that come in.
//
// A list that was just filled or cleared has no current row (-1) until a key or
// a tap makes one. Up/Down move the current row, skip rows that are not
// selectable and wrap around; Return, Enter and Select activate it (and toggle
// its check box when the item type starts with "%C"). Rows that are not
// selectable or not enabled cannot be activated.
class ZListBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    ZListBox(const QString &itemType, QWidget *parent = nullptr, int flags = 0, int classId = 40);
    ~ZListBox() override;

    void setItemType(const QString &itemType);
    QString itemType() const { return m_itemType; }
    bool hasCheckBoxes() const;
    // The item type's letters, one per sub-item ("CIM" for "%C%I%M").
    const QByteArray &layoutLetters() const { return m_layout; }

    // The list takes ownership; index -1 appends.
    void insertItem(ZListBoxItem *item, int index = -1, bool autoUpdate = true);
    // Appends one row per span of `text`: the span as the only text of
    // sub-item `subItem`, `icon` as the pixmap of the sub-item before it. The
    // list keeps a shared copy of `text`; pass the same string again for more
    // rows from it.
    void appendRows(const QString &text, const std::vector<ZTextSpan> &spans, int subItem, const QPixmap &icon);
    // Removes the row of `item` without deleting it; the caller owns it again.
    void takeItem(ZListBoxItem *item);
    // Deletes every row.
    void clear();
    int count() const { return int(m_rows.size()); }
    // The row as an object; a row appended in bulk gets one now, which the list
    // keeps until the row goes.
    ZListBoxItem *item(int index) const;
    int index(const ZListBoxItem *item) const;
    // Sub-item `subItem`'s first text, without making the row an object.
    QString rowText(int index, int subItem) const;
    // The same text as a view into the list's buffer, valid until the rows
    // change; null for a row that is an object (ask rowText() then).
    QStringView rowTextView(int index, int subItem) const;

    int currentItem() const { return m_current; }
    void setCurrentItem(int index);

    void checkItem(int index, bool checked);
    bool isChecked(int index) const;
    // How many rows are checked, counted as they change.
    int checkedCount() const { return m_checkedCount; }
    // The checked rows in list order. The list keeps the returned list; the
    // caller must not free it, and it is valid until the next call.
    QList<ZListBoxItem *> *itemsChecked();

    // Activates the row as the select key does (ignored for rows that cannot be activated).
    void activateItem(int index);

    // Repaints the row of `item` after it changed.
    void updateItem(const ZListBoxItem *item);

    int rowHeight() const;
    // The index of the first row painted (scroll position).
    int topItem() const;
    void ensureVisible(int index);

signals:
    void selected(int index);
    void returnPressed(int index);
    void returnPressed(ZSettingItem *item);
    void highlighted(int index);
    // A digit, letter or sign typed on the list (a keypad digit, a key of a
    // keyboard), for a window that finds rows by their names. Taken only
    // when something is connected.
    void keyTyped(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;

private:
    // One row. A bulk row's text lies in chunk `chunk` at `offset`; an object
    // row's `offset` is its slot in m_objects.
    struct Row {
        quint32 offset = 0;
        quint16 length = 0;
        quint16 chunk = 0;
        quint16 icon = 0;
        quint8 sub = 0;
        quint8 flags = 0;
    };
    enum RowFlag : quint8 { Checked = 1, Object = 2 };

    void updateScrollBar();
    void styleScrollBar();
    // Brings the scroll bar up to the row count now, if an append left it behind.
    void syncScrollBar() const;
    void scheduleScrollBarUpdate();
    void updateRow(int index);
    int moveCurrent(int from, int step) const;
    // What the key types for keyTyped(); empty for a key that types nothing
    // or is held with Ctrl, Alt or Meta.
    static QString typedText(const QKeyEvent *event);
    int visibleRows() const;
    int rowAt(const QPoint &viewportPos) const;
    bool isActivatable(int index) const;
    ZListBoxItem *objectAt(int index) const;
    QStringView bulkText(const Row &row) const;
    void removeRow(int index);
    // Row numbers of the objects from `from` on, after rows moved.
    void renumberObjects(int from);
    void paintBulkRow(QPainter *painter, const QRect &rect, int index, bool current);
    // A row's name as drawn: its shaped glyphs, or for the odd name that must
    // be elided or holds controls, an elided static text.
    struct RowText {
        QList<QGlyphRun> glyphs;
        QStaticText elided;
    };
    const RowText &textLayout(int index, const Row &row, int width);
    void dropTextLayouts();

    QString m_itemType;
    QByteArray m_layout;
    std::vector<Row> m_rows;
    QList<QString> m_chunks;
    QList<QPixmap> m_icons;   // [0] is "no icon"
    mutable std::vector<ZListBoxItem *> m_objects;
    mutable QHash<const ZListBoxItem *, int> m_objectRows;
    QList<ZListBoxItem *> m_checkedCache;
    // Elided text layouts of the rows on the screen, by row.
    QHash<int, RowText> m_layouts;
    int m_layoutWidth = -1;
    int m_current = -1;
    int m_checkedCount = 0;
    int m_rowHeight = 22;
    int m_pressedRow = -1;
    // Changes whenever rows are removed or move, so that activation can tell
    // whether a slot has changed the list under it.
    quint64 m_shape = 0;
    bool m_scrollBarPending = false;
    bool m_scrollBarStyled = false;
};
