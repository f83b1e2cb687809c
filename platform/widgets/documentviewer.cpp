/*
 * Shows the beginning of a file as read-only text in a modal popup. showFile() reads up to
 * MaxShownBytes, turns down content with a NUL byte, and only then builds the popup, runs it and
 * deletes it. The constructor fills the view once, and text() reads back from that view.
 */
#include "documentviewer.h"

#include "filenamebytes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Enough for any command's log; a longer file is shown up to here.
constexpr qint64 MaxShownBytes = 256 * 1024;
}

DocumentViewer::DocumentViewer(const QString &path, const QString &text)
    : ZPopup(0, nullptr, nullptr, true, 0, 0)
{
    setTitle(Handset::readableFileName(QFileInfo(path).fileName()));
    setTitleIcon(QStringLiteral("fm_insert_file_small.bmp"));
    setInstructText(Handset::readableFileName(path));
    m_view = new QPlainTextEdit;
    m_view->setReadOnly(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    m_view->setFont(font);
    m_view->setPlainText(text);
    insertChild(m_view);
    setSoftkeyText(QString(), QCoreApplication::translate("DocumentViewer", "TXT_RID_SOFTKEY_BACK", "Back"));
}

DocumentViewer::~DocumentViewer() = default;

QString DocumentViewer::text() const
{
    return m_view->toPlainText();
}

QWidget *DocumentViewer::keyTarget() const
{
    return m_view;
}

bool DocumentViewer::showFile(const QString &path)
{
    // Opened by its bytes: the name need not be UTF-8.
    const int fd = ::open(Handset::encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    // AutoCloseHandle makes file own fd once this succeeds, so the returns further down need no
    // close of their own.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // An empty file has no NUL and is shown as empty text. The cut at 262144 bytes can split a
    // UTF-8 character, which fromUtf8() then shows as a replacement character at the end.
    const QByteArray bytes = file.read(MaxShownBytes);
    if (bytes.contains('\0'))
        return false;
    auto *viewer = new DocumentViewer(path, QString::fromUtf8(bytes));
    viewer->exec();
    delete viewer;
    return true;
}
