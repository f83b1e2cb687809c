#pragma once

#include "zpopup.h"

#include <QStringList>
#include <vector>

class ZListBox;

// The platform's media picker: a modal popup that walks the folders under the
// folder it is given and lets the user pick one file.
//
// The folder is a fixed platform path ("/ezxlocal/download/mystuff") and is
// placed under the handset root. The list shows a ".." row (except in the
// folder given, above which the picker never goes), the folders and then the
// files, each group by name with upper and lower case alike; hidden entries
// are left out. Select (the select key or the left soft key) enters a folder
// or picks a file; exec() then returns 1 and getFileName() holds the file's
// full path. The right soft key cancels (0). Every file is offered: whether it
// suits is the caller's judgement.
class STUFF_INSERT_Dialog : public ZPopup {
    Q_OBJECT
public:
    STUFF_INSERT_Dialog(int type, const QStringList &list, const QString &folder, const QString &second,
                        QWidget *parent = nullptr, bool flag = false, const char *name = nullptr,
                        bool modal = true, int flags = 0);
    ~STUFF_INSERT_Dialog() override;

    // The full path of the file picked; empty until a file is picked.
    QString getFileName() const { return m_fileName; }

    // The folder shown now, in its platform form (without the handset root).
    QString currentFolder() const;
    ZListBox *fileList() const { return m_list; }
    int dialogType() const { return m_type; }

private slots:
    // The left soft key: enters or picks the current row.
    void selectCurrent();

private:
    enum class RowKind { Up, Folder, File };
    struct Row {
        RowKind kind;
        QString name;
    };

    void listFolder(const QString &currentName = QString());
    void activate(int index);
    QString realFolder() const;

    int m_type = 0;
    QStringList m_typeList;
    QString m_second;
    QString m_platformBase;
    QString m_base;
    QStringList m_subPath;
    QString m_fileName;
    ZListBox *m_list = nullptr;
    std::vector<Row> m_rows;
};
