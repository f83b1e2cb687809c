#pragma once

#include <QTest>

namespace FileOps {

// Every copy case of a table is a move case too, and is written once, as
// qtbase's settings tests share populateWithFormats(): the table adds its own
// columns, then addMovingColumn(), then each case through addPasteRows(),
// which makes the rows "copy-<case>" and "move-<case>" ("copy" and "move" for
// a case without a name) with `moving` in the last column.
inline void addMovingColumn()
{
    QTest::addColumn<bool>("moving");
}

template <typename... Values>
void addPasteRows(const char *name, const Values &...values)
{
    for (const bool moving : {false, true}) {
        const char *op = moving ? "move" : "copy";
        QTestData &row = *name ? QTest::addRow("%s-%s", op, name) : QTest::newRow(op);
        ((row << values), ...);
        row << moving;
    }
}

}
