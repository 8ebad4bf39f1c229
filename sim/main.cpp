// qx7316_sim: a quad-split device on the command line, so the tool can be
// demonstrated and tried without hardware.

#include "simdevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

bool parseFirmware(const QString &text, quint8 out[2])
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        const uint value = parts.at(i).toUInt(&ok);
        if (!ok || value > 255)
            return false;
        out[i] = quint8(value);
    }
    return true;
}

// A whole number in [low, high] from an option's text.
bool parseCount(const QString &text, int low, int high, int *out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return false;
    *out = value;
    return true;
}

int failWith(const QString &message)
{
    QTextStream(stderr) << "qx7316_sim: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qx7316_sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates a QX7316 quad-split multiviewer on UDP: answers discovery and "
                       "read-all requests and applies every setting command. A network command moves it "
                       "to the new address when this host has that address (on loopback: any 127.x "
                       "address); otherwise it keeps its address and says so."));
    parser.addHelpOption();
    const QCommandLineOption bindOption(QStringLiteral("bind"),
                                        QStringLiteral("Listen on ADDR (default: all addresses)."),
                                        QStringLiteral("ADDR"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("UDP port (default 7000)."),
                                        QStringLiteral("N"), QStringLiteral("7000"));
    const QCommandLineOption nameOption(QStringLiteral("name"),
                                        QStringLiteral("Device name, no '-' (default QX7316)."),
                                        QStringLiteral("NAME"), QStringLiteral("QX7316"));
    const QCommandLineOption firmwareOption(QStringLiteral("firmware"),
                                            QStringLiteral("Firmware bytes A.B, each 0-255 (default 12.34, "
                                                           "shown as Ver 1.2.3.4)."),
                                            QStringLiteral("A.B"), QStringLiteral("12.34"));
    const QCommandLineOption splitOption(QStringLiteral("split"),
                                         QStringLiteral("Send each status report in two datagrams."));
    const QCommandLineOption muteOption(QStringLiteral("mute"),
                                        QStringLiteral("Answer nothing; commands are still applied."));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Print no log lines."));
    parser.addOptions({bindOption, portOption, nameOption, firmwareOption, splitOption, muteOption, quietOption});

    // Faults, to try the tool against a device and a network that misbehave.
    const QCommandLineOption dropOption(QStringLiteral("drop"),
                                        QStringLiteral("Fault: lose PERCENT (0-100) of the datagrams sent."),
                                        QStringLiteral("PERCENT"), QStringLiteral("0"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed for --drop, so that a run can be repeated (default 1)."),
                                        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption duplicateOption(QStringLiteral("duplicate"),
                                             QStringLiteral("Fault: send every answer twice."));
    const QCommandLineOption corruptOption(QStringLiteral("corrupt"),
                                           QStringLiteral("Fault: change one byte of every answer (bad checksum)."));
    const QCommandLineOption piecesOption(QStringLiteral("pieces"),
                                          QStringLiteral("Fault: send each status report in N datagrams."),
                                          QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption junkOption(QStringLiteral("junk"),
                                        QStringLiteral("Fault: send a datagram of N junk bytes (a false frame "
                                                       "start, then zeros) before each status report."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption delayOption(QStringLiteral("delay"), QStringLiteral("Fault: answer MS milliseconds late."),
                                         QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption twiceOption(QStringLiteral("discovery-twice"),
                                         QStringLiteral("Fault: answer every discovery request twice."));
    const QCommandLineOption otherPortOption(QStringLiteral("other-port"),
                                             QStringLiteral("Fault: answer from a second socket (another source "
                                                            "port)."));
    const QCommandLineOption stopOption(QStringLiteral("stop-after"),
                                        QStringLiteral("Fault: fall silent after N status reports."),
                                        QStringLiteral("N"));
    const QCommandLineOption ignoreOption(QStringLiteral("ignore-commands"),
                                          QStringLiteral("Fault: take commands without applying them; reports "
                                                         "keep the old values."));
    parser.addOptions({dropOption, seedOption, duplicateOption, corruptOption, piecesOption, junkOption,
                       delayOption, twiceOption, otherPortOption, stopOption, ignoreOption});
    parser.process(app);

    SimDeviceOptions options;
    if (parser.isSet(bindOption)) {
        const QHostAddress address(parser.value(bindOption));
        if (address.isNull())
            return failWith(QStringLiteral("not an address: %1").arg(parser.value(bindOption)));
        options.bindAddress = address;
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535)
        return failWith(QStringLiteral("not a port: %1").arg(parser.value(portOption)));
    options.port = quint16(port);
    options.name = parser.value(nameOption);
    if (!parseFirmware(parser.value(firmwareOption), options.firmware))
        return failWith(QStringLiteral("firmware must be two byte values A.B: %1").arg(parser.value(firmwareOption)));
    options.splitReports = parser.isSet(splitOption);
    options.mute = parser.isSet(muteOption);

    SimFaults &faults = options.faults;
    bool seedOk = false;
    faults.dropSeed = parser.value(seedOption).toUInt(&seedOk);
    if (!seedOk)
        return failWith(QStringLiteral("not a seed: %1").arg(parser.value(seedOption)));
    if (!parseCount(parser.value(dropOption), 0, 100, &faults.dropPercent))
        return failWith(QStringLiteral("--drop takes a percentage 0-100: %1").arg(parser.value(dropOption)));
    if (!parseCount(parser.value(piecesOption), 1, SimDevice::ReportFrameSize, &faults.reportPieces))
        return failWith(QStringLiteral("--pieces takes 1-%1: %2")
                            .arg(SimDevice::ReportFrameSize)
                            .arg(parser.value(piecesOption)));
    if (!parseCount(parser.value(junkOption), 0, SimDevice::JunkMax, &faults.junkBytes))
        return failWith(QStringLiteral("--junk takes 0-%1: %2").arg(SimDevice::JunkMax).arg(parser.value(junkOption)));
    if (!parseCount(parser.value(delayOption), 0, 60000, &faults.delayMs))
        return failWith(QStringLiteral("--delay takes 0-60000 ms: %1").arg(parser.value(delayOption)));
    if (parser.isSet(stopOption) && !parseCount(parser.value(stopOption), 0, 1000000, &faults.stopAfterReports))
        return failWith(QStringLiteral("--stop-after takes a count: %1").arg(parser.value(stopOption)));
    faults.duplicateAnswers = parser.isSet(duplicateOption);
    faults.corruptAnswers = parser.isSet(corruptOption);
    faults.discoveryTwice = parser.isSet(twiceOption);
    faults.otherSourcePort = parser.isSet(otherPortOption);
    faults.ignoreCommands = parser.isSet(ignoreOption);

    SimDevice device(options);
    QTextStream out(stdout);
    if (!parser.isSet(quietOption)) {
        QObject::connect(&device, &SimDevice::logLine, [&out](const QString &line) {
            out << line << '\n';
            out.flush();
        });
    }

    QString error;
    if (!device.start(&error))
        return failWith(error);

    StatusReport version;
    version.firmware[0] = options.firmware[0];
    version.firmware[1] = options.firmware[1];
    out << QStringLiteral("%1 listening on %2:%3, firmware %4%5%6")
               .arg(options.name, device.localAddress().toString())
               .arg(device.localPort())
               .arg(version.firmwareText(),
                    options.splitReports ? QStringLiteral(", split reports") : QString(),
                    options.mute ? QStringLiteral(", muted") : QString())
        << '\n';
    out.flush();

    return app.exec();
}
