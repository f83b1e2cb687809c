// Measures the checks a paste makes before its question, on folders of
// 10,000 and 100,000 small files: the walk of the whole source tree (sizes,
// names a FAT card refuses, links) against `du -s` walking the same tree in
// the same run. Prints the median of seven runs after one warm-up run, and
// the ratio to the peer; the caches are warm in both.

#include "pastechecks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int Runs = 7;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool makeTree(const QString &root, int files)
{
    const int perFolder = 100;
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / perFolder, 4, 10, QLatin1Char('0'));
        if (i % perFolder == 0 && !QDir().mkpath(folder))
            return false;
        QFile file(folder + QStringLiteral("/file %1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return false;
    }
    return true;
}

void measure(const QString &base, int files)
{
    const QString source = base + QStringLiteral("/src%1").arg(files);
    const QString tree = source + QStringLiteral("/tree");
    const QString destination = base + QStringLiteral("/dst");
    if (!makeTree(tree, files) || !QDir().mkpath(destination)) {
        std::fprintf(stderr, "could not make the folders\n");
        return;
    }
    std::vector<double> checks;
    std::vector<double> peers;
    qint64 counted = 0;
    for (int run = 0; run <= Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const PasteChecks::Verdict verdict =
            PasteChecks::check(PasteChecks::Kind::Copy, source, {QStringLiteral("tree")}, destination);
        const double checkMs = double(timer.nsecsElapsed()) / 1e6;
        counted = verdict.entries.value(0).files;

        timer.restart();
        QProcess du;
        du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("--apparent-size"), tree});
        du.waitForFinished(-1);
        const double duMs = double(timer.nsecsElapsed()) / 1e6;
        if (run > 0) {
            checks.push_back(checkMs);
            peers.push_back(duMs);
        }
    }
    const double check = median(checks);
    const double peer = median(peers);
    std::printf("%7d files: paste check %8.1f ms, du -s %8.1f ms, ratio %.2f (%lld files counted)\n", files, check,
                peer, check / peer, static_cast<long long>(counted));
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir base;
    if (!base.isValid())
        return 1;
    for (const int files : {10000, 100000})
        measure(base.path(), files);
    return 0;
}
