/*
 * Reads single settings out of reports and records and works out which ones differ between two
 * records. changesTo() walks the command-line entries, reads both sides with recordValue() and
 * keeps the pairs that sameValue() tells apart. It compares list indexes, so its first record must
 * already have passed through shownRecord(), while reportedValue() takes a raw report and converts
 * it itself.
 */
#include "device_state.h"

#include "value_codes.h"

namespace DeviceState {

using DeviceSettings::CliEntry;
using DeviceSettings::GlobalId;
using DeviceSettings::Value;

Value reportedValue(const CliEntry &e, const StatusReport &report)
{
    const SettingsRecord shown = DeviceSettings::shownRecord(report.record);
    if (e.column)
        return e.column->get(shown, e.input);
    // The name and the audio source have no record field, so they need their own cases before the
    // default dereferences one.
    switch (e.global->id) {
    case GlobalId::Name:
        return Value{0, ValueCodes::displayName(report.record.deviceName)};
    case GlobalId::AudioSource:
        return Value{e.global->domain.inRange(report.audioSource) ? report.audioSource : -1, QString()};
    default:
        return Value{shown.*(e.global->field), QString()};
    }
}

bool sameValue(const CliEntry &e, const Value &a, const Value &b)
{
    if (!e.domain().isText())
        return a.index == b.index;
    // A text the device cannot report whole agrees with what it reports of it.
    return ValueCodes::umdTextsAgree(a.text, b.text);
}

QString shownText(const CliEntry &e, const Value &v)
{
    const DeviceSettings::Domain &d = e.domain();
    if (d.isText())
        return QLatin1Char('"') + v.text + QLatin1Char('"');
    return d.inRange(v.index) ? d.show(v) : QStringLiteral("(none)");
}

// Must hold before recordValue() is called, which dereferences the field unchecked.
bool inRecord(const CliEntry &e)
{
    return e.column || e.global->field;
}

Value recordValue(const CliEntry &e, const SettingsRecord &record)
{
    return e.column ? e.column->get(record, e.input) : Value{record.*(e.global->field), QString()};
}

QVector<Change> changesTo(const SettingsRecord &shown, const SettingsRecord &wanted)
{
    // Static because each Change keeps a pointer to its entry, which must outlive this call.
    static const QVector<CliEntry> entries = DeviceSettings::cliEntries();
    QVector<Change> out;
    for (const CliEntry &e : entries) {
        if (!inRecord(e))
            continue;
        const Value now = recordValue(e, shown);
        const Value want = recordValue(e, wanted);
        if (!sameValue(e, now, want))
            out << Change{&e, now, want};
    }
    return out;
}

} // namespace DeviceState
