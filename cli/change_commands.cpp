// The commands that change devices. Each device must answer before anything
// goes to it; afterwards every device is read back and compared, so exit
// code 0 means the devices report what was sent.

#include "commands.h"

#include "address_rules.h"
#include "device_settings.h"
#include "device_state.h"
#include "settings_file.h"
#include "value_codes.h"

#include <functional>

using namespace DeviceSettings;

namespace {

// More differing settings than this go as one whole-settings record, fewer
// as one command each: a record rewrites every setting at once.
constexpr int MaxSingleCommands = 8;

// What a device must report after the change: each setting it reports otherwise.
using Verify = std::function<QVector<Mismatch>(const StatusReport &after)>;
// Sends to member i after its report `before`; nullopt when nothing was
// sent to it (the outcome says why, or that nothing was needed).
using Sender = std::function<std::optional<Verify>(DeviceFleet &fleet, int i, const StatusReport &before, Outcome &o)>;

// Reads every target, sends to each that answers, reads those back and
// compares. The exit code is the worst of the devices'.
int changeTargets(Context &c, QVector<Target> &targets, const Sender &send)
{
    // Everything below shares one index: entry i of targets, fleet, before, outcomes and checks is
    // the same device. Reordering or filtering one of them alone would send to, or blame, the
    // wrong device.
    DeviceFleet fleet(fleetMembers(targets));
    QVector<std::optional<StatusReport>> before;
    QVector<Outcome> outcomes;
    // A nonzero result ends the command before the sending loop. Otherwise a target may still lack
    // a report, which shows as an empty entry in before.
    if (const int r = readTargets(c, fleet, targets, &before, &outcomes, QStringLiteral(": nothing sent")))
        return r;
    // One slot per target, empty until something is sent to it. An engaged slot is what puts the
    // device on the read-back list, so a sender that sends must return a Verify, even one that
    // finds nothing.
    QVector<std::optional<Verify>> checks(targets.size());
    QVector<int> sent;
    for (int i = 0; i < targets.size(); ++i) {
        // No report means nothing is sent here, and the outcome stays as readTargets left it. The
        // other targets still get their turn.
        if (!before.at(i))
            continue;
        checks[i] = send(fleet, i, *before.at(i), outcomes[i]);
        if (checks.at(i))
            sent << i;
    }
    // Without verification, or when nothing was sent, the outcomes go to the report as they are.
    if (c.verify && !sent.isEmpty()) {
        // One pause covers all devices, since every send has been made by now.
        DeviceSession::pause(SettleMs);
        // Only the devices that were sent to are asked again, but the result is still indexed by
        // target, not by position in sent.
        const QVector<std::optional<StatusReport>> after = readAll(fleet, c.reportTimeout(), sent);
        for (const int i : sent) {
            Outcome &o = outcomes[i];
            if (!after.at(i)) {
                o.code = DeviceSession::NoAnswer;
                o.problems << QStringLiteral("no answer from %1 within %2 ms after the change: whether it took it is "
                                             "not known")
                                  .arg(targets.at(i).address())
                                  .arg(c.reportTimeout());
                continue;
            }
            // Set only once a report has come back, so a silent device is not counted as read
            // back.
            o.readBack = true;
            // Line i passed through send above, which engaged checks[i], so the dereference holds
            // for every index in sent.
            o.mismatches = (*checks.at(i))(*after.at(i));
            if (!o.mismatches.isEmpty())
                o.code = DeviceSession::Differs;
            for (const Mismatch &m : std::as_const(o.mismatches))
                o.problems << m.text();
        }
    }
    return report(c, targets, outcomes);
}

// Every key of the record that the device reports otherwise.
QVector<Mismatch> keptSettings(const SettingsRecord &sent, const StatusReport &after)
{
    QVector<Mismatch> kept;
    // The direction matters: the device's report is the starting point and the sent record the
    // goal. So d.now is what the device reports and d.wanted what was sent, the order in which
    // Mismatch::of gets them.
    for (const DeviceState::Change &d : DeviceState::changesTo(shownRecord(after.record), sent))
        kept << Mismatch::of(*d.entry, d.wanted, d.now);
    return kept;
}

// A record goes out whole and is compared whole.
std::optional<Verify> sendWhole(DeviceFleet &fleet, int i, const SettingsRecord &record)
{
    fleet.sendTo(i, [&record](Vanto7356_workdata &link) { link.send_record(record); });
    // The record is copied into the check, because the check runs after the read-back, when the
    // caller's record (a local or a temporary) no longer exists.
    return Verify([record](const StatusReport &after) { return keptSettings(record, after); });
}

// Splits the arguments into DEVICEs and the `tail` arguments after them.
QStringList devicesBefore(const Context &c, int tail)
{
    // With the arguments "A B save 1" and a tail of 2, this is mid(0, 2): A and B. With no DEVICE
    // given the list is empty, and resolveTargets gets it that way.
    return c.args.mid(0, c.args.size() - tail);
}

QString fileSummary(const SettingsFile::LoadResult &loaded, const QString &path)
{
    // The total counts the settings a file can hold, so a partial file shows as, say, "3 of" that
    // total with the rest named as kept.
    const int total = fileEntries().size();
    if (loaded.completedKeys.isEmpty())
        return QStringLiteral("%1 of %2 settings from %3").arg(loaded.fromFile).arg(total).arg(path);
    return QStringLiteral("%1 of %2 settings from %3, %4 kept as the device has them")
        .arg(loaded.fromFile)
        .arg(total)
        .arg(path)
        .arg(loaded.completedKeys.size());
}

// The file completed with this device's own values; nullopt with the reason in `o`.
std::optional<SettingsFile::LoadResult> loadFor(const QString &path, const StatusReport &before, Outcome &o)
{
    SettingsFile::LoadResult loaded;
    const SettingsRecord device = shownRecord(before.record);
    // The device's record fills in the keys the file lacks, so the result can differ from device
    // to device for the same file. That is why the file is loaded per target and not once. A
    // failure marks this device's outcome only.
    if (SettingsFile::load(path, &device, &loaded))
        return loaded;
    o.code = DeviceSession::BadInput;
    o.problems << loaded.error;
    return std::nullopt;
}

} // namespace

