#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include "writeresult.h"

// The application manager's registry of automatic starts. Each identity's
// flag lives in a small INI file of its own in the application manager's
// folder, beside InstalledDB; an identity without a file reads as off.
// Results are 0 on success and non-zero on failure, as the platform's are.
class AM_AppRegistry : public QObject {
    Q_OBJECT
public:
    explicit AM_AppRegistry(QObject *parent = nullptr, const char *name = nullptr);

    // 0 when the application manager's folder is there; non-zero otherwise
    // (the flags then read as off and cannot be written).
    int init();
    // Sets enabled; an unknown identity reads as off. Always 0.
    int isAutoStartEnabled(const QUuid &id, bool &enabled);
    // 0 when the flag is in its file; non-zero for a null identity or a
    // failed write.
    int setAutoStartEnabled(const QUuid &id, bool enabled);
    // Why the last setAutoStartEnabled failed (Written when it did not).
    Handset::WriteResult lastWriteResult() const { return m_lastWrite; }

    // The INI file that holds the identity's flag.
    static QString flagFile(const QUuid &id);

private:
    Handset::WriteResult m_lastWrite;
};
