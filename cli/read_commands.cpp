// The commands that only read devices: nothing but discovery requests and
// read-alls leaves this program.

#include "commands.h"

#include "device_settings.h"
#include "device_state.h"
#include "settings_file.h"
#include "value_codes.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <csignal>

using namespace DeviceSettings;

namespace {

// The UMD texts of a report that are the low bytes of texts the device
// cannot report whole.
QStringList textsReportedInPart(const StatusReport &report)
{
    // Judged from the report alone, with no file to compare: the result names texts that stand for
    // something the device cannot give back. show marks them, and backup adds a note for each.
    QStringList keys;
    // An entry with a null column is a global setting, like the one that globalText() builds;
    // those and the settings that are not texts are passed over.
    for (const CliEntry &e : cliEntries())
        if (e.column && e.domain().isText() && ValueCodes::reportedInPart(DeviceState::reportedValue(e, report).text))
            keys << e.key;
    return keys;
}

// Used for the plain text of show; its JSON lists the same keys under "not_read_back" instead.
const char *const InPartMark = "  (low bytes only: the device cannot report this text back)";

// Every key with its value as settingJson has it, added to `object`. The
// key `name` is the name the device reports.
QJsonObject settingsObject(const StatusReport &report, QJsonObject object = QJsonObject())
{
    // `object` comes by value and goes back filled, so the caller's own copy is unchanged.
    // insert() replaces a key that is already there: what the report says wins over what the
    // caller put in.
    object.insert(QStringLiteral("firmware"), report.firmwareText());
    for (const CliEntry &e : cliEntries())
        object.insert(e.key, settingJson(e, DeviceState::reportedValue(e, report)));
    // The keys whose texts are the device's low bytes, not the texts themselves.
    const QStringList inPart = textsReportedInPart(report);
    // Left out when there is nothing to list, so a reader of the JSON has to take a missing key as
    // an empty list.
    if (!inPart.isEmpty())
        object.insert(QStringLiteral("not_read_back"), QJsonArray::fromStringList(inPart));
    return object;
}

QString globalText(const StatusReport &report, GlobalId id)
{
    // An entry made by hand: key, global setting, no column, input 0. That is enough for the
    // DeviceState functions, and saves a search through cliEntries().
    const CliEntry e{QString::fromLatin1(global(id).cliKey), &global(id), nullptr, 0};
    return DeviceState::shownText(e, DeviceState::reportedValue(e, report));
}

// A CSV field: quoted where needed, and a leading = + - @ made harmless for
// spreadsheets (a device chooses its own name).
QString csvField(QString text)
{
    // The guard goes on before the quoting, so that it ends up inside the quotes: =A,"B" first
    // becomes '=A,"B" and then "'=A,""B""". The test for an empty text comes first because at(0)
    // needs a character.
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.at(0)))
        text.prepend(QLatin1Char('\''));
    // A comma, a quote or a line break would otherwise end the field or the row early. Quotes
    // inside are doubled, which csvFields() undoes.
    if (text.contains(QRegularExpression(QStringLiteral("[\",\r\n]"))))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}

// One setting with two unequal values, each held twice: as text for lines and as JSON for --json.
// runCheck() uses nothing but the key.
struct Difference {
    QString key;
    QString device; // as a person reads it: texts in quotes
    QString file;
    QJsonValue deviceValue; // as JSON carries it: texts as they are
    QJsonValue fileValue;
};

