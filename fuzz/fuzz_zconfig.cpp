// Any bytes make a ZConfig file that parses; any group, key and value written
// into it reads back equal, and leaves every other group and key as it was.
//
// Input, as FuzzedDataProvider takes it: the file's bytes, then up to eight
// writes of group, key and value, each a string with an encoding chosen by a
// byte from the end (UTF-8, Latin-1, or raw UTF-16 units for lone
// surrogates). One input in eight also goes through ZConfig on a real file
// with the typed write forms, one more as a single change of several keys;
// the rest stays in memory for speed.

#include "fuzzsupport.h"
#include "zconfig.h"
#include "zconfigdocument.h"

#include <QDir>
#include <QList>
#include <QPair>

#include <fuzzer/FuzzedDataProvider.h>

#include <limits>
#include <optional>

using FuzzSupport::fail;
using FuzzSupport::visible;

namespace {

enum class Form { Text, Bool, Int, Bytes };

struct Write {
    QString group;
    QString key;
    QString value;
    Form form = Form::Text;
    bool flag = false;
    int number = 0;
};

QString takeText(FuzzedDataProvider &input)
{
    const std::string raw = input.ConsumeRandomLengthString(64);
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 1:
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    case 2: {
        QString units;
        for (size_t i = 0; i + 1 < raw.size(); i += 2)
            units += QChar(ushort(uchar(raw[i]) | uchar(raw[i + 1]) << 8));
        return units;
    }
    default:
        return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    }
}

// Everything a reader can see of a document.
struct View {
    QStringList groups;
    QList<QStringList> keys;                   // per group, in the order of groups
    QList<QList<std::optional<QString>>> values; // per group and key

    explicit View(const ZConfigDocument &doc)
        : groups(doc.groups())
    {
        for (const QString &group : std::as_const(groups)) {
            keys.append(doc.keys(group));
            QList<std::optional<QString>> row;
            for (const QString &key : std::as_const(keys.last()))
                row.append(doc.value(group, key));
            values.append(row);
        }
    }

};

QByteArray describe(const QByteArray &before, const Write &w)
{
    return "file " + visible(before) + "\ngroup " + visible(w.group) + " key " + visible(w.key) + " value "
        + visible(w.value);
}

QStringList without(QStringList list, const QString &item)
{
    list.removeAll(item);
    return list;
}

// One write, made as ZConfig makes it (parse the bytes, change, put back),
// and what must hold afterwards; before is what the old bytes show. Returns
// the new bytes and what they show.
QByteArray checkWrite(const QByteArray &old, View &before, const Write &w)
{
    ZConfigDocument doc(old);
    doc.setValue(w.group, w.key, w.value);
    const QByteArray written = doc.bytes();
    const ZConfigDocument reread(written);
    View after(reread);
    const QByteArray what = describe(old, w) + "\nwritten " + visible(written);

    const std::optional<QString> got = reread.value(w.group, w.key);
    if (!got || *got != w.value)
        fail("the value does not read back", what + "\nread " + (got ? visible(*got) : QByteArray("nothing")));
    if (without(after.groups, w.group) != without(before.groups, w.group) || !after.groups.contains(w.group))
        fail("the groups changed", what);
    for (qsizetype g = 0; g < before.groups.size(); ++g) {
        const QString &group = before.groups.at(g);
        const qsizetype ga = after.groups.indexOf(group);
        const QStringList &keysAfter = after.keys.at(ga);
        if (group == w.group) {
            if (without(keysAfter, w.key) != without(before.keys.at(g), w.key))
                fail("the other keys of the group changed", what);
        } else if (keysAfter != before.keys.at(g)) {
            fail("the keys of another group changed", what + "\nin group " + visible(group));
        }
        for (qsizetype k = 0; k < before.keys.at(g).size(); ++k) {
            const QString &key = before.keys.at(g).at(k);
            if (group == w.group && key == w.key)
                continue;
            if (after.values.at(ga).at(keysAfter.indexOf(key)) != before.values.at(g).at(k))
                fail("another value changed", what + "\nat " + visible(group) + " " + visible(key));
        }
    }
    // Writing what is there changes no byte, so ZConfig leaves the file alone.
    ZConfigDocument again(written);
    again.setValue(w.group, w.key, w.value);
    if (again.bytes() != written)
        fail("writing the stored value again changed the bytes", what + "\nthen " + visible(again.bytes()));
    before = std::move(after);
    return written;
}

