// qx7316_sim: quad-split devices on the command line, one or a whole fleet,
// so the tool can be demonstrated and tried without hardware.

#include "address_rules.h"
#include "sim_log.h"
#include "simdevice.h"
#include "simfleet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

// Splits on the dot and narrows both halves to bytes: "12.34" gives 12 and 34, while "12", "1.2.3"
// and "12." fail. A bad second half is found after the first byte has been stored, so out must not
// be used when this returns false; main leaves the program then.
bool parseFirmware(const QString &text, quint8 out[2])
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        const uint value = parts.at(i).toUInt(&ok);
        // Checked before the cast, because quint8 would wrap: 256 would become 0 and pass for a
        // valid firmware byte.
        if (!ok || value > 255)
            return false;
        out[i] = quint8(value);
    }
    return true;
}

// A whole number in [low, high] from an option's text.
bool parseCount(const QString &text, int low, int high, int *out)
{
    // toInt clears ok for empty text, for trailing characters such as "5x" and for numbers beyond
    // int, so these fail together with values out of range. *out is written on success alone,
    // which lets a caller's default survive a refusal.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// Returns the exit code as well as printing, so that main can report a refusal and leave in one
// statement.
int failWith(const QString &message)
{
    QTextStream(stderr) << "qx7316_sim: " << message << '\n';
    return 1;
}

// The devices' addresses from --bind and --devices: a first address and a
// count, or a list of exactly the addresses. Without --bind one device
// listens on all addresses.
bool deviceAddresses(const QString &bind, bool bindSet, const QString &devices, bool devicesSet,
                     QList<QHostAddress> *out, QString *why)
{
    // Stays 1 unless --devices was given. That default serves the single-device cases below but
    // says nothing about the length of a list, which is why the list branch looks at devicesSet
    // again.
    int count = 1;
    if (devicesSet && !parseCount(devices, 1, SimFleet::MaxDevices, &count)) {
        *why = QStringLiteral("--devices takes 1-%1: %2").arg(SimFleet::MaxDevices).arg(devices);
        return false;
    }
    if (!bindSet) {
        // The wildcard address below can stand for one device only; several devices are told apart
        // by their addresses, so a count above 1 is refused here.
        if (count > 1) {
            *why = QStringLiteral("--devices %1 needs --bind FIRST or --bind A,B,...: each device has an address "
                                  "of its own")
                       .arg(count);
            return false;
        }
        *out = {QHostAddress(QHostAddress::Any)};
        return true;
    }
    // A comma alone decides how --bind is read: with one it is the exact list, without one it is a
    // single address or the start of a range. Parts are trimmed, so a quoted "A, B" works like
    // "A,B".
    if (bind.contains(QLatin1Char(','))) {
        QList<QHostAddress> list;
        for (const QString &part : bind.split(QLatin1Char(','))) {
            const QHostAddress address = AddressRules::parse(part.trimmed());
            if (address.isNull()) {
                *why = QStringLiteral("not an address in --bind: \"%1\"").arg(part);
                return false;
            }
            list << address;
        }
        // Without the devicesSet test, a list of three addresses and no --devices would be
        // refused, as count would still be its default 1.
        if (devicesSet && count != list.size()) {
            *why = QStringLiteral("--devices %1 does not match the %2 addresses of --bind").arg(count).arg(list.size());
            return false;
        }
        // Fills in the reason itself when it refuses the list. *out is assigned after this, so a
        // refused list does not reach the caller.
        if (!SimFleet::checkAddresses(list, why))
            return false;
        *out = list;
        return true;
    }
    // The constructor reads address literals and looks up no host names, so "localhost" yields a
    // null address and is refused here.
    const QHostAddress first(bind);
    if (first.isNull()) {
        *why = QStringLiteral("not an address: %1").arg(bind);
        return false;
    }
    // One device needs no range, so its address skips addressRange and whatever limits that
    // function sets on a row of addresses.
    if (count == 1) {
        *out = {first};
        return true;
    }
    return SimFleet::addressRange(first, count, out, why);
}

} // namespace