// What differs between the device and the file, which was checked before any
// device was asked; keys it lacks are taken from the device, so never differ.
// `inPart` (may be null) gets the file's texts that the device cannot report
// whole but whose low bytes it reports: not a difference, not read back either.
QVector<Difference> fileDifferences(const StatusReport &report, const QString &path, QStringList *inPart = nullptr)
{
    // The file is loaded anew for each device, because the gaps in it are filled from that
    // device's own record. The callers must have checked the file before: the result of load() is
    // not looked at here.
    SettingsFile::LoadResult loaded;
    // The same form of the record that runBackup() writes, so that both sides of the comparison
    // are alike.
    const SettingsRecord device = shownRecord(report.record);
    SettingsFile::load(path, &device, &loaded);
    QVector<Difference> out;
    // The device's record goes first and the file's second: `now` is then the device's value and
    // `wanted` the file's. Swapped, the two columns of diff would change places.
    for (const DeviceState::Change &d : DeviceState::changesTo(device, loaded.record))
        out << Difference{d.entry->key, DeviceState::shownText(*d.entry, d.now),
                          DeviceState::shownText(*d.entry, d.wanted), settingJson(*d.entry, d.now),
                          settingJson(*d.entry, d.wanted)};
    for (const CliEntry &e : cliEntries()) {
        if (!inPart || !e.column || !e.domain().isText())
            continue;
        const QString file = e.column->get(loaded.record, e.input).text;
        // Both must hold: the file's text cannot be read back whole, and its reported form is what
        // the device gives. The letter U+0141, for example, has the low byte 41 hex, which is "A";
        // a device that reports "A" for it agrees as far as can be told.
        if (!ValueCodes::readsBack(file) && ValueCodes::reportedUmdText(file) == e.column->get(device, e.input).text)
            *inPart << e.key;
    }
    return out;
}

} // namespace

int runScan(Context &c)
{
    QList<FoundDevice> found = DeviceSession::scan(c.targets, c.scanTimeout());
    // As the window lists them: by name, then address, whichever answered first.
    std::stable_sort(found.begin(), found.end(), [](const FoundDevice &a, const FoundDevice &b) {
        return a.name != b.name ? a.name < b.name : a.ip < b.ip;
    });
    if (c.json) {
        QJsonArray list;
        for (const FoundDevice &d : found)
            list << QJsonObject{{QStringLiteral("name"), d.name}, {QStringLiteral("address"), d.address}};
        out() << QJsonDocument(list).toJson(QJsonDocument::Indented);
    } else {
        for (const FoundDevice &d : found)
            out() << d.name << '\t' << d.address << '\n';
    }
    // The list has been printed by now even when it is empty, so with --json a script still gets a
    // valid empty array along with the exit code for no answer.
    return found.isEmpty() ? fail(DeviceSession::NoAnswer, QStringLiteral("no device answered")) : 0;
}

// Needs no device and nothing from the context; the parameter is there because the command table
// holds functions of one type.
int runKeys(Context &)
{
    out() << keysText();
    return 0;
}

int runShow(Context &c)
{
    // readDevices() fills three lists that share an index: target i, its report and its outcome.
    // The other reading commands here use them in the same way. A result other than 0 ends the
    // call before any device is shown, while a single silent device just leaves its report empty.
    Readings read;
    if (const int r = readDevices(c, c.args, &read))
        return r;
    QVector<Target> &targets = read.targets;
    const QVector<std::optional<StatusReport>> &reports = read.reports;
    QVector<Outcome> &outcomes = read.outcomes;
    // Decides two things below: whether lines start with the address, and whether the JSON is one
    // object or an array.
    const bool one = oneDevice(c, targets);
    QJsonArray list;
    QVector<int> codes;
    for (int i = 0; i < targets.size(); ++i) {
        codes << outcomes.at(i).code;
        for (const QString &problem : outcomes.at(i).problems)
            tell(problem);
        const QJsonObject device = deviceJson(targets.at(i), outcomes.at(i).code);
        if (c.json) {
            // A silent device keeps its place in the array, with the device's own fields and no
            // settings.
            list << (reports.at(i) ? settingsObject(*reports.at(i), device) : device);
            continue;
        }
        // In the plain text a silent device has no lines; it shows in the problems told above and
        // in the exit code.
        if (!reports.at(i))
            continue;
        const StatusReport &report = *reports.at(i);
        const QString prefix = one ? QString() : targets.at(i).address() + QLatin1Char('\t');
        out() << prefix << "firmware\t" << report.firmwareText() << '\n';
        const QStringList inPart = textsReportedInPart(report);
        for (const CliEntry &e : cliEntries()) {
            // As the window shows it: a list's item, "(none)" outside the list, a text as it is.
            const Value v = DeviceState::reportedValue(e, report);
            const QString value = e.domain().isText() || e.domain().inRange(v.index) ? e.domain().show(v)
                                                                                      : QStringLiteral("(none)");
            // The value is printed as bytes here, so that it is not read as the text that was once
            // sent.
            if (inPart.contains(e.key))
                out() << prefix << e.key << '\t' << ValueCodes::shownBytes(value) << InPartMark << '\n';
            else
                out() << prefix << e.key << '\t' << value << '\n';
        }
    }
    // One device: its object alone; several: an array of them.
    if (c.json)
        out() << (one ? QJsonDocument(list.first().toObject()) : QJsonDocument(list)).toJson(QJsonDocument::Indented);
    out().flush();
    return worst(codes);
}

