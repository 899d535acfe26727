#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace brisquel {

/// Whether the command line asks for help ("--help" or "-h"). Read straight from argv, before
/// any application object exists, so that asking for help needs no display and creates nothing.
inline bool helpAsked(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

/// Prints usage on the standard output, for the exit code 0 that asking for help gets.
inline int printUsage(const char *usage)
{
    std::fputs(usage, stdout);
    if (usage[0] != '\0' && usage[std::strlen(usage) - 1] != '\n')
        std::fputc('\n', stdout);
    return 0;
}

/// Gives the process a private runtime folder when the session has none (as under a bare
/// terminal or a service), so that Qt has one without warning about it.
inline void ensureRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString dir = QDir::temp().filePath(QStringLiteral("runtime-%1").arg(getuid()));
    if (QDir().mkpath(dir)) {
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    }
}

/// Names the device's zone file in TZ when the session leaves TZ unset. Without it the C library
/// looks at /etc/localtime again on every local-time conversion (thousands while the home panel is
/// built); named, the zone is read once. Qt reads this value as the device's own zone too.
inline void pinLocalTimeZone()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

} // namespace brisquel
