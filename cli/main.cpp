// qx7316ctl: the quad-split device from a shell or a script. Scans, shows
// and changes settings, backs them up to and restores them from the window's
// settings file, and runs the function page's whole-device actions.
//
// Exit codes: 0 done (a changed device reports the new values), 1 a local
// failure (a file or port), 2 bad input (nothing was sent), 3 no answer
// within the timeout (before a change: nothing was sent), 4 the device
// answers with other values than were sent; with several devices the worst.

#include "commands.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

// Turns the command line into one call of a command's run function. main() takes the first
// argument as the command's name and looks for it in Commands; the row found tells runCommand()
// which options to register, how many positional arguments to accept and which function to call.
// runCommand() checks what was typed and gathers it in a Context, which the run function gets by
// reference; the function's result becomes the exit code. Input refused on the way returns through
// fail() before the run function starts. generalHelp() prints the same table, so a new command
// that uses the existing options needs a row and its function.
constexpr int MaxTimeout = 600000;

// What each command takes besides its positional arguments.
enum Option {
    // Each option is one bit, so a row can hold its set as an "or" of them and one & tests for a
    // member. scan has Address | Timeout | Json, which is 1 + 2 + 4 = 7. Two options must not
    // share a bit; the next free one is 1 << 11.
    Address = 1 << 0,
    Timeout = 1 << 1,
    Json = 1 << 2,
    Verify = 1 << 3,
    All = 1 << 4,     // --all instead of DEVICEs
    Yes = 1 << 5,     // --yes: --all may change devices
    DryRun = 1 << 6,
    Csv = 1 << 7,
    Watching = 1 << 8, // --interval, --count
    File = 1 << 9,
    Expect = 1 << 10, // --expect FILE: the devices that must answer
};

// One row of Commands. The rows are filled by position, so a field added or moved here has to be
// added or moved in each of them.
struct CommandInfo {
    // Compared with the typed word as it stands, so upper and lower case differ.
    const char *name;
    // Also the text of the error when the number of arguments is wrong.
    const char *usage;   // after "qx7316ctl "
    const char *summary;
    // Bits of Option. An option whose bit is missing here is never registered with the parser, so
    // typing it is an error rather than being ignored.
    int options;
    int minArgs;
    int maxArgs;         // -1: any number
    // Called once the options have been checked; what it returns is what the process exits with.
    int (*run)(Context &c);
};

