#pragma once

#include <QByteArray>
#include <QString>

// The exec log of one run of commands: opened once for all its entries
// (ExecLog::openForCommand), handed to the shell as its output, and written
// to between the commands with what the run itself has to say.
class CommandLog {
public:
    CommandLog() = default;
    CommandLog(const CommandLog &) = delete;
    CommandLog &operator=(const CommandLog &) = delete;
    ~CommandLog() { close(); }

    // Opens and empties the log; false when none could be opened (error()
    // then says why). The commands run all the same.
    bool open();
    void close();

    // The open file for the shell's output streams; -1 when none is open.
    int fd() const { return m_fd; }
    // The file written: empty when none could be opened.
    QString path() const { return m_path; }
    QString error() const { return m_error; }

    void write(const QByteArray &bytes);
    // head, then who, on a line of its own.
    void writeLine(const QString &head, const QString &who);

    // Control characters (a newline in a name, say) would break the log's
    // lines; they show as '?'.
    static QByteArray printable(const QString &text);

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};
