/*
 * Turns a slot or signal string into a bare signature and calls the method of that name through
 * Qt's meta-object system.
 */
#include "membercall.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QtDebug>

namespace Handset {

QByteArray memberSignature(const char *member)
{
    if (!member || !*member)
        return QByteArray();
    QByteArray text(member);
    // A C++ name can't begin with a digit, so a plain method name passes through untouched.
    if (text.at(0) >= '0' && text.at(0) <= '9')
        text.remove(0, 1);
    // A bare name gets empty brackets, "copy" becoming "copy()", because indexOfMethod matches
    // whole signatures.
    if (!text.contains('('))
        text += "()";
    return QMetaObject::normalizedSignature(text.constData());
}

bool invokeMember(QObject *receiver, const QByteArray &signature)
{
    if (!receiver || signature.isEmpty())
        return false;
    const QMetaObject *meta = receiver->metaObject();
    const int index = meta->indexOfMethod(signature.constData());
    if (index < 0) {
        qWarning("handset: %s has no method %s", meta->className(), signature.constData());
        return false;
    }
    const QMetaMethod method = meta->method(index);
    if (method.parameterCount() != 0) {
        qWarning("handset: %s::%s takes arguments; menu entries and soft keys call methods without any",
                 meta->className(), signature.constData());
        return false;
    }
    // A direct connection runs the method in the calling thread, before invokeMember returns.
    return method.invoke(receiver, Qt::DirectConnection);
}

}
