/*
 * Runs a local data server as a console program: options are parsed, the server is started, and
 * the Qt event loop then runs. Diagnostics go to stderr, so stdout carries just the help text or
 * the listening address. Unusable options exit with 2, a failed start with 1.
 */
#include "DataServer.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    // The bundled data lies beside the executable, as installed (the build tree mirrors it).
    const QString bundledData = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                + QStringLiteral("/" BRISQUEL_DATA_DIR_FROM_BIN "/dataserver"));
    const auto options = dataserver::parseServerOptions(app.arguments(), bundledData, &error);
    if (!options) {
        std::fprintf(stderr, "brisquel-dataserver: %s\n(see --help)\n", qPrintable(error));
        return 2;
    }
    if (options->helpOnly) {
        std::fputs(qPrintable(options->helpText), stdout);
        return 0;
    }
    dataserver::DataServer server(*options);
    if (!server.start(&error)) {
        std::fprintf(stderr, "brisquel-dataserver: %s\n", qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "brisquel-dataserver: season dates moved by %d days\n", server.seasonShiftDays());
    std::printf("listening on %s\n", server.baseAddress().constData());
    // Piped stdout is block-buffered, so without the flush a reader waiting for the address could
    // see nothing while exec() runs.
    std::fflush(stdout);
    return app.exec();
}
