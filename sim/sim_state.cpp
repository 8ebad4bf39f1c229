/*
 * Applies checked command frames to a SimState and builds the two frames a device answers with.
 * applyCommand finds the Commands row for the frame's code byte, checks payload length and input
 * number, then calls the row's function, which changes the state and returns the log line. Those
 * functions index the bytes they need without a length check, so they must be reached through
 * applyCommand. The next status report or discovery answer is built from the state they leave.
 */
#include "sim_state.h"

#include "device_settings.h"
#include "frame_codec.h"

using namespace ValueCodes;
using DeviceSettings::Value;

namespace {

// Goes through quint8 because plain char may be signed: 0xF0 must read as 240, not -16. The index
// must lie inside the payload.
int byteAt(const QByteArray &payload, int i)
{
    return int(quint8(payload.at(i)));
}

// Most significant byte first: C0 A8 01 0A gives 192.168.1.10. Each byte is widened before the
// shift, since 192 << 24 does not fit an int.
QHostAddress addressFrom(const QByteArray &bytes, int at)
{
    return QHostAddress(quint32(byteAt(bytes, at)) << 24 | quint32(byteAt(bytes, at + 1)) << 16
                        | quint32(byteAt(bytes, at + 2)) << 8 | quint32(byteAt(bytes, at + 3)));
}

CommandOutcome applied(const QString &line)
{
    return CommandOutcome{true, line, false};
}

CommandOutcome refused(const QString &reason)
{
    // Used before anything is stored, so a refused command leaves the state as it was.
    return CommandOutcome{false, reason, false};
}

// The English item text of a list value; empty when the list has no such entry.
QString itemName(const DeviceSettings::Domain &domain, int index)
{
    return domain.isText() ? QString() : domain.show(Value{index, QString()});
}

const DeviceSettings::GlobalSetting &globalFor(quint8 code)
{
    for (const DeviceSettings::GlobalSetting &g : DeviceSettings::globalSettings())
        if (g.command == code && g.field)
            return g;
    // A row that uses applyGlobal needs a global setting with the same code and a non-null field.
    // Without one, control gets here, which is undefined behaviour.
    Q_UNREACHABLE();
}

const DeviceSettings::InputColumn &columnFor(quint8 code)
{
    for (const DeviceSettings::InputColumn &c : DeviceSettings::inputColumns())
        if (c.command == code)
            return c;
    // The same condition holds for rows that use applyColumn: their code must be in
    // inputColumns().
    Q_UNREACHABLE();
}

// A setting of the whole device that the record holds: p1 is its code.
CommandOutcome applyGlobal(const SimCommand &row, SimState &state, const QByteArray &payload)
{
    const DeviceSettings::GlobalSetting &g = globalFor(row.code);
    const int value = byteAt(payload, 0);
    state.current.*(g.field) = value;
    return applied(SimLog::setting(row.what, SimLog::value(row.shows, value, itemName(g.domain, value))));
}

// A setting of one input: p1 the input, p2 the code. The record keeps the
// code as it came, so a meter position reads back as 2 for Right, as a
// real device reports it.
CommandOutcome applyColumn(const SimCommand &row, SimState &state, const QByteArray &payload)
{
    const DeviceSettings::InputColumn &c = columnFor(row.code);
    const int input = byteAt(payload, 0), value = byteAt(payload, 1);
    c.set(state.current, input, Value{value, QString()});
    const int index = c.fromReport ? c.fromReport(quint8(value)) : value;
    return applied(
        SimLog::inputSetting(row.what, input, SimLog::value(row.shows, value, itemName(c.domain, index))));
}

CommandOutcome applyAudioSource(const SimCommand &row, SimState &state, const QByteArray &payload)
{
    // Turned into the report's list index only in statusReportFrame; a saved preset keeps this
    // wire form too.
    state.source = byteAt(payload, 0); // kept as on the wire, the input number
    return applied(SimLog::setting(row.what, SimLog::value(row.shows, state.source, QString())));
}

CommandOutcome applyUmdText(const SimCommand &, SimState &state, const QByteArray &payload)
{
    const int input = byteAt(payload, 0);
    // UTF-16 little-endian, no terminator; a zero unit ends it all the same.
    QString text;
    // Takes whole two-byte units only, so an odd last byte is dropped. The payload 02 41 00 42 00
    // sets "AB" on input 2; the input byte alone sets an empty text.
    for (int at = 1; at + 1 < payload.size() && text.size() < UmdTextMaxChars; at += 2) {
        const ushort unit = ushort(byteAt(payload, at) | (byteAt(payload, at + 1) << 8));
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    DeviceSettings::column(DeviceSettings::InputColumnId::UmdText).set(state.current, input, Value{0, text});
    return applied(SimLog::umdText(input, text));
}

CommandOutcome applyCustomName(const SimCommand &, SimState &state, const QByteArray &payload)
{
    // The name ends at the first zero byte, or with the payload if there is none. A leading zero
    // leaves `custom` empty, and currentName() then falls back to the name the device was started
    // with.
    const int end = payload.indexOf('\0');
    state.custom = QString::fromLatin1(payload.left(end < 0 ? payload.size() : end).left(SimState::ReportNameLength));
    // Must follow the change of `custom`, which reportedName() reads. Presets copy `current`, so
    // its name has to be kept up to date.
    state.current.deviceName = state.reportedName();
    return applied(SimLog::customName(state.custom));
}

CommandOutcome applySaveToPreset(const SimCommand &, SimState &state, const QByteArray &payload)
{
    const int slot = byteAt(payload, 0);
    if (slot < 1 || slot > SimState::PresetCount)
        return refused(SimLog::noPresetSlot(slot));
    // Slots count from 1 on the wire, so slot 2 is presets[1], while 0 and 3 were refused above.
    // The audio source is copied separately because it is kept beside the record, not taken from
    // it.
    state.presets[slot - 1] = SimPresetSlot{true, state.current, state.source};
    return applied(SimLog::savedToPreset(slot));
}

CommandOutcome applyWholeRecord(const SimCommand &, SimState &state, const QByteArray &payload)
{
    SettingsRecord record = SettingsRecord::decode(payload.left(SettingsRecord::Size));
    // The tool always sends the factory name here; the device keeps its own.
    record.deviceName = state.current.deviceName;
    // Replaces every field at once, so the name had to be put into the new record first. `source`
    // and `custom` stay as they were.
    state.current = record;
    return applied(SimLog::wholeRecord());
}

CommandOutcome applyNetwork(const SimCommand &, SimState &state, const QByteArray &payload)
{
    state.netAddress = addressFrom(payload, 0);
    state.netMask = addressFrom(payload, 4);
    state.netGateway = addressFrom(payload, 8);
    CommandOutcome outcome = applied(SimLog::network(state.netAddress, state.netMask, state.netGateway));
    // Only the stored values have changed so far. This flag makes SimDevice::takeCommand compare
    // the addresses and move its sockets if they differ.
    outcome.networkChanged = true;
    return outcome;
}

using SimLog::Shows;

// The number in each row counts payload bytes after the code: 2 for an input and its value, 12 for
// three IPv4 addresses. UMD text needs just the input, since its text may be empty. ReadAll has no
// row because SimDevice::takeFrame handles it before the table is searched.
const QVector<SimCommand> Commands = {
    {CustomName, "custom name", 1, false, Shows::Name, applyCustomName},
    {OutputFormat, "output format", 1, false, Shows::NumberAndName, applyGlobal},
    {BorderColor, "border colour", 1, false, Shows::NumberAndName, applyGlobal},
    {LayoutMode, "layout mode", 1, false, Shows::Number, applyGlobal},
    {BorderEnable, "border", 1, false, Shows::OnOff, applyGlobal},
    {CharacterSize, "character size", 1, false, Shows::NumberAndName, applyGlobal},
    {AudioSource, "audio source", 1, false, Shows::InputNumber, applyAudioSource},
    {UmdEnable, "UMD enable", 2, true, Shows::OnOff, applyColumn},
    {UmdPosition, "UMD position", 2, true, Shows::Name, applyColumn},
    {UmdTextColor, "UMD text colour", 2, true, Shows::NumberAndName, applyColumn},
    {UmdBackgroundColor, "UMD background colour", 2, true, Shows::NumberAndName, applyColumn},
    {UmdText, "UMD text", 1, true, Shows::Name, applyUmdText},
    {MeterEnable, "audio meter enable", 2, true, Shows::OnOff, applyColumn},
    {MeterPosition, "audio meter position", 2, true, Shows::Name, applyColumn},
    {MeterChannel, "audio meter channel", 2, true, Shows::NumberAndName, applyColumn},
    {StatusEnable, "source status enable", 2, true, Shows::OnOff, applyColumn},
    {StatusTextColor, "source status text colour", 2, true, Shows::NumberAndName, applyColumn},
    {StatusBackgroundColor, "source status background colour", 2, true, Shows::NumberAndName, applyColumn},
    {StatusPosition, "source status position", 2, true, Shows::Name, applyColumn},
    {SaveToCustom, "save to preset", 1, false, Shows::Number, applySaveToPreset},
    {WholeRecord, "whole settings record", SettingsRecord::Size, false, Shows::Number, applyWholeRecord},
    {NetworkAddress, "network", 12, false, Shows::Number, applyNetwork},
};

} // namespace

SimState::SimState(const QString &name, const QHostAddress &address)
    : name(name), current(DeviceSettings::defaultsRecord())
{
    bool ok = false;
    const quint32 own = address.toIPv4Address(&ok);
    // An address without an IPv4 form is kept as 0.0.0.0.
    netAddress = QHostAddress(ok ? own : 0u);
    current.deviceName = reportedName();
}

QString SimState::currentName() const
{
    return custom.isEmpty() ? name : custom;
}

QString SimState::reportedName() const
{
    // The start name may be longer than the report's field: with 20 characters, discovery sends
    // all of them and the report the first 16.
    return currentName().left(ReportNameLength);
}

QByteArray SimState::discoveryAnswerFrame(const quint8 firmware[2], quint32 id) const
{
    const quint8 a = firmware[0], b = firmware[1];
    QByteArray block(1, '\0'); // byte 17, not read by the tool
    // The name as it is now: a custom-name command renames the device.
    block += currentName().toLatin1();
    block += QStringLiteral("-V%1.%2.%3.%4-02:51:58:%5:%6:%7")
                 .arg(a / 10).arg(a % 10).arg(b / 10).arg(b % 10)
                 .arg((id >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                 .arg((id >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                 .arg(id & 0xFF, 2, 16, QLatin1Char('0'))
                 .toLatin1();
    // The tool cuts the name at the first 0x2D of the whole frame, so the
    // length field must not be one: lengthen the tail instead.
    auto lengthHasDash = [&block] {
        const int length = block.size() + FrameCodec::MinFrameSize;
        return (length & 0xFF) == 0x2D || ((length >> 8) & 0xFF) == 0x2D;
    };
    // A total of 45 bytes is 0x2D, so one space makes it 46 and ends the loop. The length is
    // worked out anew on each pass because the block has grown.
    while (lengthHasDash())
        block += ' ';

    quint8 buf[FrameCodec::ScratchSize] = {};
    const quint16 length = FrameCodec::buildBlockFrame(buf, DeviceId4, DeviceId5, Discovery,
                                                       reinterpret_cast<const quint8 *>(block.constData()),
                                                       block.size(), sizeof buf);
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

QByteArray SimState::statusReportFrame(const quint8 firmware[2]) const
{
    StatusReport report;
    report.firmware[0] = firmware[0];
    report.firmware[1] = firmware[1];
    // Works on a copy, so building a report leaves the state untouched.
    report.record = current;
    report.record.deviceName = reportedName();
    report.audioSource = audioSourceFromReport(quint8(source)); // the report field is the list index

    QByteArray block(1, '\0'); // byte 17, not read by the tool
    block += report.body();
    // The buffer holds exactly ReportFrameSize bytes, so a longer report body needs that constant
    // raised as well.
    quint8 buf[ReportFrameSize] = {};
    const quint16 length = FrameCodec::buildBlockFrame(buf, DeviceId4, DeviceId5, ReadAll,
                                                       reinterpret_cast<const quint8 *>(block.constData()),
                                                       block.size(), sizeof buf);
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

const QVector<SimCommand> &simCommands()
{
    return Commands;
}

// Returns a pointer into the constant table, not to be deleted, or null for a code without a row.
const SimCommand *findSimCommand(quint8 code)
{
    for (const SimCommand &c : Commands)
        if (c.code == code)
            return &c;
    return nullptr;
}

CommandOutcome applyCommand(SimState &state, const QByteArray &frame)
{
    const SimCommand *row = findSimCommand(quint8(frame.at(16)));
    if (!row)
        return refused(SimLog::unknownCommand());
    // Parameter and block bytes: 17 up to the checksum.
    const QByteArray payload = frame.mid(17, frame.size() - FrameCodec::MinFrameSize);
    // Length comes first: the input check below reads byte 0, which an empty payload lacks. Each
    // per-input row asks for at least one byte.
    if (payload.size() < row->minLength)
        return refused(SimLog::tooShort());
    if (row->perInput && byteAt(payload, 0) >= InputCount)
        return refused(SimLog::inputOutOfRange(byteAt(payload, 0)));
    return row->apply(*row, state, payload);
}