// Takes DEVICE arguments first and KEY=VALUE pairs after them. The first argument with an equals
// sign ends the device list.
int runSet(Context &c)
{
    // Every pair is checked before anything goes out.
    QStringList devices;
    QVector<QPair<const CliEntry *, Value>> changes;
    for (const QString &arg : c.args) {
        // Only the first equals sign splits, so "k=a=b" gives the key k and the value "a=b".
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // After a pair, an argument without an equals sign is an error and not a late DEVICE:
            // it is more likely a value whose quotes were forgotten.
            if (!changes.isEmpty())
                return fail(DeviceSession::BadInput, QStringLiteral("expected KEY=VALUE, got '%1'").arg(arg));
            devices << arg;
            continue;
        }
        const QString key = arg.left(eq);
        const QString typed = arg.mid(eq + 1);
        const CliEntry *entry = findCliEntry(key);
        if (!entry)
            return fail(DeviceSession::BadInput, unknownKeyText(key));
        Value value;
        QString why;
        if (!entry->domain().parse(typed, &value, &why))
            return fail(DeviceSession::BadInput, QStringLiteral("%1: '%2' %3").arg(key, typed, why));
        // Duplicates are kept, in the order typed, and all are sent in that order. The check
        // further down relies on it.
        changes << qMakePair(entry, value);
    }
    if (changes.isEmpty())
        return fail(DeviceSession::BadInput, QStringLiteral("no KEY=VALUE given"));
    QVector<Target> targets;
    if (const int r = resolveTargets(c, devices, &targets))
        return r;
    if (const int r = requireYes(c, targets, "change"))
        return r;
    // Capturing by reference is enough here, as changeTargets calls the sender only before it
    // returns and changes outlives that call.
    return changeTargets(c, targets, [&changes](DeviceFleet &fleet, int i, const StatusReport &, Outcome &) {
        fleet.sendTo(i, [&changes](Vanto7356_workdata &link) {
            for (const auto &change : changes)
                link.send_setting(*change.first, change.second);
        });
        return Verify([changes](const StatusReport &after) {
            QVector<Mismatch> kept;
            QStringList checked;
            // A key given twice ends with its last value.
            for (int k = changes.size() - 1; k >= 0; --k) {
                const CliEntry &e = *changes.at(k).first;
                const Value &sent = changes.at(k).second;
                // Walking backwards, the first pair met for a key is its last one. For "k=1 k=2"
                // the 2 is compared and the 1 skipped, since the device should have ended on 2.
                if (checked.contains(e.key))
                    continue;
                checked << e.key;
                // The name as the device holds it, not as the window shows a factory name.
                const bool isName = e.global && e.global->id == GlobalId::Name;
                const Value got = isName ? Value{0, after.record.deviceName} : DeviceState::reportedValue(e, after);
                // Going backwards and prepending puts the mismatches back in the order the keys
                // were typed.
                if (!DeviceState::sameValue(e, got, sent))
                    kept.prepend(Mismatch::of(e, sent, got));
            }
            return kept;
        });
    });
}

