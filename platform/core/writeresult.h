#pragma once

namespace Handset {

// Why a settings file was not written, or that it was. Callers that only
// need to know whether the write went through test it as a bool; a program
// that tells the user words its notice from reason().
class WriteResult {
public:
    enum Reason {
        Written,
        // Another writer held the file's lock for the whole wait.
        Busy,
        // The file itself may not be changed (no write permission).
        ReadOnlyFile,
        // The folder may not take a new file, or the medium is read-only.
        ReadOnlyFolder,
        // The medium (or the writer's file-size limit) took no more bytes.
        MediumFull,
        // The path names a FIFO, device, folder or a loop of links.
        NotRegularFile,
        // The file, now or after the write, is larger than a reader accepts.
        TooLarge,
        // The file exists but could not be read, so it can't be changed safely.
        Unreadable,
        // Any other error of the system (an I/O error).
        Failed,
    };

    constexpr WriteResult(Reason reason = Written) : m_reason(reason) {}

    constexpr Reason reason() const { return m_reason; }
    constexpr bool ok() const { return m_reason == Written; }
    constexpr explicit operator bool() const { return ok(); }
    constexpr bool operator==(WriteResult other) const { return m_reason == other.m_reason; }
    constexpr bool operator!=(WriteResult other) const { return m_reason != other.m_reason; }

    // The reason in English, for a diagnostic line.
    const char *text() const;
    // The reason a system call's errno gives for a failed create, write or rename.
    static WriteResult fromErrno(int error);

private:
    Reason m_reason;
};

}
