// Loading a settings file just under the read limit and listing every group
// and every key of every group, against GLib's GKeyFile doing the same on the
// same file in the same run, the two taking turns. Two shapes: many groups
// of a few thousand keys, and one group holding every key. Prints medians and
// the ratio; the counts of both readers must agree, or it stops.
//
//   bench_zconfig [runs]        (default 15 runs per shape, after a warm-up)
#include "atomicfile.h"
#include "zconfig.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

struct Shape {
    const char *name;
    int groups;
    int keys; // in all
};

struct Counts {
    qsizetype groups = 0;
    qsizetype keys = 0;
    bool operator==(const Counts &o) const { return groups == o.groups && keys == o.keys; }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Lines "kNNNNNN = value" under "[Group n]" headers, the values padded so
// that the file ends a few bytes below the limit; values differ from line to
// line as a person's would.
QByteArray makeFile(const Shape &shape, qint64 size)
{
    QByteArray headers;
    for (int g = 0; g < shape.groups; ++g)
        headers += "[Group " + QByteArray::number(g) + "]\n";
    const qint64 fixed = headers.size() + qint64(shape.keys) * qint64(sizeof("k000000 = \n") - 1);
    const qint64 padding = size - fixed;
    const qint64 each = padding / shape.keys;
    qint64 extra = padding % shape.keys;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray out;
    out.reserve(size);
    int key = 0;
    for (int g = 0; g < shape.groups; ++g) {
        out += "[Group " + QByteArray::number(g) + "]\n";
        const int inGroup = shape.keys / shape.groups + (g < shape.keys % shape.groups ? 1 : 0);
        for (int k = 0; k < inGroup; ++k, ++key) {
            char name[16];
            std::snprintf(name, sizeof name, "k%06d = ", key);
            out += name;
            qint64 length = each + (extra > 0 ? 1 : 0);
            if (extra > 0)
                --extra;
            for (qint64 i = 0; i < length; ++i) {
                // No blank at either end: both readers would trim it.
                const char c = letters[(key * 7 + i * 13) % (sizeof letters - 1)];
                out += (c == ' ' && (i == 0 || i == length - 1)) ? 'x' : c;
            }
            out += '\n';
        }
    }
    return out;
}

// ZConfig listing the whole file from one read: every group and the keys of
// each (groupsAndKeys()).
Counts listDocument(const QString &path)
{
    Counts counts;
    const QList<QPair<QString, QStringList>> groups = ZConfig(path).groupsAndKeys();
    if (groups.isEmpty()) {
        std::fprintf(stderr, "bench_zconfig: ZConfig cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    counts.groups = groups.size();
    for (const auto &group : groups)
        counts.keys += group.second.size();
    return counts;
}

// The same through ZConfig's own calls, which read the file anew each time:
// one read for the groups and one per group.
Counts listZConfig(const QString &path)
{
    const ZConfig config(path);
    Counts counts;
    const QStringList groups = config.groupList();
    counts.groups = groups.size();
    for (const QString &group : groups)
        counts.keys += config.keyList(group).size();
    return counts;
}

Counts listGKeyFile(const QString &path)
{
    GKeyFile *file = g_key_file_new();
    GError *error = nullptr;
    if (!g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, &error)) {
        std::fprintf(stderr, "bench_zconfig: GKeyFile cannot load %s: %s\n", qPrintable(path), error->message);
        std::exit(1);
    }
    Counts counts;
    gsize groupCount = 0;
    gchar **groups = g_key_file_get_groups(file, &groupCount);
    counts.groups = qsizetype(groupCount);
    for (gsize g = 0; g < groupCount; ++g) {
        gsize keyCount = 0;
        gchar **keys = g_key_file_get_keys(file, groups[g], &keyCount, nullptr);
        counts.keys += qsizetype(keyCount);
        g_strfreev(keys);
    }
    g_strfreev(groups);
    g_key_file_free(file);
    return counts;
}

double timeMs(const std::function<Counts()> &run, const Counts &expected, const char *who)
{
    QElapsedTimer timer;
    timer.start();
    const Counts got = run();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!(got == expected)) {
        std::fprintf(stderr, "bench_zconfig: %s counted %lld groups and %lld keys, not %lld and %lld\n", who,
                     qlonglong(got.groups), qlonglong(got.keys), qlonglong(expected.groups), qlonglong(expected.keys));
        std::exit(1);
    }
    return ms;
}

void runShape(const Shape &shape, const QString &path, int runs)
{
    const QByteArray bytes = makeFile(shape, Handset::MaxReadableFileSize - 64);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "bench_zconfig: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    file.close();
    const Counts expected{shape.groups, shape.keys};

    const std::function<Counts()> document = [&] { return listDocument(path); };
    const std::function<Counts()> zconfig = [&] { return listZConfig(path); };
    const std::function<Counts()> gkeyfile = [&] { return listGKeyFile(path); };
    // A warm-up of each: the file in the page cache, the allocators grown.
    timeMs(document, expected, "groupsAndKeys");
    timeMs(zconfig, expected, "ZConfig");
    timeMs(gkeyfile, expected, "GKeyFile");

    std::vector<double> ours, calls, theirs;
    for (int i = 0; i < runs; ++i) {
        // Taking turns, and each first in turn, so that neither always
        // meets the other's leftovers.
        if (i % 2 == 0) {
            ours.push_back(timeMs(document, expected, "groupsAndKeys"));
            theirs.push_back(timeMs(gkeyfile, expected, "GKeyFile"));
            calls.push_back(timeMs(zconfig, expected, "ZConfig"));
        } else {
            calls.push_back(timeMs(zconfig, expected, "ZConfig"));
            theirs.push_back(timeMs(gkeyfile, expected, "GKeyFile"));
            ours.push_back(timeMs(document, expected, "groupsAndKeys"));
        }
    }
    const double o = median(ours), c = median(calls), t = median(theirs);
    std::printf("%s: %d groups, %d keys, %lld bytes, median of %d runs\n", shape.name, shape.groups, shape.keys,
                qlonglong(bytes.size()), runs);
    std::printf("  GKeyFile, load and list:                 %8.2f ms\n", t);
    std::printf("  ZConfig groupsAndKeys(), one read:       %8.2f ms   ratio to GKeyFile %.2f\n", o, o / t);
    std::printf("  ZConfig calls (a read per call, %2d reads): %6.2f ms   ratio to GKeyFile %.2f\n",
                shape.groups + 1, c, c / t);
    std::fflush(stdout);
}

}

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_zconfig: no temporary folder\n");
        return 1;
    }
    const Shape shapes[] = {
        {"many groups", 78, 128000},
        {"one group", 1, 170000},
    };
    for (const Shape &shape : shapes)
        runShape(shape, dir.filePath(QStringLiteral("bench.ini")), runs);
    return 0;
}
