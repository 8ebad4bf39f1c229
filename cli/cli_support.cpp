/*
 * Turns the DEVICE arguments of a call into checked targets, reads their status reports together
 * and prints one result for each. resolveTargets settles the list first. The fleet, the reports
 * and the outcomes are then matched to it by index alone, so the list must not be reordered or
 * shortened afterwards. A step that can refuse the call returns 0 or a code whose reason has
 * already gone to stderr, and the caller just passes that code on. report ends a call by ranking
 * the outcomes into one exit code.
 */
#include "cli_support.h"

#include "device_settings.h"
#include "device_state.h"
#include "port_sharing.h"
#include "settings_file.h"
#include "value_codes.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

QTextStream &out()
{
    // One stream, built at the first call, serves all the output, so pieces printed from different
    // functions share a buffer and keep their order.
    static QTextStream stream(stdout);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    stream.setCodec("UTF-8");
#endif
    return stream;
}

void tell(const QString &message)
{
    out().flush(); // what was printed before comes first
    // This stream lives for one message: its destructor flushes it at the closing brace, so the
    // text is out before the caller goes on.
    QTextStream err(stderr);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    err.setCodec("UTF-8");
#endif
    err << "qx7316ctl: " << message << '\n';
}

// Hands the code back unchanged, so a caller can tell the reason and leave in one return
// statement.
int fail(int code, const QString &message)
{
    tell(message);
    return code;
}

QJsonValue settingJson(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &value)
{
    const DeviceSettings::Domain &d = entry.domain();
    // A text is taken from value.text, so it leaves before the index is looked at.
    if (d.isText())
        return value.text;
    if (!d.inRange(value.index))
        return QJsonValue();
    // Index 1 is true and any other index inside the range is false.
    if (d.onOff)
        return value.index == 1;
    const QString item = d.show(value);
    // toInt accepts the item only when the whole of it is a decimal number: "48" becomes the
    // number 48, while "48 kHz" stays a string.
    bool number = false;
    const int n = item.toInt(&number);
    return number ? QJsonValue(n) : QJsonValue(item);
}

Mismatch Mismatch::of(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &sent,
                      const DeviceSettings::Value &reported)
{
    // The text and the JSON form are both made here, because the entry needed to build them is not
    // kept.
    return Mismatch{entry.key, DeviceState::shownText(entry, sent), DeviceState::shownText(entry, reported),
                    settingJson(entry, sent), settingJson(entry, reported)};
}

QString Mismatch::text() const
{
    // The three texts go in with a single arg call: chained calls would replace a "%2" that
    // happens to stand inside a device's own text.
    return QStringLiteral("%1: sent %2, the device reports %3").arg(key, sentText, reportedText);
}

QJsonObject Mismatch::json() const
{
    return QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("sent"), sent}, {QStringLiteral("reported"), reported}};
}

QString Target::label() const
{
    // A device typed by the very name it has gets its address alone. One typed by address, or
    // found by --all, gets the name in brackets as soon as a name is known.
    return name.isEmpty() || name == given ? address() : QStringLiteral("%1 (%2)").arg(address(), name);
}

QString Target::notFound(int scanTimeoutMs) const
{
    return QStringLiteral("no device named '%1' answered within %2 ms").arg(given).arg(scanTimeoutMs);
}

namespace {

// The expected devices the call does not name yet go to its end; a device
// named or found that the list lacks is marked.
void addExpected(const Context &c, QVector<Target> *targets)
{
    if (!c.expecting)
        return;
    // The marks are set before the missing devices are appended below. A target without an address
    // is not marked, since nothing answered for it.
    for (Target &t : *targets)
        t.unexpected = t.ip && std::none_of(c.expected.cbegin(), c.expected.cend(),
                                            [&t](const ExpectedDevice &e) { return e.ip == t.ip; });
    // The test looks at the growing list, so an address that stood twice among the expected
    // devices would still be appended once.
    for (const ExpectedDevice &e : c.expected) {
        const bool named = std::any_of(targets->cbegin(), targets->cend(),
                                       [&e](const Target &t) { return t.ip == e.ip; });
        if (!named)
            targets->append(Target{QHostAddress(e.ip).toString(), e.ip,
                                   {ValueCodes::DeviceId4, ValueCodes::DeviceId5}, e.name});
    }
}

} // namespace

