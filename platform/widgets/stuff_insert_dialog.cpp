/*
 * Lets the user walk a folder tree and pick one file. listFolder() fills the list box and m_rows
 * side by side, so a list index is also an index into m_rows; activate() looks the row up there
 * and goes up, goes down or ends the popup with the file's path. The place in the tree is
 * m_subPath, the folder names below the base. It is joined to m_platformBase for what is shown and
 * to m_base for what is read from disk, so changing m_subPath and calling listFolder() is all a
 * move takes.
 */
#include "stuff_insert_dialog.h"

#include "handsetroot.h"
#include "res_icon_reader.h"
#include "zlistbox.h"
#include "zlistboxitem.h"
#include "zsoftkey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// "/a/b//" becomes "/a/b", while "/" stays as it is, because the last character is never cut.
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The root folder already ends in a slash: "/" and "music" give "/music", not "//music".
QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}

STUFF_INSERT_Dialog::STUFF_INSERT_Dialog(int type, const QStringList &list, const QString &folder,
                                         const QString &second, QWidget *parent, bool flag, const char *name,
                                         bool modal, int flags)
    : ZPopup(0, parent, name, modal, 0, flags)
    , m_type(type)
    , m_typeList(list)
    , m_second(second)
    , m_platformBase(withoutTrailingSlash(folder))
    , m_base(withoutTrailingSlash(Handset::rootedPath(folder)))
{
    Q_UNUSED(flag);
    setTitle(QCoreApplication::translate("STUFF_INSERT_Dialog", "TXT_RID_TITLE_SELECT_FILE", "Select file"));
    setTitleIcon(RES_ICON_Reader().getIcon(QStringLiteral("fm_folder_small.bmp"), true));

    // Two sub-items in each row: addRow() in listFolder() puts the icon in sub-item 0 and the name
    // in sub-item 1.
    m_list = new ZListBox(QStringLiteral("%I%M"), this, 0, 40);
    insertChild(m_list, -1);
    setSoftkeyText(QCoreApplication::translate("STUFF_INSERT_Dialog", "TXT_RID_SOFTKEY_SELECT", "Select"),
                   QCoreApplication::translate("STUFF_INSERT_Dialog", "TXT_RID_SOFTKEY_CANCEL", "Cancel"));
    // Select must be able to enter a folder without ending the popup, so the
    // left key gets a slot of its own instead of the popup's accept.
    getSoftKey()->setClickedSlot(0, this, &STUFF_INSERT_Dialog::selectCurrent);
    // The select key and a tap on a row arrive here with the row's index. The signal has a second
    // overload for setting items, hence qOverload.
    connect(m_list, qOverload<int>(&ZListBox::returnPressed), this, &STUFF_INSERT_Dialog::activate);

    // Comes last, as it needs both the list and the base paths.
    listFolder();
}

STUFF_INSERT_Dialog::~STUFF_INSERT_Dialog() = default;

// With the base "/ezxlocal/download/mystuff" and m_subPath holding "music" and "live", this gives
// "/ezxlocal/download/mystuff/music/live".
QString STUFF_INSERT_Dialog::currentFolder() const
{
    return m_subPath.isEmpty() ? m_platformBase : joinPath(m_platformBase, m_subPath.join(QLatin1Char('/')));
}

// The same place as currentFolder(), but under the handset root, for file access and for the path
// handed to the caller.
QString STUFF_INSERT_Dialog::realFolder() const
{
    return m_subPath.isEmpty() ? m_base : joinPath(m_base, m_subPath.join(QLatin1Char('/')));
}

void STUFF_INSERT_Dialog::selectCurrent()
{
    activate(m_list->currentItem());
}

void STUFF_INSERT_Dialog::activate(int index)
{
    // Also catches -1, which the list uses for "no current row".
    if (index < 0 || index >= int(m_rows.size()))
        return;
    // Taken as a copy, since listFolder() empties m_rows while this row is still in scope.
    const Row row = m_rows[size_t(index)];
    switch (row.kind) {
    case RowKind::Up: {
        // m_subPath can't be empty here: listFolder() adds the ".." row only below the base
        // folder.
        const QString cameFrom = m_subPath.takeLast();
        listFolder(cameFrom);
        break;
    }
    case RowKind::Folder:
        m_subPath.append(row.name);
        listFolder();
        break;
    case RowKind::File:
        // Stored before done(), so that the path is there when exec() returns.
        m_fileName = joinPath(realFolder(), row.name);
        done(1);
        break;
    }
}

// Fills the list with the folder's entries; with currentName, the row of that
// folder becomes current (the one just left by "..").
void STUFF_INSERT_Dialog::listFolder(const QString &currentName)
{
    // Both are emptied together to keep the indexes equal. Clearing the list from within its own
    // returnPressed() is allowed for: ZListBox::activateItem() notices it and stops.
    m_list->clear();
    m_rows.clear();

    const QString folder = realFolder();
    const QFileInfo info(folder);
    // A notice does not end the function. The rows are still built below, so a folder that can't
    // be read keeps its ".." row and the user can go back.
    if (!info.isDir()) {
        setInstructText(QCoreApplication::translate("STUFF_INSERT_Dialog", "TXT_RID_NOTICE_NO_SUCH_FOLDER",
                                                        "No such folder: %1")
                            .arg(currentFolder()));
    } else if (!info.isReadable() || !info.isExecutable()) {
        setInstructText(QCoreApplication::translate("STUFF_INSERT_Dialog", "TXT_RID_NOTICE_CANNOT_OPEN",
                                                        "Cannot open: %1")
                            .arg(currentFolder()));
    } else {
        setInstructText(currentFolder());
    }

    const RES_ICON_Reader icons;
    // Appends to the list and to m_rows in one step; rows added in any other way would break the
    // match between the two.
    const auto addRow = [&](RowKind kind, const QString &name, const char *icon) {
        auto *item = new ZListBoxItem(m_list, QString());
        item->setPixmap(0, icons.getIcon(QLatin1String(icon), true));
        item->appendSubItem(1, name, false);
        m_list->insertItem(item, -1, true);
        m_rows.push_back({kind, name});
    };

    if (!m_subPath.isEmpty())
        addRow(RowKind::Up, QStringLiteral(".."), "gen_back_to_arrw_small.bmp");

    const QDir dir(folder);
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, order);
    for (const QString &name : folders)
        addRow(RowKind::Folder, name, "fm_folder_small.bmp");
    const QStringList files = dir.entryList(QDir::Files, order);
    for (const QString &name : files)
        addRow(RowKind::File, name, "fm_insert_file_small.bmp");

    // If the folder has gone in the meantime nothing matches, and the list stays without a current
    // row, as clear() left it.
    if (!currentName.isEmpty()) {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].kind == RowKind::Folder && m_rows[i].name == currentName) {
                m_list->setCurrentItem(int(i));
                break;
            }
        }
    }
}
