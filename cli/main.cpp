// qx7316ctl: the quad-split device from a shell or a script. Scans, shows
// and changes settings, backs them up to and restores them from the window's
// settings file, and runs the function page's whole-device actions.
//
// Exit codes: 0 done (a changed device reports the new values), 1 a local
// failure (a file or port), 2 bad input (nothing was sent), 3 no answer
// within the timeout (before a change: nothing was sent), 4 the device
// answers with other values than were sent.

#include "address_rules.h"
#include "device_session.h"
#include "device_settings.h"
#include "device_state.h"
#include "settings_file.h"
#include "value_codes.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QTextStream>

#include <cstdio>
#include <functional>

using namespace DeviceSettings;

namespace {

constexpr int DefaultScanTimeout = 1500;
constexpr int DefaultReportTimeout = 2000;
constexpr int MaxTimeout = 600000;
// How long a device gets to take a change before it is read back.
constexpr int SettleMs = 100;

QTextStream &out()
{
    static QTextStream stream(stdout);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    stream.setCodec("UTF-8");
#endif
    return stream;
}

void tell(const QString &message)
{
    QTextStream err(stderr);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    err.setCodec("UTF-8");
#endif
    err << "qx7316ctl: " << message << '\n';
}

int fail(int code, const QString &message)
{
    tell(message);
    return code;
}

// What each command takes besides its positional arguments.
enum Option { Address = 1, Timeout = 2, Json = 4, Verify = 8 };

struct Context {
    QCommandLineParser &parser;
    QStringList args; // positional arguments after the command
    QList<QHostAddress> targets;
    int timeout = -1; // -1: the command's default
    bool verify = true; // read a changed device back
};

struct CommandInfo {
    const char *name;
    const char *usage;   // after "qx7316ctl "
    const char *summary;
    int options;
    int minArgs;
    int maxArgs;         // -1: any number
    int (*run)(Context &c);
};

int timeoutOr(const Context &c, int fallback) { return c.timeout >= 0 ? c.timeout : fallback; }

// Chooses the device named by the first argument; on failure the exit code.
int selectDevice(Context &c, DeviceSession &session)
{
    QString error;
    const DeviceSession::Result r =
        session.select(c.args.first(), c.targets, timeoutOr(c, DefaultScanTimeout), &error);
    return r == DeviceSession::Ok ? 0 : fail(r, error);
}

// Why reports cannot come in here; empty when they can.
QString portFailure(const Vanto7356_workdata &link)
{
    const quint16 port = ValueCodes::DevicePort;
    switch (link.portState()) {
    case Vanto7356_workdata::PortState::Bound:
        break;
    case Vanto7356_workdata::PortState::HeldByOtherProgram:
        return QStringLiteral("cannot listen on UDP port %1: another program holds it").arg(port);
    case Vanto7356_workdata::PortState::OtherCopyRunning:
        return QStringLiteral("another copy of the tool (or of qx7316ctl) holds UDP port %1 and receives the "
                              "reports: close it first").arg(port);
    case Vanto7356_workdata::PortState::LockUnavailable:
        return QStringLiteral("cannot create the lock file for UDP port %1 in the user's runtime folder "
                              "(XDG_RUNTIME_DIR): check that folder's permissions").arg(port);
    }
    return QString();
}

// Waits for the selected device's report; `silence` says what no report means.
int readReport(Context &c, DeviceSession &session, StatusReport *report, const QString &silence = QString())
{
    const QString portProblem = portFailure(session.link());
    if (!portProblem.isEmpty())
        return fail(DeviceSession::Failed, portProblem);
    const int ms = timeoutOr(c, DefaultReportTimeout);
    const std::optional<StatusReport> got = session.readReport(ms);
    if (!got)
        return fail(DeviceSession::NoAnswer,
                    QStringLiteral("no answer from %1 within %2 ms%3").arg(session.address()).arg(ms).arg(silence));
    *report = *got;
    return 0;
}

// A change goes only to a device that answers at that address.
int requireAnswer(Context &c, DeviceSession &session, StatusReport *report)
{
    return readReport(c, session, report, QStringLiteral(": nothing sent"));
}

// The device applies commands in the order they come, so the answer to a
// read-all sent after them shows their effect.
int readBack(Context &c, DeviceSession &session, StatusReport *report)
{
    DeviceSession::pause(SettleMs);
    return readReport(c, session, report, QStringLiteral(" after the change: whether it took it is not known"));
}

// One line per setting the device did not take; exit code 4 when there is one.
int mismatches(const QVector<SettingsFile::Difference> &found)
{
    for (const SettingsFile::Difference &d : found)
        fail(DeviceSession::Differs,
             QStringLiteral("%1: sent %2, the device reports %3").arg(d.key, d.left, d.right));
    return found.isEmpty() ? 0 : DeviceSession::Differs;
}

// Reads the device back after a whole-settings record and compares every
// setting of the settings file.
int verifyRecord(Context &c, DeviceSession &session, const SettingsRecord &sent)
{
    if (!c.verify)
        return 0;
    StatusReport after;
    if (const int r = readBack(c, session, &after))
        return r;
    return mismatches(SettingsFile::differences(sent, shownRecord(after.record)));
}

void sendRecord(DeviceSession &session, const SettingsRecord &record)
{
    const QByteArray bytes = record.encode();
    session.link().send_settings_record(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size());
}

// A value in a message: a text in quotes, a list item by its name.
QString valueText(const Domain &d, const Value &v)
{
    if (d.isText())
        return QLatin1Char('"') + v.text + QLatin1Char('"');
    const QString text = d.show(v);
    return text.isEmpty() ? QStringLiteral("(none)") : text;
}

int runScan(Context &c)
{
    const QList<FoundDevice> found = DeviceSession::scan(c.targets, timeoutOr(c, DefaultScanTimeout));
    if (c.parser.isSet(QStringLiteral("json"))) {
        QJsonArray list;
        for (const FoundDevice &d : found)
            list << QJsonObject{{QStringLiteral("name"), d.name}, {QStringLiteral("address"), d.address}};
        out() << QJsonDocument(list).toJson(QJsonDocument::Indented);
    } else {
        for (const FoundDevice &d : found)
            out() << d.name << '\t' << d.address << '\n';
    }
    return found.isEmpty() ? fail(DeviceSession::NoAnswer, QStringLiteral("no device answered")) : 0;
}

int runShow(Context &c)
{
    DeviceSession session;
    StatusReport report;
    if (const int r = selectDevice(c, session))
        return r;
    if (const int r = readReport(c, session, &report))
        return r;
    const bool json = c.parser.isSet(QStringLiteral("json"));
    QJsonObject object{{QStringLiteral("firmware"), report.firmwareText()}};
    if (!json)
        out() << "firmware\t" << report.firmwareText() << '\n';
    for (const CliEntry &e : cliEntries()) {
        const Value v = DeviceState::reportedValue(e, report);
        const bool none = !e.domain().isText() && !e.domain().inRange(v.index);
        if (json)
            object.insert(e.key, none ? QJsonValue() : QJsonValue(e.domain().show(v)));
        else
            out() << e.key << '\t' << (none ? QStringLiteral("(none)") : e.domain().show(v)) << '\n';
    }
    if (json)
        out() << QJsonDocument(object).toJson(QJsonDocument::Indented);
    return 0;
}

int runSet(Context &c)
{
    // Every pair is checked before anything goes out.
    QList<QPair<const CliEntry *, Value>> changes;
    for (const QString &pair : c.args.mid(1)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            return fail(DeviceSession::BadInput, QStringLiteral("expected KEY=VALUE, got '%1'").arg(pair));
        const QString key = pair.left(eq);
        const QString typed = pair.mid(eq + 1);
        const CliEntry *entry = findCliEntry(key);
        if (!entry)
            return fail(DeviceSession::BadInput, unknownKeyText(key));
        Value value;
        QString why;
        if (!entry->domain().parse(typed, &value, &why))
            return fail(DeviceSession::BadInput, QStringLiteral("%1: '%2' %3").arg(key, typed, why));
        changes << qMakePair(entry, value);
    }
    DeviceSession session;
    StatusReport before;
    if (const int r = selectDevice(c, session))
        return r;
    if (const int r = requireAnswer(c, session, &before))
        return r;
    for (const auto &change : changes)
        change.first->send(session.link(), change.second);
    if (!c.verify)
        return 0;

    StatusReport after;
    if (const int r = readBack(c, session, &after))
        return r;
    QVector<SettingsFile::Difference> found;
    QStringList checked;
    // A key given twice ends with its last value.
    for (int i = changes.size() - 1; i >= 0; --i) {
        const CliEntry &e = *changes.at(i).first;
        const Value &sent = changes.at(i).second;
        if (checked.contains(e.key))
            continue;
        checked << e.key;
        // The name as the device holds it, not as the window shows a factory name.
        const bool isName = e.global && e.global->id == GlobalId::Name;
        const Value got = isName ? Value{0, after.record.deviceName} : DeviceState::reportedValue(e, after);
        const bool same = e.domain().isText() ? got.text == sent.text : got.index == sent.index;
        if (!same)
            found.prepend({e.key, valueText(e.domain(), sent), valueText(e.domain(), got)});
    }
    return mismatches(found);
}

int runKeys(Context &)
{
    out() << keysText();
    return 0;
}

int runBackup(Context &c)
{
    DeviceSession session;
    StatusReport report;
    if (const int r = selectDevice(c, session))
        return r;
    if (const int r = readReport(c, session, &report))
        return r;
    // The file says which device it came from, as the window's Save does.
    const SettingsFile::SourceDevice source{ValueCodes::displayName(report.record.deviceName), session.address(),
                                            report.firmwareText(), QDateTime::currentDateTimeUtc()};
    QString error, note;
    if (!SettingsFile::write(c.args.at(1), shownRecord(report.record), &error, &source, &note))
        return fail(DeviceSession::Failed, error);
    if (!note.isEmpty())
        tell(QStringLiteral("note: %1").arg(note));
    return 0;
}

int runRestore(Context &c)
{
    const QString path = c.args.at(1);
    // Every value of the file is checked before anything goes out; which
    // device values complete it is known only once the device answers.
    SettingsFile::LoadResult loaded;
    const SettingsRecord anyDevice = defaultsRecord();
    if (!SettingsFile::load(path, &anyDevice, &loaded))
        return fail(DeviceSession::BadInput, loaded.error);
    DeviceSession session;
    StatusReport before;
    if (const int r = selectDevice(c, session))
        return r;
    if (const int r = requireAnswer(c, session, &before))
        return r;
    // Keys the file lacks keep the values the device has now.
    const SettingsRecord device = shownRecord(before.record);
    if (!SettingsFile::load(path, &device, &loaded))
        return fail(DeviceSession::BadInput, loaded.error);
    sendRecord(session, loaded.record);
    const int total = fileEntries().size();
    if (loaded.completedKeys.isEmpty())
        out() << QStringLiteral("%1 of %2 settings from %3\n").arg(loaded.fromFile).arg(total).arg(path);
    else
        out() << QStringLiteral("%1 of %2 settings from %3, %4 kept as the device has them\n")
                     .arg(loaded.fromFile)
                     .arg(total)
                     .arg(path)
                     .arg(loaded.completedKeys.size());
    out().flush();
    return verifyRecord(c, session, loaded.record);
}

int runPreset(Context &c)
{
    const QString slot = c.args.at(2);
    if (c.args.at(1) != QLatin1String("save") || (slot != QLatin1String("1") && slot != QLatin1String("2")))
        return fail(DeviceSession::BadInput, QStringLiteral("expected 'preset DEVICE save 1' or 'preset DEVICE save 2'"));
    DeviceSession session;
    StatusReport report;
    if (const int r = selectDevice(c, session))
        return r;
    if (const int r = requireAnswer(c, session, &report))
        return r;
    session.link().send_save_to_custom(quint8(slot.toInt()));
    // The report does not show the slots: that the device still answers is what can be told.
    return c.verify ? readBack(c, session, &report) : 0;
}

int runDefaults(Context &c)
{
    DeviceSession session;
    StatusReport before;
    if (const int r = selectDevice(c, session))
        return r;
    if (const int r = requireAnswer(c, session, &before))
        return r;
    sendRecord(session, defaultsRecord());
    return verifyRecord(c, session, defaultsRecord());
}

int runNetwork(Context &c)
{
    static const char *const what[] = {"IP address", "subnet mask", "gateway"};
    quint32 numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QHostAddress a = AddressRules::parse(c.args.at(1 + i));
        if (a.isNull())
            return fail(DeviceSession::BadInput, QStringLiteral("invalid %1 '%2': four decimal numbers 0-255 expected")
                                                     .arg(QLatin1String(what[i]), c.args.at(1 + i)));
        numbers[i] = a.toIPv4Address();
    }
    const AddressRules::NetworkProblem problem = AddressRules::checkNetwork({numbers[0], numbers[1], numbers[2]}, {});
    if (problem != AddressRules::NetworkProblem::None)
        return fail(DeviceSession::BadInput, QString::fromUtf8(AddressRules::networkProblemText(problem).english));

