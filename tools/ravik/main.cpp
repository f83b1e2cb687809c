// Ravik: a stand-in for the lock-screen daemon. It holds the daemon channel
// while it runs, so the settings program sees it as running, writes each
// message it receives as one line to its log and ends on "Quit()".
//
// The log is $RAVIK_LOG, or ravik.log beside the executable. A line is the
// message with "\" "\n" "\r" "\t" written as backslash escapes, then, when the
// message carried data, a tab and the data in hex.

#include "qcopchannel.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

const QString daemonChannel = QStringLiteral("/EZX/Vorlaine");

QByteArray logLine(const QString &message, const QByteArray &data)
{
    QByteArray line;
    for (const char c : message.toUtf8()) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        default: line += c; break;
        }
    }
    if (!data.isEmpty())
        line += '\t' + data.toHex();
    return line + '\n';
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    QString logPath = qEnvironmentVariable("RAVIK_LOG");
    if (logPath.isEmpty())
        logPath = QCoreApplication::applicationDirPath() + QStringLiteral("/ravik.log");
    QFile log(logPath);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "Ravik: cannot open the log %s: %s\n", qPrintable(logPath),
                     qPrintable(log.errorString()));
        return 2;
    }

    QCopChannel channel(daemonChannel);
    if (!channel.isClaimed()) {
        const bool taken = QCopChannel::isRegistered(daemonChannel);
        std::fprintf(stderr, "Ravik: cannot claim the channel %s: %s\n", qPrintable(daemonChannel),
                     taken ? "another process holds it" : "no session bus");
        return 1;
    }

    QObject::connect(&channel, &QCopChannel::received, &app, [&log](const QString &message, const QByteArray &data) {
        if (log.write(logLine(message, data)) < 0 || !log.flush())
            std::fprintf(stderr, "Ravik: cannot write the log: %s\n", qPrintable(log.errorString()));
        if (message == QLatin1String("Quit()"))
            QCoreApplication::quit();
    });
    return app.exec();
}