// The same writes through ZConfig on a file; the document is the reference.
// With together, they go in as one change of several keys, which must leave
// the same bytes as the writes one by one.
void checkThroughFile(const QByteArray &content, const QList<Write> &writes, bool together)
{
    const QByteArray path = FuzzSupport::scratchFolder() + "/config.ini";
    if (!FuzzSupport::writeFile(path, content))
        fail("cannot write the scratch file", path);
    ZConfig config(QString::fromLocal8Bit(path));
    ZConfigDocument doc(content);
    if (config.groupList() != doc.groups())
        fail("ZConfig lists other groups than its document", visible(content));
    if (together) {
        ZConfig::Changes changes;
        for (const Write &w : writes) {
            switch (w.form) {
            case Form::Text:
                changes.set(w.group, w.key, w.value);
                doc.setValue(w.group, w.key, w.value);
                break;
            case Form::Bytes:
                changes.set(w.group, w.key, w.value.toUtf8());
                doc.setValue(w.group, w.key, QString::fromUtf8(w.value.toUtf8()));
                break;
            case Form::Bool:
                changes.set(w.group, w.key, w.flag);
                doc.setValue(w.group, w.key, w.flag ? QStringLiteral("true") : QStringLiteral("false"));
                break;
            case Form::Int:
                changes.set(w.group, w.key, w.number);
                doc.setValue(w.group, w.key, QString::number(w.number));
                break;
            }
        }
        if (!config.writeEntries(changes))
            fail("ZConfig::writeEntries failed", visible(content));
        if (FuzzSupport::readFile(path) != doc.bytes())
            fail("the file after several keys at once differs from the writes one by one", visible(content));
    }
    for (const Write &w : together ? QList<Write>() : writes) {
        QString stored = w.value;
        bool ok = false;
        switch (w.form) {
        case Form::Text:
            ok = config.writeEntry(w.group, w.key, w.value).ok();
            break;
        case Form::Bytes:
            ok = config.writeEntry(w.group, w.key, w.value.toUtf8()).ok();
            stored = QString::fromUtf8(w.value.toUtf8());
            break;
        case Form::Bool:
            ok = config.writeEntry(w.group, w.key, w.flag).ok();
            stored = w.flag ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case Form::Int:
            ok = config.writeEntry(w.group, w.key, w.number).ok();
            stored = QString::number(w.number);
            break;
        }
        const QByteArray what = describe(FuzzSupport::readFile(path), w);
        if (!ok)
            fail("ZConfig::writeEntry failed", what);
        doc.setValue(w.group, w.key, stored);
        if (FuzzSupport::readFile(path) != doc.bytes())
            fail("the file differs from the document", what);
        if (config.readEntry(w.group, w.key, QStringLiteral("<none>")) != stored)
            fail("ZConfig reads back another value", what);
        if (w.form == Form::Bool && config.readBoolEntry(w.group, w.key, !w.flag) != w.flag)
            fail("ZConfig reads back another bool", what);
        if (w.form == Form::Int && config.readNumEntry(w.group, w.key, w.number ^ 1) != w.number)
            fail("ZConfig reads back another number", what);
        if (config.groupList() != doc.groups() || config.keyList(w.group) != doc.keys(w.group))
            fail("ZConfig lists other names than its document", what);
    }
    const QStringList left = QDir(QString::fromLocal8Bit(FuzzSupport::scratchFolder()))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (left != QStringList{QStringLiteral("config.ini")})
        fail("a write left something beside the file", left.join(QLatin1Char(' ')).toUtf8());
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::keepReportChannel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int route = input.ConsumeIntegralInRange<int>(0, 7);
    const bool throughFile = route >= 6;
    const std::string raw = input.ConsumeRandomLengthString(size);
    const QByteArray content(raw.data(), qsizetype(raw.size()));

    QList<Write> writes;
    while (input.remaining_bytes() > 0 && writes.size() < 8) {
        Write w;
        w.group = takeText(input);
        w.key = takeText(input);
        w.value = takeText(input);
        w.form = Form(input.ConsumeIntegralInRange<int>(0, 3));
        w.flag = input.ConsumeBool();
        w.number = input.ConsumeIntegralInRange<int>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        writes.append(w);
    }

    QByteArray bytes = content;
    View view{ZConfigDocument(content)};
    for (const Write &w : std::as_const(writes))
        bytes = checkWrite(bytes, view, w);
    if (throughFile)
        checkThroughFile(content, writes, route == 7);
    return 0;
}