    DeviceSession session;
    StatusReport report;
    if (const int r = selectDevice(c, session))
        return r;
    if (const int r = requireAnswer(c, session, &report))
        return r;
    const QHostAddress old(session.address());
    const QHostAddress next(numbers[0]);
    const int ms = timeoutOr(c, DefaultReportTimeout);
    if (next != old) {
        // Two devices on one address would both be lost: ask the new one first.
        QString error;
        if (const int r = DeviceSession::checkTarget(next, &error))
            return fail(r, error);
        if (QNetworkInterface::allAddresses().contains(next))
            return fail(DeviceSession::BadInput, QStringLiteral("%1 is an address of this host: nothing sent")
                                                     .arg(next.toString()));
        session.selectAddress(next);
        if (session.readReport(ms))
            return fail(DeviceSession::BadInput, QStringLiteral("another device already answers at %1: nothing sent")
                                                     .arg(next.toString()));
        session.selectAddress(old);
    }

    quint8 block[12] = {};
    for (int i = 0; i < 12; ++i)
        block[i] = quint8(numbers[i / 4] >> (24 - 8 * (i % 4)));
    session.link().send_network_address(block, 12);
    if (!c.verify)
        return 0;

    // Where the device answers now tells whether it took the new address.
    DeviceSession::pause(SettleMs);
    session.selectAddress(next);
    if (session.readReport(ms)) {
        out() << QStringLiteral("the device answers at %1\n").arg(next.toString());
        return 0;
    }
    if (next != old) {
        session.selectAddress(old);
        if (session.readReport(ms))
            return fail(DeviceSession::Differs, QStringLiteral("the device kept its address %1 (no answer at %2)")
                                                    .arg(old.toString(), next.toString()));
    }
    return fail(DeviceSession::NoAnswer, QStringLiteral("no answer from %1 within %2 ms after the change%3")
                                             .arg(next.toString())
                                             .arg(ms)
                                             .arg(next != old ? QStringLiteral(", nor from %1").arg(old.toString())
                                                              : QString()));
}