// minArgs counts one DEVICE; with --all it is one less.
const CommandInfo Commands[] = {
    {"scan", "scan [--address ADDR]... [--timeout MS] [--json]",
     "Lists the devices that answer a discovery request: NAME<TAB>ADDRESS per line.", Address | Timeout | Json,
     0, 0, runScan},
    {"inventory", "inventory [DEVICE... | --all] [--json | --csv]",
     "One row per device: name, address, firmware, output format, layout and whether it answered. Without "
     "DEVICEs: every device a scan finds.",
     Address | Timeout | Json | Csv | All | Expect, 0, -1, runInventory},
    {"show", "show DEVICE... | --all [--json]", "Reads every setting of the devices and prints it.",
     Address | Timeout | Json | All, 1, -1, runShow},
    {"set", "set DEVICE... | --all --yes  KEY=VALUE... [--no-verify] [--json]",
     "Changes settings, one command per pair, in the order given (see 'qx7316ctl keys'), then reads the "
     "devices back and compares.",
     Address | Timeout | Verify | All | Yes | Json, 2, -1, runSet},
    {"keys", "keys", "Lists every key that 'set' and 'show' know, with its allowed values.", 0, 0, 0, runKeys},
    {"backup", "backup DEVICE FILE | backup DEVICE... | --all DIR [--json]",
     "Reads the devices' settings and writes them in the settings file format: to FILE, or one file per device "
     "in DIR named from the device's name and address.",
     Address | Timeout | All | Json | Expect, 2, -1, runBackup},
    {"diff", "diff DEVICE... | --all FILE [--json]",
     "Lists the settings whose values differ between the devices and FILE: KEY<TAB>DEVICE VALUE<TAB>FILE VALUE. "
     "Exit code 0 when none differ, 1 when some do.",
     Address | Timeout | Json | All, 2, -1, runDiff},
    {"apply", "apply FILE DEVICE... | --all --yes [--dry-run] [--no-verify] [--json]",
     "Sends only the settings that differ from FILE: one command each when few differ, one whole-settings record "
     "when many do; then reads the devices back and names what still differs. --dry-run prints what it would "
     "send and sends nothing.",
     Address | Timeout | Verify | All | Yes | DryRun | Json, 2, -1, runApply},
    {"restore", "restore DEVICE... | --all --yes FILE [--no-verify] [--json]",
     "Sends the settings of FILE to the devices as one whole-settings record; settings FILE lacks stay as each "
     "device has them. Then reads the devices back and compares.",
     Address | Timeout | Verify | All | Yes | Json, 2, -1, runRestore},
    {"preset", "preset DEVICE... | --all --yes  save 1|2 [--no-verify] [--json]",
     "Makes the devices store their current settings in preset slot 1 or 2, then checks that they still answer.",
     Address | Timeout | Verify | All | Yes | Json, 3, -1, runPreset},
    {"defaults", "defaults DEVICE... | --all --yes [--no-verify] [--json]",
     "Sends the factory settings to the devices as one whole-settings record, then reads them back and "
     "compares.",
     Address | Timeout | Verify | All | Yes | Json, 1, -1, runDefaults},
    {"network", "network DEVICE IP MASK GATEWAY [--no-verify]",
     "Gives the device a new IP address, subnet mask and gateway (0.0.0.0: none), then looks for it at the new "
     "address. Refused when another device already answers at IP.",
     Address | Timeout | Verify, 4, 4, runNetwork},
    {"watch", "watch DEVICE... | --all [--interval S] [--count N] [--json]",
     "Reads the devices every S seconds (default 5) and prints a line for every change: a setting, 'not "
     "answering', 'answering again'. Runs until Ctrl-C (exit 0) or N rounds.",
     Address | Timeout | Json | All | Watching | Expect, 1, -1, runWatch},
    {"check", "check DEVICE... | --all [--file FILE]",
     "Reads the devices once and prints one line as monitoring plug-ins do. Exit code 0 OK (every device answers "
     "and matches FILE), 1 WARNING (one differs from FILE), 2 CRITICAL (one does not answer), 3 UNKNOWN "
     "(bad arguments or FILE, nothing read).",
     Address | Timeout | All | File | Expect, 1, -1, runCheck},
};

// The list of commands comes from the table, in its order. The text after it is written by hand
// and has to be kept in step with the argument rules and the exit codes.
QString generalHelp()
{
    QString text = QStringLiteral("Usage: qx7316ctl COMMAND [ARGUMENTS] [OPTIONS]\n\n"
                                  "Configures QX7316 quad-split multiviewers over the network (UDP port 7000).\n\n"
                                  "Commands:\n");
    // The arg() with two values fills both places in one pass, so a percent sign in a usage text
    // could not be taken for a place of its own.
    for (const CommandInfo &c : Commands)
        text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(c.usage), QLatin1String(c.summary));
    text += QStringLiteral(
        "\nDEVICE is an IPv4 address of four decimal numbers (10.0.0.5), or a name as 'scan' lists it (then a\n"
        "scan finds it first). A command goes to the devices named only: 0.x.x.x, multicast, reserved and\n"
        "broadcast addresses and the network or broadcast address of this host's subnets are refused, and one\n"
        "bad DEVICE refuses the whole call. --all takes every device a scan finds (with --address and\n"
        "--timeout); commands that change devices need --yes besides, else they list the devices and send\n"
        "nothing. Several devices are asked at once; with several each device's result is one line:\n"
        "ADDRESS<TAB>NAME<TAB>ok|differs|no-answer|failed|refused<TAB>DETAIL (--json: an array of objects).\n"
        "set, apply, restore, defaults, preset and network send nothing to a device unless it answers first,\n"
        "and read it back afterwards: --no-verify sends without reading back.\n"
        "'qx7316ctl COMMAND --help' describes one command; --version prints the version.\n\n"
        "Exit codes (with several devices, the worst of them):\n"
        "  0  done (a changed device reports the new values)\n"
        "  1  local failure (file or port); for diff: some settings differ\n"
        "  2  bad input (nothing sent)\n"
        "  3  no answer within the timeout (before a change: nothing sent)\n"
        "  4  the device answers with other values than were sent (each named)\n"
        "check has the monitoring plug-ins' codes: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.\n");
    return text;
}

