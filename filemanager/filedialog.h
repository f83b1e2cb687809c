#pragma once

#include "folderlisting.h"
#include "deathdlg.h"
#include "fileoperation.h"
#include "pastechecks.h"
#include "keypadfind.h"
#include "res_icon_reader.h"
#include "zpopup.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

class LanguageCatalogue;
class QTimer;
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
    // How long listDir waits for the folder's reading before it shows that the
    // folder is being read and lets the rest arrive later (default 100 ms;
    // negative: never waits).
    static void setReadingWait(int ms);
    // How long a search by name waits for the next key before it ends
    // (default 1000 ms).
    static void setFindPause(int ms);
    void buildMenu(int mode);

    // The exact name of the entry in the current row (".." for the first row);
    // null when there is none, or the row is no entry.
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
    void details();

private slots:
    // A digit, letter or sign typed on the list: the highlight goes to the
    // next name that begins as typed.
    void findTyped(const QString &typed);
    // A second after the last key: the search ends.
    void endFind();

private:
    struct FolderRead;
    // Where the next listing puts the highlight: on the row of `name` when it
    // is listed, else on row `row` (the last row when there are fewer); with
    // neither, the listing opens with no current row.
    struct Place {
        QString name;
        int row = -1;
    };
    // Sets the place for the next listDir; listDir takes it, so any later
    // listing opens without one.
    void keepPlace(const QString &name, int row = -1);
    // The row of the place in a listing, or -1.
    static int placeRow(const FolderListing::CompactListing &listing, const Place &place, int rows);
    // The first checked entry's row (the ".." row left out), or -1.
    int firstCheckedRow();
    // The title: the program's name, or what a pending copy or move takes along.
    void showTitle();
    // The line under the title: what a search typed, that the folder is
    // being read, how many entries are checked, or the folder.
    void showInstruction();
    // How many entries are checked (the ".." row never counts).
    int checkedEntries() const;
    // The question before deleting the checked entries of `folder`: how many,
    // and the first three by name.
    QString deleteQuestion(const QString &folder, const QStringList &names) const;
    // Fills the list from a reading of the folder, once it is there.
    void showListing(FolderRead &read);
    // Leaves out the old entries of a paste that are still being removed.
    static void leaveOutRemovals(FolderListing::CompactListing &listing);
    // Gives the names of `spans` that show with escapes a readable text of
    // their own in the listing's buffer, keeping their exact names by row.
    void showReadably(FolderListing::CompactListing &listing, std::vector<ZTextSpan> &spans);
    // Ends a reading still under way (its result is dropped).
    void stopReading();
    // The path of a row's entry: "/" + name at the root, else folder + "/" + name.
    static QString fullPath(const QString &folder, const QString &name);
    QString text(const char *key) const;
    // The locale of the catalogue's language, for the numbers in its texts.
    QLocale catalogueLocale() const;
    // The name of the entry in the row: the row's text, or the exact name kept
    // for a row that shows it with escapes. Null for a row that is no entry
    // (the notice of a folder that can't be listed).
    QString rowName(int row) const;
    // Where ".." and Back lead: the parent, or the nearest folder above that exists.
    QString upFolder() const;
    // Lists upFolder() in `mode` with the folder left behind highlighted.
    void goUp(int mode);
    // False, after telling the user, when the folder shown can't take entries
    // (missing or unreadable when listed, or gone since).
    bool folderUsable();
    // copy()/move() and multi_copy()/multi_move(): mark the source, then list
    // the folder in the target mode.
    void markSource(Mode targetMode);
    void markChecked(Mode targetMode);
    // copy_to() and move_to(): the same steps with the texts and commands of
    // each, for one entry or the checked ones.
    void paste(FileOperation::Kind kind);
    // The checks before the question (filedialog_pastechecks.cpp): false,
    // after a notice, when the paste must not start; names keeps those that
    // may go.
    bool checkPaste(bool moving, QStringList *names);
    // The walk of the checks, off the GUI thread, behind a please-wait popup
    // when it takes more than a blink.
    PasteChecks::Verdict walkPaste(bool moving, const QString &folder, const QStringList &names);
    // The question before a paste, naming the entries it replaces or merges into.
    QString pasteQuestion(const QString &head, const QStringList &names) const;
    // The entry a paste puts in the folder first (the one to highlight).
    QString pastedName() const;
    // Runs an operation's entries behind one please-wait popup, with what
    // its progress line measures; a paste, a delete.
    void runOperation(const FileOperation &operation, const QString &title, const QList<FileOperation::Shown> &shown);
    // Puts right what a paste of a killed file manager left half done, and
    // says so in the log.
    void recoverStoppedPastes();
    // The please-wait popup's texts from the catalogue.
    deathDlg::Texts runnerTexts() const;
    // Runs a command behind the please-wait popup.
    void runShellCommand(const QString &title, const QString &instruction, const QByteArray &command);
    // When a command failed and no log could be written, says so in a
    // notice, since there is no log to show.
    void reportFailure(const OperationOutcome &outcome);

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
    // A folder still being read off the GUI thread, when it takes longer than a blink.
    std::shared_ptr<FolderRead> folderRead;
    std::thread reader;
    // Set by each listing: whether the folder shown could be listed, how many
    // entry rows follow the ".." row, and the exact names of the entry rows
    // whose text differs from their name (bytes that aren't UTF-8, control
    // characters), by row.
    bool folderListed = false;
    int entryRows = 0;
    QHash<int, QString> exactNames;
    Place nextPlace;
    // The folder rows that follow the ".." row (the files follow them).
    int folderRows = 0;
    KeypadFind finder;
    QTimer *findPause = nullptr;
};
