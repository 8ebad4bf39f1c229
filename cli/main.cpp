// qx7316ctl: the quad-split device from a shell or a script. Scans, shows
// and changes settings, backs them up to and restores them from the window's
// settings file, and runs the function page's whole-device actions.
//
// Exit codes: 0 done, 1 a local failure (a file or port), 2 bad input
// (nothing was sent), 3 no answer within the timeout.

#include "device_session.h"
#include "device_settings.h"
#include "settings_file.h"
#include "value_codes.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTextStream>

#include <cstdio>
#include <functional>

using namespace DeviceSettings;

namespace {

constexpr int DefaultScanTimeout = 1500;
constexpr int DefaultReportTimeout = 2000;
constexpr int MaxTimeout = 600000;

QTextStream &out()
{
    static QTextStream stream(stdout);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    stream.setCodec("UTF-8");
#endif
    return stream;
}

int fail(int code, const QString &message)
{
    QTextStream err(stderr);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    err.setCodec("UTF-8");
#endif
    err << "qx7316ctl: " << message << '\n';
    return code;
}

// What each command takes besides its positional arguments.
enum Option { Address = 1, Timeout = 2, Json = 4 };

struct Context {
    QCommandLineParser &parser;
    QStringList args; // positional arguments after the command
    QList<QHostAddress> targets;
    int timeout = -1; // -1: the command's default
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

int readReport(Context &c, DeviceSession &session, StatusReport *report)
{
    if (!session.link().isBound())
        return fail(DeviceSession::Failed, QStringLiteral("cannot listen on UDP port %1").arg(ValueCodes::DevicePort));
    const int ms = timeoutOr(c, DefaultReportTimeout);
    const std::optional<StatusReport> got = session.readReport(ms);
    if (!got)
        return fail(DeviceSession::NoAnswer, QStringLiteral("no answer from %1 within %2 ms").arg(session.address()).arg(ms));
    *report = *got;
    return 0;
}

// A key's value as the window shows it after this report.
Value reportedValue(const CliEntry &e, const StatusReport &report, const SettingsRecord &shown)
{
    if (e.column)
        return e.column->get(shown, e.input);
    switch (e.global->id) {
    case GlobalId::Name:
        return Value{0, ValueCodes::displayName(report.record.deviceName)};
    case GlobalId::AudioSource:
        return Value{e.global->domain.inRange(report.audioSource) ? report.audioSource : -1, QString()};
    default:
        return Value{shown.*(e.global->field), QString()};
    }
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
    const SettingsRecord shown = shownRecord(report.record);
    const bool json = c.parser.isSet(QStringLiteral("json"));
    QJsonObject object{{QStringLiteral("firmware"), report.firmwareText()}};
    if (!json)
        out() << "firmware\t" << report.firmwareText() << '\n';
    for (const CliEntry &e : cliEntries()) {
        const Value v = reportedValue(e, report, shown);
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
            return fail(DeviceSession::BadInput, QStringLiteral("unknown key '%1' (see qx7316ctl keys)").arg(key));
        Value value;
        QString why;
        if (!entry->domain().parse(typed, &value, &why))
            return fail(DeviceSession::BadInput, QStringLiteral("%1: '%2' %3").arg(key, typed, why));
        changes << qMakePair(entry, value);
    }
    DeviceSession session;
    if (const int r = selectDevice(c, session))
        return r;
    for (const auto &change : changes)
        change.first->send(session.link(), change.second);
    return 0;
}

int runKeys(Context &)
{
    for (const CliEntry &e : cliEntries())
        out() << e.key << '\t' << e.domain().describe() << '\n';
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
    QString error;
    if (!SettingsFile::write(c.args.at(1), shownRecord(report.record), &error, &source))
        return fail(DeviceSession::Failed, error);
    return 0;
}

int runRestore(Context &c)
{
    SettingsRecord record;
    QString error;
    if (!SettingsFile::read(c.args.at(1), &record, &error))
        return fail(DeviceSession::BadInput, error);
    DeviceSession session;
    if (const int r = selectDevice(c, session))
        return r;
    const QByteArray bytes = record.encode();
    session.link().send_settings_record(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size());
    return 0;
}

int runPreset(Context &c)
{
    const QString slot = c.args.at(2);
    if (c.args.at(1) != QLatin1String("save") || (slot != QLatin1String("1") && slot != QLatin1String("2")))
        return fail(DeviceSession::BadInput, QStringLiteral("expected 'preset DEVICE save 1' or 'preset DEVICE save 2'"));
    DeviceSession session;
    if (const int r = selectDevice(c, session))
        return r;
    session.link().send_save_to_custom(quint8(slot.toInt()));
    return 0;
}

int runDefaults(Context &c)
{
    DeviceSession session;
    if (const int r = selectDevice(c, session))
        return r;
    const QByteArray bytes = defaultsRecord().encode();
    session.link().send_settings_record(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size());
    return 0;
}

int runNetwork(Context &c)
{
    static const char *const what[] = {"IP address", "subnet mask", "gateway"};
    quint8 block[12] = {};
    for (int i = 0; i < 3; ++i)
        if (!parseIPv4(c.args.at(1 + i), block + 4 * i))
            return fail(DeviceSession::BadInput, QStringLiteral("invalid %1 '%2': four numbers 0-255 expected")
                                                     .arg(QLatin1String(what[i]), c.args.at(1 + i)));
    DeviceSession session;
    if (const int r = selectDevice(c, session))
        return r;
    session.link().send_network_address(block, 12);
    return 0;
}

const CommandInfo Commands[] = {
    {"scan", "scan [--address ADDR]... [--timeout MS] [--json]",
     "Lists the devices that answer a discovery request: NAME<TAB>ADDRESS per line.", Address | Timeout | Json,
     0, 0, runScan},
    {"show", "show DEVICE [--json] [--timeout MS]", "Reads every setting of the device and prints it.",
     Address | Timeout | Json, 1, 1, runShow},
    {"set", "set DEVICE KEY=VALUE...",
     "Changes settings, one command per pair, in the order given (see 'qx7316ctl keys').", Address | Timeout, 2,
     -1, runSet},
    {"keys", "keys", "Lists every key that 'set' and 'show' know, with its allowed values.", 0, 0, 0, runKeys},
    {"backup", "backup DEVICE FILE", "Reads the device's settings and writes them to FILE in the settings file format.",
     Address | Timeout, 2, 2, runBackup},
    {"restore", "restore DEVICE FILE", "Sends the settings of FILE to the device as one whole-settings record.",
     Address | Timeout, 2, 2, runRestore},
    {"preset", "preset DEVICE save 1|2", "Makes the device store its current settings in preset slot 1 or 2.",
     Address | Timeout, 3, 3, runPreset},
    {"defaults", "defaults DEVICE", "Sends the factory settings to the device as one whole-settings record.",
     Address | Timeout, 1, 1, runDefaults},
    {"network", "network DEVICE IP MASK GATEWAY", "Gives the device a new IP address, subnet mask and gateway.",
     Address | Timeout, 4, 4, runNetwork},
};

QString generalHelp()
{
    QString text = QStringLiteral("Usage: qx7316ctl COMMAND [ARGUMENTS] [OPTIONS]\n\n"
                                  "Configures QX7316 quad-split multiviewers over the network (UDP port 7000).\n\n"
                                  "Commands:\n");
    for (const CommandInfo &c : Commands)
        text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(c.usage), QLatin1String(c.summary));
    text += QStringLiteral(
        "\nDEVICE is a dotted IPv4 address, or a name as 'scan' lists it (then a scan finds it first).\n"
        "'qx7316ctl COMMAND --help' describes one command; --version prints the version.\n\n"
        "Exit codes: 0 done, 1 local failure (file or port), 2 bad input (nothing sent),\n"
        "3 no answer within the timeout.\n");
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