int resolveTargets(Context &c, const QStringList &devices, QVector<Target> *targets)
{
    targets->clear();
    QString error;
    if (c.all) {
        if (!devices.isEmpty())
            return fail(DeviceSession::BadInput, QStringLiteral("give DEVICEs or --all, not both"));
        QList<FoundDevice> found = DeviceSession::scan(c.targets, c.scanTimeout());
        std::sort(found.begin(), found.end(),
                  [](const FoundDevice &a, const FoundDevice &b) { return a.ip < b.ip; });
        for (const FoundDevice &d : found) {
            const bool seen = std::any_of(targets->cbegin(), targets->cend(),
                                          [&d](const Target &t) { return t.ip == d.ip; });
            if (seen)
                continue;
            // An answer from a group address is never taken for one device.
            if (DeviceSession::checkTarget(QHostAddress(d.ip), &error) != DeviceSession::Ok) {
                // One unusable answer costs just that entry. A typed address that breaks the same
                // rules ends the whole call further down.
                tell(QStringLiteral("left out: %1").arg(error));
                continue;
            }
            targets->append(Target{d.address, d.ip, {d.id[0], d.id[1]}, d.name});
        }
        // Expected devices join before the test for an empty list: when the scan hears nothing
        // they still become targets and can be reported as silent one by one.
        addExpected(c, targets);
        if (targets->isEmpty())
            return fail(DeviceSession::NoAnswer,
                        QStringLiteral("no device answered within %1 ms").arg(c.scanTimeout()));
        return 0;
    }
    // With --expect the call needs no DEVICE, because the expected list supplies the targets.
    if (devices.isEmpty() && !c.expecting)
        return fail(DeviceSession::BadInput, QStringLiteral("no DEVICE given (or --all)"));

    QStringList names;
    for (const QString &d : devices) {
        // An address of 0 marks an entry as a name still to be looked up; the pass after the scan
        // relies on it.
        Target t{d, 0, {0, 0}, QString()};
        if (looksLikeAddress(d)) {
            QHostAddress address;
            if (const int r = DeviceSession::readAddress(d, &address, &error))
                return fail(r, error);
            if (const int r = DeviceSession::checkTarget(address, &error))
                return fail(r, error);
            t.ip = address.toIPv4Address();
            // Every device answers to these identification bytes.
            t.id[0] = ValueCodes::DeviceId4;
            t.id[1] = ValueCodes::DeviceId5;
        } else {
            // The collected names just decide whether a scan is needed. The lookup itself goes by
            // the targets that still have no address.
            names << d;
        }
        targets->append(t);
    }
    if (!names.isEmpty()) {
        // One scan finds every name.
        const QList<FoundDevice> found = DeviceSession::scan(c.targets, c.scanTimeout());
        for (Target &t : *targets) {
            if (t.ip)
                continue;
            // Collects the different addresses that answer to this name, shown or raw. A device
            // heard twice counts once, or it would look like two devices with one name.
            QList<FoundDevice> matches;
            for (const FoundDevice &d : found) {
                const bool sameAddress = std::any_of(matches.cbegin(), matches.cend(),
                                                     [&d](const FoundDevice &m) { return m.ip == d.ip; });
                if ((d.name == t.given || d.rawName == t.given) && !sameAddress)
                    matches << d;
            }
            if (matches.size() > 1) {
                QStringList addresses;
                for (const FoundDevice &m : matches)
                    addresses << m.address;
                return fail(DeviceSession::BadInput,
                            QStringLiteral("the name '%1' is ambiguous (%2): give the address instead")
                                .arg(t.given, addresses.join(QLatin1String(", "))));
            }
            // The address stays 0 and the call goes on: readTargets later gives this target its
            // own NoAnswer.
            if (matches.isEmpty())
                continue;
            // The address that answered is held to the same rules as a typed one.
            if (const int r = DeviceSession::checkTarget(QHostAddress(matches.first().ip), &error))
                return fail(r, error);
            // The identification bytes come from the device's own answer here, not from the
            // general pair used for a typed address.
            t.ip = matches.first().ip;
            t.id[0] = matches.first().id[0];
            t.id[1] = matches.first().id[1];
            t.name = matches.first().name;
        }
    }
    // A device named twice is one device: it gets each command once.
    QVector<Target> unique;
    for (const Target &t : *targets) {
        const bool seen = t.ip && std::any_of(unique.cbegin(), unique.cend(),
                                              [&t](const Target &u) { return u.ip == t.ip; });
        if (!seen)
            unique << t;
    }
    *targets = unique;
    // Comes last because it compares addresses: before the lookup, a device given by name would be
    // missed and appended a second time.
    addExpected(c, targets);
    return 0;
}

