#include "text_only.h"

#include <QCommandLineParser>
#include <QCoreApplication>

int showTextOnly(QCommandLineParser &parser, QCoreApplication &app)
{
    parser.process(app); // prints and exits
    return 0;
}
