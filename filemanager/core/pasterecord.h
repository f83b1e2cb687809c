#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// The note a running paste keeps in the user's runtime folder of what it has
// half made: the temporary names its copies are written under and the old
// entries it moved aside. While the paste runs its program holds a lock on
// the note, which the system drops however the program ends, so a note no
// one holds belongs to a paste that was stopped. The next start of the file
// manager puts such a paste right: half-made copies go, old entries come
// back; nothing that no note names is touched.
class PasteRecord {
public:
    PasteRecord();
    ~PasteRecord();
    PasteRecord(const PasteRecord &) = delete;
    PasteRecord &operator=(const PasteRecord &) = delete;

    // Whether the note could be made. Without it the paste still keeps every
    // old entry whole under its name; only a stop can't be put right later.
    bool isKept() const { return m_fd >= 0; }

    // A name in folder that nothing has yet, noted as half made until
    // done() is told so.
    QByteArray temporaryIn(const QByteArray &folder);
    // A free name beside path, noted as holding the old entry of path.
    QByteArray asideOf(const QByteArray &path);

    // Where the notes are kept (made private to this user).
    static QString folder();
    // How every temporary name a paste writes under begins.
    static QByteArray namePrefix();

    // What putting right a stopped paste did, as paths.
    struct Recovered {
        QByteArrayList removed;    // half-made copies taken away
        QByteArrayList restored;   // old entries back under their names
        QByteArrayList replaced;   // the new entry had taken the name whole: its old one goes
    };
    // Puts right every paste whose note no running program holds.
    static Recovered recoverStopped();

private:
    void note(const QByteArray &line);
    QByteArray nextName(const QByteArray &folder);

    int m_fd = -1;
    QByteArray m_path;
    QByteArray m_token;
    int m_names = 0;
};