int requireYes(const Context &c, const QVector<Target> &targets, const char *what)
{
    if (!c.all || c.yes)
        return 0;
    // The list goes to stdout. The refusal that follows flushes it first, so "listed above" holds
    // true on a terminal.
    for (const Target &t : targets)
        out() << t.address() << '\t' << t.name << '\n';
    return fail(DeviceSession::BadInput,
                QStringLiteral("--all would %1 the %2 devices listed above: add --yes to go ahead (nothing sent)")
                    .arg(QLatin1String(what))
                    .arg(targets.size()));
}

// Depends on how the call was made, not just on the count: --all that finds a single device still
// prints the form for several, so a script sees one layout.
bool oneDevice(const Context &c, const QVector<Target> &targets)
{
    return !c.all && targets.size() == 1;
}

// The codes are not numbered by severity, so each is ranked by its place in the table. For 4, 3
// and 0 the ranks are 2, 3 and 0, and the result is 3 (NoAnswer). An empty list gives Ok, and a
// code outside the table is passed over.
int worst(const QVector<int> &codes)
{
    static const int order[] = {DeviceSession::Ok, DeviceSession::WouldChange, DeviceSession::Differs,
                                DeviceSession::NoAnswer, DeviceSession::Failed, DeviceSession::BadInput};
    int rank = 0;
    for (const int code : codes)
        for (int i = 0; i < int(std::size(order)); ++i)
            if (order[i] == code)
                rank = qMax(rank, i);
    return order[rank];
}

namespace {

const char *statusWord(int code)
{
    switch (code) {
    case DeviceSession::Ok:
        return "ok";
    case DeviceSession::Failed:
        return "failed";
    case DeviceSession::BadInput:
        return "refused";
    case DeviceSession::NoAnswer:
        return "no-answer";
    case DeviceSession::Differs:
        return "differs";
    case DeviceSession::WouldChange:
        return "would-change";
    }
    // A code outside the enum is worded as a failure, not as a success.
    return "failed";
}

} // namespace

QJsonObject deviceJson(const Target &t, int code)
{
    const QString name = t.ip ? t.name : t.given;
    QJsonObject object{{QStringLiteral("address"), t.ip ? QJsonValue(t.address()) : QJsonValue()},
                       {QStringLiteral("name"), name.isEmpty() ? QJsonValue() : QJsonValue(name)},
                       {QStringLiteral("result"), QLatin1String(statusWord(code))}};
    // The key appears just for an unexpected device, with the value false; its absence says
    // nothing was marked.
    if (t.unexpected)
        object.insert(QStringLiteral("expected"), false);
    return object;
}

int exitCode(int result)
{
    return result == DeviceSession::WouldChange ? 1 : result;
}

// Needs one outcome for each target, in the same order.
int report(const Context &c, const QVector<Target> &targets, const QVector<Outcome> &outcomes)
{
    QVector<int> codes;
    QJsonArray list;
    for (int i = 0; i < targets.size(); ++i) {
        const Outcome &o = outcomes.at(i);
        // The raw code is kept for the ranking. Mapped first, WouldChange would become 1 and rank
        // as Failed: 5 with 3 would then leave as 1 instead of 3.
        codes << o.code;
        if (c.json) {
            QJsonObject object = deviceJson(targets.at(i), o.code);
            object.insert(QStringLiteral("exit"), exitCode(o.code));
            object.insert(QStringLiteral("notes"), QJsonArray::fromStringList(o.notes));
            object.insert(QStringLiteral("problems"), QJsonArray::fromStringList(o.problems));
            // An empty "differences" array means the device was read back and matched; a missing
            // key means it was not compared.
            if (o.readBack) {
                QJsonArray differences;
                for (const Mismatch &m : o.mismatches)
                    differences << m.json();
                object.insert(QStringLiteral("differences"), differences);
            }
            list << object;
            continue;
        }
        if (oneDevice(c, targets)) {
            for (const QString &note : o.notes)
                out() << note << '\n';
            for (const QString &problem : o.problems)
                tell(problem);
            continue;
        }
        const QStringList detail = o.notes + o.problems;
        out() << targets.at(i).address() << '\t' << targets.at(i).name << '\t' << statusWord(o.code) << '\t'
              << detail.join(QLatin1String("; ")) << '\n';
    }
    if (c.json)
        out() << QJsonDocument(list).toJson(QJsonDocument::Indented);
    out().flush();
    return exitCode(worst(codes));
}