// Parses what follows the command's name. The checks run in a fixed order (options, help, number
// of arguments, addresses, expected list, timeout) and the first that fails ends the call, so
// info.run sees only input that passed them all.
int runCommand(const CommandInfo &info, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // A plain option: parse() does not act on it, and the test of isSet(help) below prints the
    // command's own usage.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    parser.addOption(help);
    // Registers an option only when the command's row has its bit. "scan --yes" therefore fails in
    // parse() as an unknown option.
    const auto add = [&parser, &info](int flag, const QCommandLineOption &option) {
        if (info.options & flag)
            parser.addOption(option);
    };
    add(Address, {QStringLiteral("address"),
                  QStringLiteral("Send discovery requests to ADDR instead of the broadcast address (repeatable). "
                                 "Used to find a DEVICE given by name, and by --all."),
                  QStringLiteral("ADDR")});
    add(Timeout, {QStringLiteral("timeout"),
                  QStringLiteral("How long to wait for answers, in milliseconds (scan %1, report %2).")
                      .arg(DefaultScanTimeout)
                      .arg(DefaultReportTimeout),
                  QStringLiteral("MS")});
    add(All, {QStringLiteral("all"), QStringLiteral("Every device that a scan finds, in address order.")});
    add(Yes, {QStringLiteral("yes"), QStringLiteral("With --all: change every device found, without listing them first.")});
    add(DryRun, {QStringLiteral("dry-run"), QStringLiteral("Print what would be sent; send nothing.")});
    add(Json, {QStringLiteral("json"), QStringLiteral("Print JSON.")});
    add(Csv, {QStringLiteral("csv"), QStringLiteral("Print comma-separated values with a header row.")});
    // One bit stands for both --interval and --count; runWatch() checks their ranges itself.
    add(Watching, {QStringLiteral("interval"), QStringLiteral("Seconds between rounds (default 5)."),
                   QStringLiteral("S")});
    add(Watching, {QStringLiteral("count"), QStringLiteral("Stop after N rounds."), QStringLiteral("N")});
    add(File, {QStringLiteral("file"), QStringLiteral("Also compare every device with this settings file."),
               QStringLiteral("FILE")});
    add(Expect, {QStringLiteral("expect"),
                 QStringLiteral("The devices that must answer: a list as inventory --csv writes it (an \"address\" "
                                "column, a \"name\" one), or a folder of backups. Each is asked besides the DEVICEs "
                                "(or --all); one that does not answer counts as such, and a device that answers "
                                "but is not listed is named."),
                 QStringLiteral("FILE")});
    // The option switches something off, so having the Verify bit means that the command reads
    // back unless told not to.
    add(Verify, {QStringLiteral("no-verify"),
                 QStringLiteral("Send without reading the devices back afterwards (exit code 0 once sent). "
                                "Each device must still answer before anything is sent.")});

    // parse() skips the first entry as the program's name, so one is put in front; without it the
    // first real argument would be lost. process() would end the program by itself on an error,
    // with its own exit code instead of BadInput.
    if (!parser.parse(QStringList{QStringLiteral("qx7316ctl")} + arguments))
        return fail(DeviceSession::BadInput, parser.errorText());
    // Answered before the arguments are counted, so that "set --help" works without a DEVICE.
    if (parser.isSet(help)) {
        // Qt's help text opens with a usage line of its own, which does not know the command. Only
        // the part from "Options:" on is used; the search is case sensitive, so "[options]" in
        // that usage line does not match.
        const QString options = parser.helpText();
        out() << "Usage: qx7316ctl " << info.usage << "\n\n"
              << info.summary << "\n\n"
              << options.mid(options.indexOf(QLatin1String("Options:")));
        return 0;
    }

    // The bit is tested before the parser is asked, here and below: Qt prints a warning when asked
    // about an option that was never added.
    const bool noVerify = (info.options & Verify) && parser.isSet(QStringLiteral("no-verify"));
    // Filled by position, so the order of the fields in Context matters here. A command without
    // the Verify bit gets true as the last value, since noVerify is then false.
    Context c{parser, parser.positionalArguments(), {}, -1, !noVerify};
    c.all = (info.options & All) && parser.isSet(QStringLiteral("all"));
    c.yes = (info.options & Yes) && parser.isSet(QStringLiteral("yes"));
    c.json = (info.options & Json) && parser.isSet(QStringLiteral("json"));
    // The expected list names devices as --all finds them: one DEVICE fewer.
    const bool expecting = (info.options & Expect) && parser.isSet(QStringLiteral("expect"));
    // For show 1 becomes 0 with --all; for set 2 becomes 1, the KEY=VALUE pair that is still
    // needed; for backup 2 becomes 1, the folder. qMax keeps the 0 of inventory from turning into
    // -1.
    const int minArgs = (c.all || expecting) ? qMax(0, info.minArgs - 1) : info.minArgs;
    // A maxArgs of -1 skips the upper test; network, with 4 and 4, takes exactly four.
    if (c.args.size() < minArgs || (info.maxArgs >= 0 && c.args.size() > info.maxArgs))
        return fail(DeviceSession::BadInput, QStringLiteral("usage: qx7316ctl %1").arg(QLatin1String(info.usage)));
    if (c.json && (info.options & Csv) && c.isSet("csv"))
        return fail(DeviceSession::BadInput, QStringLiteral("--json or --csv, not both"));
    if (info.options & Address) {
        // Read once, here: the numbers typed are the numbers asked.
        for (const QString &a : parser.values(QStringLiteral("address"))) {
            QHostAddress address;
            QString error;
            // The result is 0 when the address was read, so a true condition means refused. One
            // bad address refuses the whole call.
            if (const int r = DeviceSession::readAddress(a, &address, &error))
                return fail(r, error);
            c.targets << address;
        }
    }
    if (expecting) {
        QString error;
        if (const int r = readExpected(parser.value(QStringLiteral("expect")), &c.expected, &error))
            return fail(r, error);
        // Kept beside the list, so that a command can tell that --expect was given without looking
        // at the list's length.
        c.expecting = true;
    }
    // Without --timeout the context keeps the value it was built with. A typed negative number is
    // refused below, so it cannot be mistaken for "not given".
    if ((info.options & Timeout) && parser.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        c.timeout = parser.value(QStringLiteral("timeout")).toInt(&ok);
        // ok is false for text that is not a whole number, such as "5s". 0 and 600000 (ten
        // minutes) are accepted, 600001 is not.
        if (!ok || c.timeout < 0 || c.timeout > MaxTimeout)
            return fail(DeviceSession::BadInput,
                        QStringLiteral("invalid timeout '%1': 0 to %2 ms").arg(parser.value(QStringLiteral("timeout"))).arg(MaxTimeout));
    }
    return info.run(c);
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to exist before arguments() is called and before a command uses the event loop or the
    // network.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qx7316ctl"));
    // QX_VERSION must be a string literal in quotes, because QStringLiteral takes nothing else.
    QCoreApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
    // The link library's packet dumps are for development, not for scripts.
    QLoggingCategory::setFilterRules(QStringLiteral("qx7316.*.debug=false"));

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return fail(DeviceSession::BadInput, QStringLiteral("no command given (see qx7316ctl --help)"));
    // The command has to come first: in "--json show" the word looked up is "--json", which no row
    // has.
    const QString command = args.first();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        out() << generalHelp();
        return 0;
    }
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) {
        out() << "qx7316ctl " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    // Exact match, first row wins. mid(1) drops the command's name, so runCommand() counts only
    // what follows it.
    for (const CommandInfo &info : Commands)
        if (command == QLatin1String(info.name))
            return runCommand(info, args.mid(1));
    return fail(DeviceSession::BadInput, QStringLiteral("unknown command '%1' (see qx7316ctl --help)").arg(command));
}