// The file is the last argument here and the first in runApply. The whole record is sent even when
// the device already matches it.
int runRestore(Context &c)
{
    const QString path = c.args.last();
    // The file is checked before any target is resolved, so an unusable one ends the command
    // early.
    if (const int r = checkFile(path))
        return r;
    QVector<Target> targets;
    if (const int r = resolveTargets(c, devicesBefore(c, 1), &targets))
        return r;
    if (const int r = requireYes(c, targets, "restore"))
        return r;
    return changeTargets(c, targets, [&path](DeviceFleet &fleet, int i, const StatusReport &before, Outcome &o)
                                         -> std::optional<Verify> {
        // Keys the file lacks keep the values the device has now.
        const std::optional<SettingsFile::LoadResult> loaded = loadFor(path, before, o);
        if (!loaded)
            return std::nullopt;
        o.notes << fileSummary(*loaded, path);
        return sendWhole(fleet, i, loaded->record);
    });
}

int runApply(Context &c)
{
    const QString path = c.args.first();
    if (const int r = checkFile(path))
        return r;
    QVector<Target> targets;
    if (const int r = resolveTargets(c, c.args.mid(1), &targets))
        return r;
    // A dry run needs no consent. It still reads every device, but its sender returns nullopt on
    // every path, so nothing is sent or read back.
    const bool dryRun = c.isSet("dry-run");
    if (!dryRun)
        if (const int r = requireYes(c, targets, "apply the file to"))
            return r;
    return changeTargets(c, targets, [&path, dryRun](DeviceFleet &fleet, int i, const StatusReport &before,
                                                     Outcome &o) -> std::optional<Verify> {
        const std::optional<SettingsFile::LoadResult> loaded = loadFor(path, before, o);
        if (!loaded)
            return std::nullopt;
        const SettingsRecord wanted = loaded->record;
        // From the device's present settings to the file's. Keys the file lacks were filled from
        // this same report, so they do not show up as changes.
        const QVector<DeviceState::Change> changes = DeviceState::changesTo(shownRecord(before.record), wanted);
        if (changes.isEmpty()) {
            o.notes << QStringLiteral("nothing to send: the device matches %1").arg(path);
            return std::nullopt;
        }
        // Eight differing settings still go one by one; the ninth turns them into a whole record.
        const bool whole = changes.size() > MaxSingleCommands;
        if (dryRun) {
            // The code tells a device that would change from one that already matches, which
            // returned above without setting a code.
            o.code = DeviceSession::WouldChange;
            if (whole)
                o.notes << QStringLiteral("would send one whole-settings record (%1 settings differ)").arg(changes.size());
            for (const DeviceState::Change &d : changes)
                o.notes << QStringLiteral("%1 %2=%3").arg(whole ? QStringLiteral("  with") : QStringLiteral("would set"),
                                                         d.entry->key, DeviceState::shownText(*d.entry, d.wanted));
            return std::nullopt;
        }
        if (whole) {
            o.notes << QStringLiteral("%1 settings differed: sent as one whole-settings record").arg(changes.size());
            return sendWhole(fleet, i, wanted);
        }
        fleet.sendTo(i, [&changes](Vanto7356_workdata &link) {
            for (const DeviceState::Change &d : changes)
                link.send_setting(*d.entry, d.wanted);
        });
        o.notes << QStringLiteral("%1 setting%2 differed: sent one by one").arg(changes.size()).arg(changes.size() == 1 ? "" : "s");
        // The whole record is compared even though only some settings were sent, so a setting that
        // moved as a side effect is reported too.
        return Verify([wanted](const StatusReport &after) { return keptSettings(wanted, after); });
    });
}

// Reads its two fixed words from the end, so it needs at least two arguments; whatever stands
// before them is the device list.
int runPreset(Context &c)
{
    const QString verb = c.args.at(c.args.size() - 2);
    const QString slot = c.args.last();
    if (verb != QLatin1String("save") || (slot != QLatin1String("1") && slot != QLatin1String("2")))
        return fail(DeviceSession::BadInput, QStringLiteral("expected 'preset DEVICE... save 1' or 'preset DEVICE... save 2'"));
    QVector<Target> targets;
    if (const int r = resolveTargets(c, devicesBefore(c, 2), &targets))
        return r;
    if (const int r = requireYes(c, targets, "store a preset on"))
        return r;
    // The slot was checked to be "1" or "2" above, so the conversion cannot fail or overflow.
    const quint8 number = quint8(slot.toInt());
    return changeTargets(c, targets, [number](DeviceFleet &fleet, int i, const StatusReport &, Outcome &) {
        fleet.sendTo(i, [number](Vanto7356_workdata &link) { link.send_save_to_custom(number); });
        // The report does not show the slots: that the device still answers is what can be told.
        return Verify([](const StatusReport &) { return QVector<Mismatch>(); });
    });
}

