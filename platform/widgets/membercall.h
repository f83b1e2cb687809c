#pragma once

#include <QByteArray>

class QObject;

namespace Handset {

// The method name of a SLOT() or SIGNAL() string: the leading code digit
// dropped and the signature normalized ("1copy()" -> "copy()").
QByteArray memberSignature(const char *member);

// Calls the receiver's argument-less slot (or emits its signal) named by a
// SLOT()/SIGNAL() string, at once. Returns false, with a warning, when the
// receiver has no such method.
bool invokeMember(QObject *receiver, const QByteArray &signature);

}