    if (!parser.parse(QStringList{QStringLiteral("qx7316ctl")} + arguments))
        return fail(DeviceSession::BadInput, parser.errorText());
    if (parser.isSet(help)) {
        const QString options = parser.helpText();
        out() << "Usage: qx7316ctl " << info.usage << "\n\n"
              << info.summary << "\n\n"
              << options.mid(options.indexOf(QLatin1String("Options:")));
        return 0;
    }

    Context c{parser, parser.positionalArguments(), {}, -1};
    if (c.args.size() < info.minArgs || (info.maxArgs >= 0 && c.args.size() > info.maxArgs))
        return fail(DeviceSession::BadInput, QStringLiteral("usage: qx7316ctl %1").arg(QLatin1String(info.usage)));
    if (info.options & Address) {
        for (const QString &a : parser.values(QStringLiteral("address"))) {
            quint8 numbers[4];
            if (!parseIPv4(a, numbers))
                return fail(DeviceSession::BadInput, QStringLiteral("invalid address '%1'").arg(a));
            c.targets << QHostAddress(a);
        }
    }
    if ((info.options & Timeout) && parser.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        c.timeout = parser.value(QStringLiteral("timeout")).toInt(&ok);
        if (!ok || c.timeout < 0 || c.timeout > MaxTimeout)
            return fail(DeviceSession::BadInput,
                        QStringLiteral("invalid timeout '%1': 0 to %2 ms").arg(parser.value(QStringLiteral("timeout"))).arg(MaxTimeout));
    }
    // A DEVICE that is an address must be a valid one before anything is read or sent.
    if (c.args.size() > 0 && info.minArgs > 0 && looksLikeAddress(c.args.first())) {
        quint8 numbers[4];
        if (!parseIPv4(c.args.first(), numbers))
            return fail(DeviceSession::BadInput, QStringLiteral("invalid address '%1'").arg(c.args.first()));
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