const CommandInfo Commands[] = {
    {"scan", "scan [--address ADDR]... [--timeout MS] [--json]",
     "Lists the devices that answer a discovery request: NAME<TAB>ADDRESS per line.", Address | Timeout | Json,
     0, 0, runScan},
    {"show", "show DEVICE [--json] [--timeout MS]", "Reads every setting of the device and prints it.",
     Address | Timeout | Json, 1, 1, runShow},
    {"set", "set DEVICE KEY=VALUE... [--no-verify]",
     "Changes settings, one command per pair, in the order given (see 'qx7316ctl keys'), then reads the "
     "device back and compares.",
     Address | Timeout | Verify, 2, -1, runSet},
    {"keys", "keys", "Lists every key that 'set' and 'show' know, with its allowed values.", 0, 0, 0, runKeys},
    {"backup", "backup DEVICE FILE", "Reads the device's settings and writes them to FILE in the settings file format.",
     Address | Timeout, 2, 2, runBackup},
    {"restore", "restore DEVICE FILE [--no-verify]",
     "Sends the settings of FILE to the device as one whole-settings record; settings FILE lacks stay as the "
     "device has them. Then reads the device back and compares.",
     Address | Timeout | Verify, 2, 2, runRestore},
    {"preset", "preset DEVICE save 1|2 [--no-verify]",
     "Makes the device store its current settings in preset slot 1 or 2, then checks that it still answers.",
     Address | Timeout | Verify, 3, 3, runPreset},
    {"defaults", "defaults DEVICE [--no-verify]",
     "Sends the factory settings to the device as one whole-settings record, then reads the device back and "
     "compares.",
     Address | Timeout | Verify, 1, 1, runDefaults},
    {"network", "network DEVICE IP MASK GATEWAY [--no-verify]",
     "Gives the device a new IP address, subnet mask and gateway (0.0.0.0: none), then looks for it at the new "
     "address. Refused when another device already answers at IP.",
     Address | Timeout | Verify, 4, 4, runNetwork},
};

