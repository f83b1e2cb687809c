#pragma once

#include "deathdlg.h"
#include "res_icon_reader.h"
#include "zpopup.h"

#include <QStringList>

#include <functional>

class LanguageCatalogue;
class ZListBox;
class ZOptionsMenu;
class ZSoftKey;

// The file manager's one window: a folder listing with an options menu, in one
// of four modes.
class fileDialog : public ZPopup {
    Q_OBJECT
public:
    enum Mode {
        ModeBrowse = 0,
        ModeCopyTarget = 1,
        ModeMoveTarget = 2,
        ModeMultiSelect = 3,
    };

    fileDialog();
    ~fileDialog() override;

    // Read-only views for the test suites and the bench.
    QString currentFolder() const { return currentDir; }
    QString pendingSource() const { return sourcePath; }
    QStringList pendingNames() const { return checkedNames; }
    int mode() const { return menuMode; }
    bool hasMultiSource() const { return multiSource; }
    int nameColumnIndex() const { return nameColumn; }
    ZListBox *listBox() const { return fileList; }
    ZOptionsMenu *options() const { return optionsMenu; }
    ZOptionsMenu *manage() const { return manageMenu; }

    void listDir(const QString &path, int mode);
    void buildMenu(int mode);

    // The name of the current row; null when there is none.
    QString currentName() const;
    QStringList collectCheckedNames();
    static bool isValidName(const QString &name);

public slots:
    void rename();
    void del();
    void copy();
    void move();
    void multi_del();
    void multi_copy();
    void multi_move();
    void back();
    void copy_to();
    void move_to();
    void cancel();
    void createDir();
    void multiSelect();
    void multiSelectAll();
    void multiSelectNon();
    void quit_app();
    void about();
    void obj_selected(int index);

private:
    // "/" + name at the root, else folder + "/" + name.
    static QString fullPath(const QString &folder, const QString &name);
    QString text(const char *key) const;
    // copy_to() and move_to(): the same steps with the texts and commands of each.
    void paste(bool moving);
    // The question before a paste, naming the entries it replaces or merges into.
    QString pasteQuestion(const QString &head, const QStringList &names) const;
    // One entry of a paste, with the cleanup after a failure.
    deathDlg::Step pasteStep(bool moving, const QString &source, const QString &name, const QString &instruction) const;
    // Runs the entries of a paste behind one please-wait popup.
    void runPaste(bool moving, const QString &title, const QList<deathDlg::Step> &steps, const QStringList &sources);
    // The please-wait popup's texts from the catalogue.
    deathDlg::Texts runnerTexts() const;
    // Runs a command behind the please-wait popup.
    void runShellCommand(const QString &title, const QString &instruction, const QByteArray &command);
    // When a command failed and no log could be written, says so in a
    // notice, since there is no log to show.
    void reportFailure(const deathDlg::Outcome &outcome);

    RES_ICON_Reader iconReader;
    int argCount = 0;
    char **argValues = nullptr;
    int nameColumn = 1;
    ZListBox *fileList = nullptr;
    ZSoftKey *softKey = nullptr;
    ZOptionsMenu *optionsMenu = nullptr;
    ZOptionsMenu *manageMenu = nullptr;
    QString currentDir;
    QString sourcePath;
    QStringList checkedNames;
    QString nameFilter;
    LanguageCatalogue *catalogue = nullptr;
    int menuMode = -1;
    bool multiSource = false;
};