int runInventory(Context &c)
{
    // Has to be set before readDevices(), which gets the context: without names there would be
    // nothing to ask for. This also holds with --expect, so the listed devices are then asked
    // besides those that a scan finds.
    if (c.args.isEmpty())
        c.all = true;
    Readings read;
    if (const int r = readDevices(c, c.args, &read))
        return r;
    QVector<Target> &targets = read.targets;
    const QVector<std::optional<StatusReport>> &reports = read.reports;
    QVector<Outcome> &outcomes = read.outcomes;

    // The rows below have to follow this order. The words "address" and "name" matter beyond this
    // file's output: readExpected() looks for them in the header row of a list given to --expect.
    const QStringList header{QStringLiteral("name"), QStringLiteral("address"), QStringLiteral("firmware"),
                             QStringLiteral("output.format"), QStringLiteral("layout"), QStringLiteral("answered")};
    QVector<QStringList> rows;
    QVector<int> codes;
    for (int i = 0; i < targets.size(); ++i) {
        codes << outcomes.at(i).code;
        const std::optional<StatusReport> &r = reports.at(i);
        // A silent device still gets a full row of six cells, three of them empty and the last one
        // "no", so the columns stay aligned.
        rows << QStringList{targets.at(i).name, targets.at(i).address(), r ? r->firmwareText() : QString(),
                            r ? globalText(*r, GlobalId::OutputFormat) : QString(),
                            r ? globalText(*r, GlobalId::Layout) : QString(),
                            r ? QStringLiteral("yes") : QStringLiteral("no")};
    }
    if (c.json) {
        QJsonArray list;
        for (int i = 0; i < targets.size(); ++i) {
            QJsonObject object = deviceJson(targets.at(i), outcomes.at(i).code);
            // What was read, each value as show --json has it.
            if (const std::optional<StatusReport> &r = reports.at(i)) {
                object.insert(QStringLiteral("firmware"), r->firmwareText());
                for (const GlobalId id : {GlobalId::OutputFormat, GlobalId::Layout}) {
                    // The same kind of entry as in globalText(), but the value goes out as JSON
                    // rather than as display text.
                    const CliEntry e{QString::fromLatin1(global(id).cliKey), &global(id), nullptr, 0};
                    object.insert(e.key, settingJson(e, DeviceState::reportedValue(e, *r)));
                }
            }
            // A boolean here, where the table and the CSV have "yes" and "no".
            object.insert(QStringLiteral("answered"), bool(reports.at(i)));
            list << object;
        }
        out() << QJsonDocument(list).toJson(QJsonDocument::Indented);
    } else if (c.isSet("csv")) {
        // Rows end in CR LF, as is usual for CSV. The header's words hold nothing that needs
        // quoting, so they skip csvField().
        out() << header.join(QLatin1Char(',')) << "\r\n";
        for (const QStringList &row : rows) {
            QStringList fields;
            for (const QString &f : row)
                fields << csvField(f);
            out() << fields.join(QLatin1Char(',')) << "\r\n";
        }
    } else {
        // Starts as zeros and grows to the longest cell of each column, the header's included.
        QVector<int> widths(header.size());
        for (const QStringList &row : QVector<QStringList>{header} + rows)
            for (int k = 0; k < row.size(); ++k)
                widths[k] = qMax(widths.at(k), row.at(k).size());
        for (const QStringList &row : QVector<QStringList>{header} + rows) {
            QString line;
            // Two blanks separate the columns: if the longest name has 8 characters, the first
            // column takes 10. The last cell is not padded, so lines have no trailing blanks.
            for (int k = 0; k < row.size(); ++k)
                line += k + 1 < row.size() ? row.at(k).leftJustified(widths.at(k) + 2) : row.at(k);
            out() << line << '\n';
        }
    }
    out().flush();
    return worst(codes);
}

