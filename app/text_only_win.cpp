#include "text_only.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include <windows.h>

namespace {

bool hasOutput(DWORD which)
{
    const HANDLE h = ::GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

} // namespace

int showTextOnly(QCommandLineParser &parser, QCoreApplication &app)
{
    if (!hasOutput(STD_OUTPUT_HANDLE)) {
        // Started from a console: write there. Qt's parser writes to a
        // console it sees, and shows a message box when there is none.
        if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
            std::freopen("CONOUT$", "w", stdout);
            std::freopen("CONOUT$", "w", stderr);
        }
        parser.process(app); // prints and exits
        return 0;
    }
    // Output to a file or pipe, which Qt's parser does not look for (Wine
    // hands every program its output that way): written here.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return 1;
    }
    if (parser.isSet(QStringLiteral("version")))
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
    else
        std::fputs(qPrintable(parser.helpText()), stdout);
    std::fflush(stdout);
    return 0;
}
