#pragma once

// What the file operations leave behind besides the file system: the lines
// they print, the documents they hand to the application manager, and the
// popups they show. The file manager's suites share them through the library
// fileopssupport.

#include "zpopup.h"

#include <QApplication>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace FileOps {

// Gathers what the process writes to standard output (file descriptor 1)
// while it lives, so the "Debug: system(" lines can be read back.
class StdoutCapture {
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        m_file.open();
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { stop(); }

    // Restores standard output and returns everything written meanwhile.
    QByteArray stop()
    {
        if (m_saved >= 0) {
            std::fflush(stdout);
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
            m_saved = -1;
            m_file.seek(0);
            m_text = m_file.readAll();
            // Pass it on, so the test log still shows it (and any failure
            // message written meanwhile).
            std::fwrite(m_text.constData(), 1, size_t(m_text.size()), stdout);
            std::fflush(stdout);
        }
        return m_text;
    }

    // How many commands were run (one "Debug: system(" line each).
    int commandCount()
    {
        return int(stop().count("Debug: system("));
    }

    // Whether the command was run, its debug line printed whole on a line of its own.
    bool ran(const QByteArray &command)
    {
        const QByteArray all = stop();
        const QByteArray line = "Debug: system(" + command + ")\n";
        return all.startsWith(line) || all.contains("\n" + line);
    }

    // Whether a command run matches the pattern (a regular expression) as a
    // whole, its debug line printed on a line of its own.
    bool ranMatching(const QString &pattern)
    {
        const QRegularExpression line(QStringLiteral("(^|\n)Debug: system\\(") + pattern + QStringLiteral("\\)\n"));
        return line.match(QString::fromUtf8(stop())).hasMatch();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QByteArray m_text;
};

// Catches AM_LauncherClient::openDocument, which opens file URLs through
// QDesktopServices.
class DocumentCatcher : public QObject {
    Q_OBJECT
public:
    DocumentCatcher();
    ~DocumentCatcher() override;

    QStringList opened;
    // For each opening: whether a runner popup was still on the screen.
    QList<bool> runnerShown;

public slots:
    void open(const QUrl &url);
};

// Records every popup shown: its class, title, instruction line and title icon name.
class PopupRecorder : public QObject {
public:
    struct Seen {
        QByteArray className;
        QString title;
        QString instruction;
        QString iconName;
    };
    PopupRecorder() { qApp->installEventFilter(this); }
    ~PopupRecorder() override { qApp->removeEventFilter(this); }

    QList<Seen> seen;

    QList<Seen> runners() const
    {
        QList<Seen> list;
        for (const Seen &s : seen)
            if (s.className == "deathDlg")
                list.append(s);
        return list;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *popup = qobject_cast<ZPopup *>(watched)) {
                if (popup->isWindow())
                    seen.append({popup->metaObject()->className(), popup->title(), popup->instructText(),
                                 popup->titleIconName()});
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}