int runBackup(Context &c)
{
    // runCommand() has made sure of at least one argument, so last() is valid. With --all or
    // --expect it may be the only one, and `devices` is then empty.
    const QString destination = c.args.last();
    const QStringList devices = c.args.mid(0, c.args.size() - 1);
    // Several devices need a folder; one device a file, or a folder to put it in.
    const bool intoFolder = c.all || devices.size() > 1 || QFileInfo(destination).isDir();
    // Done before a device is asked, so that a bad path shows at once. mkpath() also makes missing
    // parent folders and succeeds when the folder is there already.
    if (intoFolder && !QDir().mkpath(destination))
        return fail(DeviceSession::Failed, QStringLiteral("%1: cannot create the folder").arg(destination));
    Readings read;
    if (const int r = readDevices(c, devices, &read))
        return r;
    QVector<Target> &targets = read.targets;
    const QVector<std::optional<StatusReport>> &reports = read.reports;
    QVector<Outcome> &outcomes = read.outcomes;
    for (int i = 0; i < targets.size(); ++i) {
        const std::optional<StatusReport> &r = reports.at(i);
        // Nothing to write; the outcome from readDevices() already says why.
        if (!r)
            continue;
        const Target &t = targets.at(i);
        Outcome &o = outcomes[i];
        // The name is made from both name and address, so two devices with the same name do not
        // write to the same file.
        const QString path = intoFolder ? QDir(destination).filePath(SettingsFile::backupFileName(t.name, t.address())) : destination;
        // The file says which device it came from, as the window's Save does.
        const SettingsFile::SourceDevice source{ValueCodes::displayName(r->record.deviceName), t.address(),
                                                r->firmwareText(), QDateTime::currentDateTimeUtc()};
        QString error, note;
        // A file that cannot be written fails this device alone; the loop goes on with the next,
        // and report() gets all the outcomes.
        if (!SettingsFile::write(path, shownRecord(r->record), &error, &source, &note)) {
            o.code = DeviceSession::Failed;
            o.problems << error;
            continue;
        }
        // A note leaves the code as it was: the file has been written.
        if (!note.isEmpty())
            o.problems << QStringLiteral("note: %1").arg(note);
        for (const QString &key : textsReportedInPart(*r))
            o.problems << QStringLiteral("note: %1: the device reports only the low byte of each character; %2 holds "
                                         "those bytes, not the text")
                              .arg(key, path);
        // The name was made here: say where the file went.
        if (intoFolder)
            o.notes << path;
    }
    return report(c, targets, outcomes);
}

int runDiff(Context &c)
{
    const QString path = c.args.last();
    // Stops a bad file before any device is asked. fileDifferences() relies on this check, since
    // it loads the file without looking at the result.
    if (const int r = checkFile(path))
        return r;
    Readings read;
    if (const int r = readDevices(c, c.args.mid(0, c.args.size() - 1), &read))
        return r;
    const QVector<Target> &targets = read.targets;
    const QVector<std::optional<StatusReport>> &reports = read.reports;
    QVector<Outcome> &outcomes = read.outcomes;
    const bool one = oneDevice(c, targets);
    QJsonArray list;
    QVector<int> codes;
    for (int i = 0; i < targets.size(); ++i) {
        const Target &t = targets.at(i);
        Outcome &o = outcomes[i];
        QJsonArray differences;
        if (reports.at(i)) {
            QStringList inPart;
            for (const Difference &d : fileDifferences(*reports.at(i), path, &inPart)) {
                // Plain lines go out at once, while the JSON is collected and printed whole after
                // the loop.
                differences << QJsonObject{{QStringLiteral("key"), d.key}, {QStringLiteral("device"), d.deviceValue},
                                           {QStringLiteral("file"), d.fileValue}};
                if (!c.json)
                    out() << (one ? QString() : t.address() + QLatin1Char('\t')) << d.key << '\t' << d.device << '\t'
                          << d.file << '\n';
            }
            // The code changes only when at least one setting differs; texts that agree in their
            // low bytes get a note and do not count.
            if (!differences.isEmpty())
                o.code = DeviceSession::Differs;
            for (const QString &key : std::as_const(inPart))
                o.problems << QStringLiteral("note: %1: the device reports only the low byte of each character of "
                                             "the file's text, and they agree")
                                  .arg(key);
        }
        QJsonObject object = deviceJson(t, o.code);
        object.insert(QStringLiteral("answered"), bool(reports.at(i)));
        // An empty array means that the device matches the file. For a silent device the key is
        // missing, since nothing was compared.
        if (reports.at(i))
            object.insert(QStringLiteral("differences"), differences);
        list << object;
        codes << o.code;
        for (const QString &problem : o.problems)
            tell(problem);
    }
    // An array even for one device, unlike show.
    if (c.json)
        out() << QJsonDocument(list).toJson(QJsonDocument::Indented);
    out().flush();
    // As diff(1) has it: 1 when something differs.
    const int code = worst(codes);
    // Only the code for differing values is turned into 1; other codes, such as the one for no
    // answer, go out as they are.
    return code == DeviceSession::Differs ? 1 : code;
}

