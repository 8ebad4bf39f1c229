#pragma once

class QCommandLineParser;
class QCoreApplication;

// Prints what --help or --version asks for and returns the exit code. Qt's
// parser does it on Linux. A Windows window program has no console of its
// own: there the text goes to the file or pipe the program was given, else
// to the console it was started from, else into a message box.
int showTextOnly(QCommandLineParser &parser, QCoreApplication &app);