QString portFailure(Vanto7356_workdata &link, int waitMs)
{
    // Another copy that holds the port without sharing it may end soon.
    QElapsedTimer waited;
    waited.start();
    // The port is tried once even when waitMs is 0. Between tries the event loop runs for up to 50
    // ms, or until the port's state changes.
    while (link.portState() == Vanto7356_workdata::PortState::OtherCopyRunning && !link.retakePort()
           && waited.elapsed() < waitMs)
        waitFor(&link, &Vanto7356_workdata::portStateChanged, 50);
    const quint16 port = ValueCodes::DevicePort;
    // The state is read afresh, since the wait may have ended with the port taken, with another
    // state or with the time used up.
    switch (link.portState()) {
    case Vanto7356_workdata::PortState::Bound:
    case Vanto7356_workdata::PortState::Relayed:
        break;
    case Vanto7356_workdata::PortState::HeldByOtherProgram:
        return QStringLiteral("cannot listen on UDP port %1: another program holds it").arg(port);
    case Vanto7356_workdata::PortState::OtherCopyRunning:
        return QStringLiteral("another copy of the tool (or of qx7316ctl) holds UDP port %1 and receives the "
                              "reports: close it first").arg(port);
    case Vanto7356_workdata::PortState::LockUnavailable:
        return QStringLiteral("cannot create the lock file for UDP port %1 in %2: check that folder's permissions")
            .arg(port)
            .arg(QString::fromUtf8(portLockPlace()));
    }
    return QString();
}

QVector<DeviceFleet::Member> fleetMembers(const QVector<Target> &targets)
{
    QVector<DeviceFleet::Member> members;
    // Targets without an address go in too, as members with address 0: dropping them would shift
    // the reports against the targets.
    for (const Target &t : targets)
        members << DeviceFleet::Member{t.ip, {t.id[0], t.id[1]}};
    return members;
}

int readTargets(const Context &c, DeviceFleet &fleet, QVector<Target> &targets,
                QVector<std::optional<StatusReport>> *reports, QVector<Outcome> *outcomes, const QString &silence)
{
    // Checked before anything is asked: with no way for reports to come in, each device would
    // wrongly look silent.
    const QString portProblem = portFailure(fleet.link(), c.reportTimeout());
    if (!portProblem.isEmpty())
        return fail(DeviceSession::Failed, portProblem);
    *reports = readAll(fleet, c.reportTimeout());
    // New entries start with code 0, so a target that answers needs no further change to count as
    // Ok.
    outcomes->resize(targets.size());
    for (int i = 0; i < targets.size(); ++i) {
        Target &t = targets[i];
        Outcome &o = (*outcomes)[i];
        const std::optional<StatusReport> &r = reports->at(i);
        if (r) {
            // A name from the scan or the expected list is kept; the reported one just fills a
            // gap.
            if (t.name.isEmpty())
                t.name = ValueCodes::displayName(r->record.deviceName);
            continue;
        }
        o.code = DeviceSession::NoAnswer;
        o.problems << (t.ip ? QStringLiteral("no answer from %1 within %2 ms%3").arg(t.address()).arg(c.reportTimeout()).arg(silence)
                            : t.notFound(c.scanTimeout()) + silence);
    }
    return 0;
}

// Goes to stderr, which leaves tables and JSON on stdout undisturbed.
void tellUnexpected(const QVector<Target> &targets)
{
    for (const Target &t : targets)
        if (t.unexpected)
            tell(QStringLiteral("%1 answers but is not on the expected list").arg(t.label()));
}

int readDevices(Context &c, const QStringList &devices, Readings *r)
{
    if (const int code = resolveTargets(c, devices, &r->targets))
        return code;
    tellUnexpected(r->targets);
    // Built after the targets are final, because it takes over their addresses and order at this
    // moment.
    DeviceFleet fleet(fleetMembers(r->targets));
    return readTargets(c, fleet, r->targets, &r->reports, &r->outcomes);
}

int checkFile(const QString &path)
{
    SettingsFile::LoadResult loaded;
    // The default settings take the place of a device's record, so the file can be loaded with no
    // device at hand. What was loaded is dropped; just the verdict counts.
    const SettingsRecord anyDevice = DeviceSettings::defaultsRecord();
    if (!SettingsFile::load(path, &anyDevice, &loaded))
        return fail(DeviceSession::BadInput, loaded.error);
    return 0;
}