namespace {

// Monitoring plug-ins' exit codes and words.
enum Health { HealthOk = 0, HealthWarning = 1, HealthCritical = 2, HealthUnknown = 3 };

// Prints the line and gives the matching code together, so that a caller just returns the result.
int unknown(const QString &why)
{
    out() << "QX7316 UNKNOWN - " << why << '\n';
    return HealthUnknown;
}

} // namespace

int runCheck(Context &c)
{
    // Nothing but one line on stdout: what monitoring systems show.
    const QString path = c.value("file");
    SettingsFile::LoadResult checked;
    // load() needs a record to fill the gaps in the file, and no device has been read yet, so the
    // factory values serve. Only success and the error text matter here; the comparison further
    // down loads the file again.
    const SettingsRecord anyDevice = defaultsRecord();
    if (!path.isEmpty() && !SettingsFile::load(path, &anyDevice, &checked))
        return unknown(checked.error);
    Readings read;
    // Translates the program's own codes into those of the plug-ins. Each way out prints its line
    // first.
    switch (readDevices(c, c.args, &read)) {
    case DeviceSession::Ok:
        break;
    case DeviceSession::NoAnswer: // --all found nothing
        out() << "QX7316 CRITICAL - no device answered\n";
        return HealthCritical;
    default: // the reason is on stderr
        return unknown(QStringLiteral("bad arguments, or port 7000 not usable (see stderr)"));
    }
    const QVector<Target> &targets = read.targets;
    const QVector<std::optional<StatusReport>> &reports = read.reports;
    QStringList silent, differing;
    for (int i = 0; i < targets.size(); ++i) {
        if (!reports.at(i)) {
            // A silent device is not compared, so it counts once, as silent.
            silent << targets.at(i).label();
            continue;
        }
        if (path.isEmpty())
            continue;
        QStringList keys;
        // Called without `inPart`: texts that agree in their low bytes raise no warning and are
        // not mentioned.
        for (const Difference &d : fileDifferences(*reports.at(i), path))
            keys << d.key;
        if (!keys.isEmpty())
            differing << QStringLiteral("%1 differs in %2").arg(targets.at(i).label(), keys.join(QLatin1String(", ")));
    }
    // Answering, but not on the --expect list: a device someone added or moved.
    QStringList unexpected;
    for (const Target &t : targets)
        if (t.unexpected)
            unexpected << t.label();
    // All unexpected devices make up one entry, so they lead to a warning just as a differing
    // setting does. The count below has to allow for that entry.
    if (!unexpected.isEmpty())
        differing << QStringLiteral("not expected: %1").arg(unexpected.join(QLatin1String(", ")));
    const int answering = targets.size() - silent.size();
    // Performance data as the plug-ins write it: label=value;warn;crit;min;max, with warn and crit
    // left empty. With 5 devices, 1 silent, 2 differing and 1 unexpected, `differing` holds 3
    // entries, one is taken off, and the text is answering=4;;;0;5 differing=2;;;0;5
    // unexpected=1;;;0;5.
    const QString perf = QStringLiteral(" | answering=%1;;;0;%2 differing=%3;;;0;%2 unexpected=%4;;;0;%2")
                             .arg(answering)
                             .arg(targets.size())
                             .arg(differing.size() - (unexpected.isEmpty() ? 0 : 1))
                             .arg(unexpected.size());
    // Tested first, so silence outranks a difference; the line still names what differs.
    if (!silent.isEmpty()) {
        out() << "QX7316 CRITICAL - not answering: " << silent.join(QLatin1String(", "))
              << (differing.isEmpty() ? QString() : QLatin1String("; ") + differing.join(QLatin1String("; "))) << perf
              << '\n';
        return HealthCritical;
    }
    if (!differing.isEmpty()) {
        out() << "QX7316 WARNING - " << differing.join(QLatin1String("; ")) << perf << '\n';
        return HealthWarning;
    }
    out() << "QX7316 OK - " << targets.size() << (targets.size() == 1 ? " device answers" : " devices answer")
          << (path.isEmpty() ? QString() : QStringLiteral(" and match %1").arg(path)) << perf << '\n';
    return HealthOk;
}