// Works in a fixed order: declare the options, check every value, build the fleet, connect its
// log, start it, announce the devices, then enter the event loop. A bad option value or a failed
// start ends the program with exit code 1 before the loop runs.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qx7316_sim"));

    // For an option that was not given, value() returns the default text declared with it.
    // Defaults therefore pass through the same checks as typed values, and a changed default must
    // stay within the range tested further down.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates a QX7316 quad-split multiviewer on UDP: answers discovery and "
                       "read-all requests and applies every setting command. A network command moves it "
                       "to the new address when this host has that address (on loopback: any 127.x "
                       "address); otherwise it keeps its address and says so. With --devices N it plays N "
                       "separate devices, each answering from its own address; it prints one start line "
                       "per device."));
    parser.addHelpOption();
    const QCommandLineOption bindOption(
        QStringLiteral("bind"),
        QStringLiteral("Listen on ADDR (default: all addresses). With --devices N: the first of N addresses "
                       "in a row (ADDR, ADDR+1, ...; all within ADDR's /24, ending in 1-254). A comma list "
                       "A,B,C gives each device its own address; --devices may then be left out."),
        QStringLiteral("ADDR"));
    const QCommandLineOption devicesOption(
        QStringLiteral("devices"),
        QStringLiteral("Play N separate devices in one process (1-254, default 1), each on its own address "
                       "with its own settings, named NAME_01, NAME_02, ... (NAME_001 ... past 99). Faults "
                       "apply to every one."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("UDP port (default 7000)."),
                                        QStringLiteral("N"), QStringLiteral("7000"));
    const QCommandLineOption nameOption(QStringLiteral("name"),
                                        QStringLiteral("Device name, no '-' (default QX7316); with several "
                                                       "devices the start of each name, at most 13 "
                                                       "characters (12 past 99 devices)."),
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
    parser.addOptions({bindOption, devicesOption, portOption, nameOption, firmwareOption, splitOption, muteOption,
                       quietOption});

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
    // Declared without a default, unlike the other counted faults: value() is then empty, which
    // parseCount would refuse, so the value is read further down only if the option is set.
    const QCommandLineOption stopOption(QStringLiteral("stop-after"),
                                        QStringLiteral("Fault: fall silent after N status reports."),
                                        QStringLiteral("N"));
    const QCommandLineOption ignoreOption(QStringLiteral("ignore-commands"),
                                          QStringLiteral("Fault: take commands without applying them; reports "
                                                         "keep the old values."));
    parser.addOptions({dropOption, seedOption, duplicateOption, corruptOption, piecesOption, junkOption,
                       delayOption, twiceOption, otherPortOption, stopOption, ignoreOption});
    // Must follow both addOptions calls. For --help, an unknown option or a missing value,
    // process() prints its text and ends the program itself, so the code below sees well-formed
    // options.
    parser.process(app);

    SimDeviceOptions options;
    QList<QHostAddress> addresses;
    QString why;
    // The isSet flags travel beside the texts because value() cannot tell a typed "--devices 1"
    // from the default "1", and the list form of --bind treats the two differently.
    if (!deviceAddresses(parser.value(bindOption), parser.isSet(bindOption), parser.value(devicesOption),
                         parser.isSet(devicesOption), &addresses, &why))
        return failWith(why);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range is tested on the wide number, since the cast to quint16 would turn 70000 into
    // 4464. Port 0 is refused because binding to it asks the system to pick a port.
    if (!portOk || port == 0 || port > 65535)
        return failWith(QStringLiteral("not a port: %1").arg(parser.value(portOption)));
    options.port = quint16(port);
    options.name = parser.value(nameOption);
    if (!parseFirmware(parser.value(firmwareOption), options.firmware))
        return failWith(QStringLiteral("firmware must be two byte values A.B: %1").arg(parser.value(firmwareOption)));
    options.splitReports = parser.isSet(splitOption);
    options.mute = parser.isSet(muteOption);

    // A reference into options, not a copy: what is stored through it below reaches the fleet
    // along with the other options.
    SimFaults &faults = options.faults;
    bool seedOk = false;
    // The whole unsigned 32-bit range is accepted as a seed, 0 included; negative numbers and
    // other text clear seedOk.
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
    // 0 is a valid count and differs from leaving the option out, which keeps the field's initial
    // value from SimFaults.
    if (parser.isSet(stopOption) && !parseCount(parser.value(stopOption), 0, 1000000, &faults.stopAfterReports))
        return failWith(QStringLiteral("--stop-after takes a count: %1").arg(parser.value(stopOption)));
    faults.duplicateAnswers = parser.isSet(duplicateOption);
    faults.corruptAnswers = parser.isSet(corruptOption);
    faults.discoveryTwice = parser.isSet(twiceOption);
    faults.otherSourcePort = parser.isSet(otherPortOption);
    faults.ignoreCommands = parser.isSet(ignoreOption);

    // Built once every option has been checked and stored, as the devices take their settings from
    // here.
    SimFleet fleet(options, addresses);
    QTextStream out(stdout);
    // Connected before start(), so that lines logged while the sockets open are printed too.
    // --quiet skips these connections but not the start lines further down, which scripts can
    // still wait for.
    if (!parser.isSet(quietOption)) {
        // Several devices share the output: each line says whose it is.
        for (SimDevice *device : fleet.devices()) {
            const QString prefix = fleet.size() > 1 ? device->options().name + QStringLiteral(": ") : QString();
            // The lambda holds its own copy of prefix, which goes out of scope with each turn of
            // the loop, but refers to the one shared stream. Flushing after each line lets a
            // reader on a pipe see it at once instead of when the buffer fills.
            QObject::connect(device, &SimDevice::logLine, [&out, prefix](const QString &line) {
                out << prefix << line << '\n';
                out.flush();
            });
        }
    }

    QString error;
    if (!fleet.start(&error))
        return failWith(error);

    // Serves only to turn the two firmware bytes into display text through firmwareText(); this
    // report is not sent.
    StatusReport version;
    version.firmware[0] = options.firmware[0];
    version.firmware[1] = options.firmware[1];
    // Runs after start() so that address and port are read from devices that are already
    // listening.
    for (const SimDevice *device : fleet.devices())
        out << SimLog::started(device->options().name, device->localAddress(), device->localPort(),
                               version.firmwareText(), options.splitReports, options.mute)
            << '\n';
    // The stream buffers and '\n' does not flush it, while exec() below blocks; without this, a
    // script waiting for the start lines could wait in vain.
    out.flush();

    return app.exec();
}