int runDefaults(Context &c)
{
    QVector<Target> targets;
    if (const int r = resolveTargets(c, c.args, &targets))
        return r;
    if (const int r = requireYes(c, targets, "load the factory settings on"))
        return r;
    return changeTargets(c, targets, [](DeviceFleet &fleet, int i, const StatusReport &, Outcome &) {
        // The device's earlier report plays no part: each target gets the same record and is
        // compared with it.
        return sendWhole(fleet, i, defaultsRecord());
    });
}

// Works on one device with its own session instead of changeTargets, because the device may answer
// at another address afterwards. Expects four arguments: DEVICE, IP address, subnet mask and
// gateway.
int runNetwork(Context &c)
{
    static const char *const what[] = {"IP address", "subnet mask", "gateway"};
    quint32 numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QHostAddress a = AddressRules::parse(c.args.at(1 + i));
        if (a.isNull())
            return fail(DeviceSession::BadInput, QStringLiteral("invalid %1 '%2': four decimal numbers 0-255 expected")
                                                     .arg(QLatin1String(what[i]), c.args.at(1 + i)));
        // Kept as a number with the first decimal in the top byte; the packing into the block
        // below depends on that.
        numbers[i] = a.toIPv4Address();
    }
    const AddressRules::NetworkProblem problem =
        AddressRules::checkNetwork({numbers[0], numbers[1], numbers[2]}, {}, AddressRules::thisHost());
    if (problem != AddressRules::NetworkProblem::None)
        return fail(DeviceSession::BadInput, QString::fromUtf8(AddressRules::networkProblemText(problem).english));

    // The device is found and checked as every other command finds it.
    QVector<Target> targets;
    if (const int r = resolveTargets(c, {c.args.first()}, &targets))
        return r;
    const Target &device = targets.first();
    if (!device.ip)
        return fail(DeviceSession::NoAnswer, device.notFound(c.scanTimeout()));
    DeviceSession session;
    session.select(QHostAddress(device.ip), device.id[0], device.id[1]);
    // Asked before the first read, so that a port problem is reported as such and not as a silent
    // device.
    const QString portProblem = portFailure(session.link(), c.reportTimeout());
    if (!portProblem.isEmpty())
        return fail(DeviceSession::Failed, portProblem);
    const int ms = c.reportTimeout();
    if (!session.readReport(ms))
        return fail(DeviceSession::NoAnswer,
                    QStringLiteral("no answer from %1 within %2 ms: nothing sent").arg(session.address()).arg(ms));
    const QHostAddress old(session.address());
    const QHostAddress next(numbers[0]);
    // When only the mask or gateway changes, the device itself would answer at the "new" address
    // and be taken for another one, so the probe is skipped.
    if (next != old) {
        // Two devices on one address would both be lost: ask the new one first.
        session.selectAddress(next);
        if (session.readReport(ms))
            return fail(DeviceSession::BadInput, QStringLiteral("another device already answers at %1: nothing sent")
                                                     .arg(next.toString()));
        // Back to the old address before sending: the device still listens there, and the block
        // would otherwise go to an address where nobody answered.
        session.selectAddress(old);
    }

    quint8 block[12] = {};
    // Four bytes each for address, mask and gateway, first decimal first. For i = 5, i / 4 = 1
    // picks the mask and the shift is 24 - 8 * 1 = 16, which gives the mask's second decimal.
    for (int i = 0; i < 12; ++i)
        block[i] = quint8(numbers[i / 4] >> (24 - 8 * (i % 4)));
    session.link().send_network_address(block, 12);
    // Without verification, 0 means only that the block was handed to the link.
    if (!c.verify)
        return 0;

    // Where the device answers now tells whether it took the new address.
    DeviceSession::pause(SettleMs);
    session.selectAddress(next);
    if (session.readReport(ms)) {
        out() << QStringLiteral("the device answers at %1\n").arg(next.toString());
        return 0;
    }
    // Silence at the new address has two readings, so the old one is asked as well: an answer
    // there means the change was not taken. With an unchanged address this would only repeat the
    // question.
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