namespace {

// Set by the signal handler and read by the loops of runWatch(); nothing sets it back.
std::atomic<bool> interrupted{false};

// Only sets the flag, because printing or allocating memory is not allowed in a signal handler.
// The C linkage is what std::signal() expects.
extern "C" void onInterrupt(int)
{
    interrupted = true;
}

struct Event {
    QString kind; // answering, not answering, answering again, changed
    // Empty when the event is about the device itself; print() then leaves out key and values.
    QString key;
    QString from; // as a person reads it: texts in quotes
    QString to;
    // The defaults let events without a key be built from the first four values alone.
    QJsonValue fromJson = QJsonValue(); // as show --json has it
    QJsonValue toJson = QJsonValue();
};

// What changed between two reports of one device, key by key.
QVector<Event> changesBetween(const StatusReport &was, const StatusReport &now)
{
    QVector<Event> events;
    // The firmware is not one of the entries, so it is compared on its own.
    if (was.firmwareText() != now.firmwareText())
        events << Event{QStringLiteral("changed"), QStringLiteral("firmware"), was.firmwareText(),
                        now.firmwareText(), was.firmwareText(), now.firmwareText()};
    for (const CliEntry &e : cliEntries()) {
        const Value a = DeviceState::reportedValue(e, was);
        const Value b = DeviceState::reportedValue(e, now);
        if (!DeviceState::sameValue(e, a, b))
            events << Event{QStringLiteral("changed"), e.key, DeviceState::shownText(e, a),
                            DeviceState::shownText(e, b), settingJson(e, a), settingJson(e, b)};
    }
    return events;
}

void print(const Context &c, const Target &t, const Event &e)
{
    // The time of printing, in UTC. A change itself happened at some moment since the report
    // before.
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    if (c.json) {
        // Matches the word that runWatch() puts into the event, so the two have to stay the same.
        const bool silent = e.kind == QLatin1String("not answering");
        QJsonObject object = deviceJson(t, silent ? DeviceSession::NoAnswer : DeviceSession::Ok);
        object.insert(QStringLiteral("time"), time);
        object.insert(QStringLiteral("event"), e.kind);
        if (!e.key.isEmpty()) {
            object.insert(QStringLiteral("key"), e.key);
            object.insert(QStringLiteral("from"), e.fromJson);
            object.insert(QStringLiteral("to"), e.toJson);
        }
        // One compact object per line, so that a reader can take the endless output line by line.
        out() << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
    } else {
        // All three values go in with one arg() call: a device text that holds "%3" is printed as
        // it is and not filled in.
        out() << time << '\t' << t.address() << '\t' << t.name << '\t'
              << (e.key.isEmpty() ? e.kind : QStringLiteral("%1: %2 -> %3").arg(e.key, e.from, e.to)) << '\n';
    }
}

} // namespace