QString generalHelp()
{
    QString text = QStringLiteral("Usage: qx7316ctl COMMAND [ARGUMENTS] [OPTIONS]\n\n"
                                  "Configures QX7316 quad-split multiviewers over the network (UDP port 7000).\n\n"
                                  "Commands:\n");
    for (const CommandInfo &c : Commands)
        text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(c.usage), QLatin1String(c.summary));
    text += QStringLiteral(
        "\nDEVICE is an IPv4 address of four decimal numbers (10.0.0.5), or a name as 'scan' lists it (then a\n"
        "scan finds it first). A command goes to that one device only: 0.x.x.x, multicast, reserved and\n"
        "broadcast addresses and the network or broadcast address of this host's subnets are refused.\n"
        "set, restore, defaults, preset and network send nothing unless the device answers first, and\n"
        "read it back afterwards: --no-verify sends without reading back.\n"
        "'qx7316ctl COMMAND --help' describes one command; --version prints the version.\n\n"
        "Exit codes:\n"
        "  0  done (a changed device reports the new values)\n"
        "  1  local failure (file or port)\n"
        "  2  bad input (nothing sent)\n"
        "  3  no answer within the timeout (before a change: nothing sent)\n"
        "  4  the device answers with other values than were sent (each named on stderr)\n");
    return text;
}

