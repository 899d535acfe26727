/*
 * Starts the application, runs its event loop and returns the exit status. The options are parsed
 * first, then process-wide settings are made, and only then are QApplication, the stage and the
 * root object built, each handed to the next. With a script in the settings, an Automation object
 * is also loaded and started before the window is shown.
 */
#include "app/Accessibility.h"
#include "app/LaunchSettings.h"
#include "app/MainRoot.h"
#include "app/automation/Automation.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/FontConfiguration.h"
#include "platform/InstalledFiles.h"
#include "platform/LocalStore.h"
#include "platform/Log.h"
#include "platform/OutsideApps.h"
#include "platform/Stage.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // The options are read before the application object, which needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<brisquel::LaunchSettings> settings =
            brisquel::LaunchSettings::parse(arguments, &error);
    // Help is considered only when parsing produced no settings; other parse failures print the
    // error and exit with 2.
    if (!settings && brisquel::helpAsked(argc, argv))
        return brisquel::printUsage(qPrintable(error));
    if (!settings) {
        QTextStream(stderr) << error << '\n';
        return 2;
    }
    // These calls stay above the QApplication, so that anything Qt reads while it is constructed
    // already finds them in effect.
    brisquel::setVerboseLog(settings->verbose);
    brisquel::ensureRuntimeDir();
    brisquel::pinLocalTimeZone();
    brisquel::useAppFontConfiguration();

    // The in-app browser's engine, loaded later, shares the window's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt honours the context-sharing attribute only if it is set before this object exists.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisquel"));
    QApplication::setOrganizationDomain(QStringLiteral(BRISQUEL_APP_ID));
    QApplication::setApplicationVersion(QStringLiteral(BRISQUEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(BRISQUEL_APP_ID));
    QApplication::setWindowIcon(brisquel::InstalledFiles::applicationIcon());

    brisquel::DeviceFacts facts = brisquel::DeviceFacts::fromSystem();
    // The launch settings replace these detected facts before the stage is built from them.
    facts.fullScreen = settings->screen;
    facts.dpi = settings->dpi;
    facts.platformVersion = settings->platformVersion;
    brisquel::Stage stage(facts);
    brisquel::StageDialogs dialogs(stage.scene(), stage.width());

    std::unique_ptr<brisquel::Automation> automation;
    brisquel::main root(&stage, &dialogs, *settings);
    brisquel::Accessibility accessibility(root);
    // Under a script nothing outside the app is started: shares and addresses are recorded.
    root.outsideApps()->setRecording(!settings->script.isEmpty());
    if (!settings->script.isEmpty()) {
        automation = std::make_unique<brisquel::Automation>(root);
        // A script that fails to load ends the run with 2, as bad options do, before a window
        // appears.
        if (!automation->load(settings->script, &error)) {
            QTextStream(stderr) << error << '\n';
            return 2;
        }
        automation->start();
    }
    stage.show();
    const int status = app.exec();
    qCInfo(brisquel::eventLog) << "store commits" << brisquel::LocalStore::commitCount();
    return status;
}