int runWatch(Context &c)
{
    // Starts as true because the conversions write it only when their option was given; otherwise
    // the defaults would be refused.
    bool ok = true;
    const double interval = c.isSet("interval") ? c.value("interval").toDouble(&ok) : 5.0;
    if (!ok || interval < 0.2 || interval > 86400)
        return fail(DeviceSession::BadInput, QStringLiteral("invalid interval '%1': 0.2 to 86400 seconds").arg(c.value("interval")));
    // -1 means no end. A typed 0 or a negative number is refused below, so it cannot stand for
    // that.
    const int rounds = c.isSet("count") ? c.value("count").toInt(&ok) : -1;
    if (!ok || (c.isSet("count") && rounds < 1))
        return fail(DeviceSession::BadInput, QStringLiteral("invalid count '%1': 1 or more rounds").arg(c.value("count")));
    // Resolved once for the whole run: a device that turns up later is not added, even with --all.
    QVector<Target> targets;
    if (const int r = resolveTargets(c, c.args, &targets))
        return r;
    tellUnexpected(targets);
    // One fleet serves all rounds. Its members have the order of `targets`, as the loop below
    // matches reports to targets by index.
    DeviceFleet fleet(fleetMembers(targets));
    // Asked before the first round: a port that cannot be used is a local failure and not a device
    // that does not answer.
    const QString portProblem = portFailure(fleet.link(), c.reportTimeout());
    if (!portProblem.isEmpty())
        return fail(DeviceSession::Failed, portProblem);

    // Installed only now, so Ctrl-C while names are still being looked up ends the program at once
    // in the usual way.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    // 2.5 seconds give 2500. The upper limit of 86400 seconds gives 86,400,000, which fits an int.
    const int intervalMs = int(interval * 1000);
    // A round never outlasts its interval, so the rounds keep their pace.
    const int timeout = qMin(c.reportTimeout(), intervalMs);
    // Stays filled through a silence; empty means that the device has not answered yet in this
    // run. Together with `answering`, the state of the round before, it tells a first answer from
    // a return.
    QVector<std::optional<StatusReport>> known(targets.size()); // the last report of each
    QVector<bool> answering(targets.size(), false);
    for (int round = 0; (rounds < 0 || round < rounds) && !interrupted; ++round) {
        QElapsedTimer clock;
        clock.start();
        const QVector<std::optional<StatusReport>> now = readAll(fleet, timeout);
        for (int i = 0; i < targets.size(); ++i) {
            Target &t = targets[i];
            if (!now.at(i)) {
                // Silence is printed in the first round and then only when it begins. A device
                // that answers, is silent twice and answers again gives "answering", "not
                // answering", nothing, "answering again".
                if (round == 0 || answering.at(i))
                    print(c, t, Event{QStringLiteral("not answering"), {}, {}, {}});
                answering[i] = false;
                continue;
            }
            // Filled from the first report when the target came without a name. It then stays for
            // the run, also when the device is renamed.
            if (t.name.isEmpty())
                t.name = ValueCodes::displayName(now.at(i)->record.deviceName);
            if (!known.at(i))
                print(c, t, Event{QStringLiteral("answering"), {}, {}, {}});
            else if (!answering.at(i))
                print(c, t, Event{QStringLiteral("answering again"), {}, {}, {}});
            // Changes made while it was silent show when it answers again.
            if (known.at(i))
                for (const Event &e : changesBetween(*known.at(i), *now.at(i)))
                    print(c, t, e);
            // Must come after the comparison above, which needs the report before this one.
            known[i] = now.at(i);
            answering[i] = true;
        }
        // Sends each round's lines out at once, so that a program reading from a pipe does not
        // wait for a full buffer.
        out().flush();
        // Leaves before the wait: 3 rounds of 5 seconds wait twice, and --count 1 does not wait at
        // all.
        if (rounds >= 0 && round + 1 >= rounds)
            break;
        // Waits out the interval in short steps, so that Ctrl-C ends it soon.
        while (!interrupted && clock.elapsed() < intervalMs)
            DeviceSession::pause(int(qMin<qint64>(100, intervalMs - clock.elapsed())));
    }
    // Also the way out after Ctrl-C. Devices that fell silent show in the events and not in the
    // exit code.
    return 0;
}
