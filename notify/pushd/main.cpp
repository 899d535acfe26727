// brisquel-pushd: the desktop's resident push client, one per user.
#include "notify/pushd/PushDaemon.h"
#include "platform/PushdProtocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the AppDataLocation default is read below, because Qt makes the application name
    // part of that folder.
    QCoreApplication::setApplicationName(QStringLiteral("brisquel-pushd"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Push client of Brisquel: holds the push channel and shows "
                                                    "its messages as desktop notifications."));
    parser.addHelpOption();
    const QCommandLineOption state(QStringLiteral("state-dir"), QStringLiteral("Folder of the client's state."),
                                   QStringLiteral("DIR"),
                                   QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const QCommandLineOption socket(QStringLiteral("socket"), QStringLiteral("Local socket name the app uses."),
                                    QStringLiteral("NAME"), brisquel::pushd::defaultSocketName());
    // The default is the "brisquel" program beside this executable; applicationDirPath needs the
    // application object made above.
    const QCommandLineOption program(QStringLiteral("app"), QStringLiteral("The app started by a click."),
                                     QStringLiteral("PROGRAM"),
                                     QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brisquel")));
    parser.addOptions({state, socket, program});
    // Ends the process itself for --help or an unknown option, so the daemon is built only from a
    // command line that parsed.
    parser.process(app);

    brisquel::PushDaemon daemon({parser.value(state), parser.value(socket), parser.value(program)});
    QString error;
    if (!daemon.start(&error)) {
        std::fprintf(stderr, "brisquel-pushd: %s\n", qPrintable(error));
        // Finding the lock held counts as success, so a second start gives 0, while a folder or
        // socket failure gives 1. The test depends on the opening words of the message in
        // PushDaemon::start.
        return error.startsWith(QLatin1String("already running")) ? 0 : 1;
    }
    return app.exec();
}