int runCommand(const CommandInfo &info, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    parser.addOption(help);
    if (info.options & Address)
        parser.addOption({QStringLiteral("address"),
                          QStringLiteral("Send discovery requests to ADDR instead of the broadcast address "
                                         "(repeatable). Used to find a DEVICE given by name."),
                          QStringLiteral("ADDR")});
    if (info.options & Timeout)
        parser.addOption({QStringLiteral("timeout"),
                          QStringLiteral("How long to wait for answers, in milliseconds (scan %1, report %2).")
                              .arg(DefaultScanTimeout)
                              .arg(DefaultReportTimeout),
                          QStringLiteral("MS")});
    if (info.options & Json)
        parser.addOption({QStringLiteral("json"), QStringLiteral("Print JSON.")});
    if (info.options & Verify)
        parser.addOption({QStringLiteral("no-verify"),
                          QStringLiteral("Send without reading the device back afterwards (exit code 0 once sent). "
                                         "The device must still answer before anything is sent.")});

    if (!parser.parse(QStringList{QStringLiteral("qx7316ctl")} + arguments))
        return fail(DeviceSession::BadInput, parser.errorText());
    if (parser.isSet(help)) {
        const QString options = parser.helpText();
        out() << "Usage: qx7316ctl " << info.usage << "\n\n"
              << info.summary << "\n\n"
              << options.mid(options.indexOf(QLatin1String("Options:")));
        return 0;
    }

    const bool noVerify = (info.options & Verify) && parser.isSet(QStringLiteral("no-verify"));
    Context c{parser, parser.positionalArguments(), {}, -1, !noVerify};
    if (c.args.size() < info.minArgs || (info.maxArgs >= 0 && c.args.size() > info.maxArgs))
        return fail(DeviceSession::BadInput, QStringLiteral("usage: qx7316ctl %1").arg(QLatin1String(info.usage)));
    if (info.options & Address) {
        // Read once, here: the numbers typed are the numbers asked.
        for (const QString &a : parser.values(QStringLiteral("address"))) {
            QHostAddress address;
            QString error;
            if (const int r = DeviceSession::readAddress(a, &address, &error))
                return fail(r, error);
            c.targets << address;
        }
    }
    if ((info.options & Timeout) && parser.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        c.timeout = parser.value(QStringLiteral("timeout")).toInt(&ok);
        if (!ok || c.timeout < 0 || c.timeout > MaxTimeout)
            return fail(DeviceSession::BadInput,
                        QStringLiteral("invalid timeout '%1': 0 to %2 ms").arg(parser.value(QStringLiteral("timeout"))).arg(MaxTimeout));
    }
    return info.run(c);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qx7316ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
    // The link library's packet dumps are for development, not for scripts.
    QLoggingCategory::setFilterRules(QStringLiteral("qx7316.*.debug=false"));

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return fail(DeviceSession::BadInput, QStringLiteral("no command given (see qx7316ctl --help)"));
    const QString command = args.first();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        out() << generalHelp();
        return 0;
    }
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) {
        out() << "qx7316ctl " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    for (const CommandInfo &info : Commands)
        if (command == QLatin1String(info.name))
            return runCommand(info, args.mid(1));
    return fail(DeviceSession::BadInput, QStringLiteral("unknown command '%1' (see qx7316ctl --help)").arg(command));
}
