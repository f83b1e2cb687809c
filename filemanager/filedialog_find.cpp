// Finding a row by the first letters of its name with the keypad or a
// keyboard, and the line under the title that shows the search, the checked
// entries or the folder.
#include "filedialog.h"

#include "filenamebytes.h"
#include "zlistbox.h"

#include <QTimer>

namespace {

int findPauseMs = 1000;

}

void fileDialog::setFindPause(int ms)
{
    findPauseMs = ms;
}

void fileDialog::findTyped(const QString &typed)
{
    // One key may type several characters (an input method): one step each.
    bool pressed = false;
    for (qsizetype at = 0; at < typed.size();) {
        const qsizetype width = typed.at(at).isHighSurrogate() && at + 1 < typed.size() ? 2 : 1;
        KeypadFind::Key key;
        if (KeypadFind::keyOfText(QStringView(typed).mid(at, width), &key)) {
            pressed = true;
            const KeypadFind::Step step = finder.press(key);
            // A new or narrowed search takes the first name in list order;
            // the same key again the next one after the highlight.
            const int after = step == KeypadFind::Step::Repeated ? std::max(0, fileList->currentItem()) : 0;
            // The ".." row is never a match: the groups start after it.
            std::vector<KeypadFind::Group> groups;
            if (folderRows > 0)
                groups.push_back({1, folderRows});
            if (entryRows > folderRows)
                groups.push_back({1 + folderRows, entryRows - folderRows});
            const int row = finder.find(groups,
                              [this](int r, QString &scratch) -> QStringView {
                                  // The exact name: the rows are sorted by it.
                                  const auto exact = exactNames.constFind(r);
                                  if (exact != exactNames.constEnd())
                                      return *exact;
                                  const QStringView view = fileList->rowTextView(r, nameColumn);
                                  if (!view.isNull())
                                      return view;
                                  scratch = fileList->rowText(r, nameColumn);
                                  return scratch;
                              },
                              after);
            // No match leaves the highlight where it is.
            if (row >= 0)
                fileList->setCurrentItem(row);
        }
        at += width;
    }
    if (!pressed)
        return;
    findPause->start(findPauseMs);
    showInstruction();
}

void fileDialog::endFind()
{
    findPause->stop();
    if (finder.isEmpty())
        return;
    finder.clear();
    showInstruction();
}

int fileDialog::checkedEntries() const
{
    if (menuMode != ModeMultiSelect)
        return 0;
    return fileList->checkedCount() - (fileList->isChecked(0) ? 1 : 0);
}

void fileDialog::showInstruction()
{
    if (!finder.isEmpty()) {
        setInstructText(text("FT_FIND") + finder.typed());
        return;
    }
    if (folderRead) {
        setInstructText(text("FT_READING"));
        return;
    }
    const int checked = checkedEntries();
    if (checked > 0) {
        setInstructText(checked == 1 ? text("FT_CHECKED_ONE")
                                     : text("FT_CHECKED").replace(QLatin1String("%1"), QString::number(checked)));
        return;
    }
    setInstructText(Handset::readableFileName(currentDir));
}
