#pragma once

#include <QByteArray>
#include <QString>

// What the fuzz targets share: a scratch folder for the files they write, a
// way to report a broken property that survives libFuzzer closing stderr
// (-close_fd_mask=2 silences the code under test, not our reports), and
// printable forms of the texts in such a report.
namespace FuzzSupport {

// Keeps a copy of stderr for report(); call from LLVMFuzzerInitialize.
void keepReportChannel();

// A folder of this process for its files, made on first use: the one the
// runner names in HANDSET_FUZZ_TMP, else a new one in /dev/shm (or $TMPDIR),
// which then goes when the process exits normally. Ends without "/".
QByteArray scratchFolder();

// Writes the file whole; false on any error.
bool writeFile(const QByteArray &path, const QByteArray &data);
QByteArray readFile(const QByteArray &path);

// Prints "property failed: <what>" and the details, then aborts, so libFuzzer
// keeps the input as a crash.
[[noreturn]] void fail(const char *what, const QByteArray &details = QByteArray());

// C-style escapes for anything outside printable ASCII.
QByteArray visible(const QByteArray &bytes);
// UTF-16 units, printable ASCII as it stands, others as \uXXXX.
QByteArray visible(const QString &text);

}
