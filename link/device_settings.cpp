/*
 * Keeps one table of per-input columns and one of device-wide settings, and derives key lists,
 * value parsing, help texts, record access and command frames from them. A typed key becomes an
 * entry through findCliEntry, the typed value becomes a Value through Domain::parse, and the
 * entry's frame turns that into bytes for the caller to send. Entries point into the tables, which
 * stay unchanged once built. They are built during static initialisation, so another file's static
 * initialiser must not count on them. Reported records pass through shownRecord before their
 * values are used as list indexes.
 */
#include "device_settings.h"

#include "frame_codec.h"
#include "suggestions.h"

#include <algorithm>

namespace DeviceSettings {

using namespace ValueCodes;

namespace {

// The item count is deduced from the array, so a list that gains an item needs no second edit
// here. Typed numbers count from 0 in these lists.
template <size_t N>
constexpr Domain list(const char *const (&texts)[N])
{
    return Domain{Domain::List, texts, int(N), 0, false, nullptr};
}

constexpr Domain OnOffDomain{Domain::List, OnOff, 2, 0, true, nullptr};
// The layout has no list in the window: its values are named by what they
// show and numbered 1 to 20 like the layout buttons.
constexpr Domain LayoutDomain{Domain::List, LayoutNames, LayoutModeCount, 1, false, LayoutButtonOrder};
constexpr Domain UmdTextDomain{Domain::Text, nullptr, 0, 0, false, nullptr};
constexpr Domain NameDomain{Domain::NonEmptyText, nullptr, 0, 0, false, nullptr};

// After the domain, each row has four member-pointer slots in the order UMD, meter, status, UMD
// text, and fills exactly one. The last two slots are the converters to and from the device's
// byte; only the meter position has them. Row order within an overlay is also the key order in the
// settings file and in the command-line listing.
const QVector<InputColumn> Columns = {
    {InputColumnId::UmdEnable, Overlay::Umd, "umd.%1.enable", "Page_Overlay/Umd_Enable_Line_%1",
     OnOffDomain, &UmdSettings::enable, nullptr, nullptr, nullptr, UmdEnable, nullptr, nullptr},
    {InputColumnId::UmdPosition, Overlay::Umd, "umd.%1.position", "Page_Overlay/Umd_Postion_Line_%1",
     list(ThreePositions), &UmdSettings::position, nullptr, nullptr, nullptr, UmdPosition, nullptr, nullptr},
    {InputColumnId::UmdTextColor, Overlay::Umd, "umd.%1.text.color", "Page_Overlay/Umd_Text_Color_Line_%1",
     list(Colors), &UmdSettings::textColor, nullptr, nullptr, nullptr, UmdTextColor, nullptr, nullptr},
    {InputColumnId::UmdBackgroundColor, Overlay::Umd, "umd.%1.background.color",
     "Page_Overlay/Umd_Back_Color_Line_%1", list(Colors), &UmdSettings::backgroundColor, nullptr, nullptr,
     nullptr, UmdBackgroundColor, nullptr, nullptr},
    {InputColumnId::UmdText, Overlay::Umd, "umd.%1.text", "Page_Overlay/Umd_Char_Line_%1", UmdTextDomain,
     nullptr, nullptr, nullptr, &UmdSettings::text, UmdText, nullptr, nullptr},
    {InputColumnId::MeterEnable, Overlay::Meter, "meter.%1.enable", "Page_Audio/Audio_Enable_Line_%1",
     OnOffDomain, nullptr, &MeterSettings::enable, nullptr, nullptr, MeterEnable, nullptr, nullptr},
    {InputColumnId::MeterPosition, Overlay::Meter, "meter.%1.position", "Page_Audio/Audio_Postion_Line_%1",
     list(TwoPositions), nullptr, &MeterSettings::position, nullptr, nullptr, MeterPosition,
     meterPositionToWire, meterPositionFromReport},
    {InputColumnId::MeterChannel, Overlay::Meter, "meter.%1.channel", "Page_Audio/Audio_In_Ch_Line_%1",
     list(Channels), nullptr, &MeterSettings::channel, nullptr, nullptr, MeterChannel, nullptr, nullptr},
    {InputColumnId::StatusEnable, Overlay::Status, "status.%1.enable", "Page_Input/Input_Enable_Line_%1",
     OnOffDomain, nullptr, nullptr, &StatusSettings::enable, nullptr, StatusEnable, nullptr, nullptr},
    {InputColumnId::StatusPosition, Overlay::Status, "status.%1.position", "Page_Input/Input_Postion_Line_%1",
     list(ThreePositions), nullptr, nullptr, &StatusSettings::position, nullptr, StatusPosition, nullptr, nullptr},
    {InputColumnId::StatusTextColor, Overlay::Status, "status.%1.text.color",
     "Page_Input/Input_Text_Color_Line_%1", list(Colors), nullptr, nullptr, &StatusSettings::textColor,
     nullptr, StatusTextColor, nullptr, nullptr},
    {InputColumnId::StatusBackgroundColor, Overlay::Status, "status.%1.background.color",
     "Page_Input/Input_Back_Color_Line_%1", list(Colors), nullptr, nullptr, &StatusSettings::backgroundColor,
     nullptr, StatusBackgroundColor, nullptr, nullptr},
};

// In the settings file's order; the two settings the file does not keep last.
const QVector<GlobalSetting> Globals = {
    {GlobalId::OutputFormat, "output.format", "Page_Scale/Output_Format", list(OutputFormats),
     &SettingsRecord::outputFormat, OutputFormat, nullptr},
    {GlobalId::BorderColor, "border.color", "Page_Scale/Border_Color", list(BorderColors),
     &SettingsRecord::borderColor, BorderColor, nullptr},
    {GlobalId::Layout, "layout", "Page_Scale/Output_Layouts", LayoutDomain,
     &SettingsRecord::layoutMode, LayoutMode, nullptr},
    {GlobalId::BorderEnable, "border.enable", "Page_Scale/Border_Enable", OnOffDomain,
     &SettingsRecord::borderEnable, BorderEnable, nullptr},
    {GlobalId::CharacterSize, "character.size", "Page_Scale/Character_Size", list(CharacterSizes),
     &SettingsRecord::characterSize, CharacterSize, nullptr},
    {GlobalId::Name, "name", nullptr, NameDomain, nullptr, CustomName, nullptr},
    {GlobalId::AudioSource, "audio.source", nullptr, list(AudioSources), nullptr, AudioSource, audioSourceToWire},
};

// The record's int field of a list column (const or not, as the record).
template <class Record>
auto field(const InputColumn &c, Record &r, int input) -> decltype(&r.umd[0].enable)
{
    // The caller keeps input within 0..3; it is not checked here.
    const size_t i = size_t(input);
    if (c.umdField)
        return &(r.umd[i].*c.umdField);
    if (c.meterField)
        return &(r.meter[i].*c.meterField);
    if (c.statusField)
        return &(r.status[i].*c.statusField);
    // Reached only for the UMD text column, which has no int field. Callers dereference the result
    // unchecked, so they must deal with text columns first, as get, set and shownRecord do.
    return nullptr;
}

// The per-input settings in the order the file and the pages list them:
// by overlay, then input, then column.
template <class Visit>
void forEachInputSetting(Visit visit)
{
    // The keys come out as umd.1.enable, umd.1.position and so on to umd.1.text, then
    // umd.2.enable. With twelve columns and four inputs that makes 48 visits.
    for (const Overlay overlay : {Overlay::Umd, Overlay::Meter, Overlay::Status})
        for (int input = 0; input < InputCount; ++input)
            for (const InputColumn &c : Columns)
                if (c.overlay == overlay)
                    visit(c, input);
}

} // namespace

QStringList Domain::itemTexts() const
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::fromUtf8(items[i]);
    return out;
}

QString Domain::show(const Value &value) const
{
    if (isText())
        return value.text;
    return inRange(value.index) ? QString::fromUtf8(items[value.index]) : QString();
}

namespace {

// One or two ASCII digits and nothing else, so toInt cannot overflow and signs, spaces and digits
// of other scripts are refused. "07" passes, "007" does not.
bool isNumber(const QString &typed)
{
    if (typed.isEmpty() || typed.size() > 2)
        return false;
    for (const QChar c : typed)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

template <size_t N>
bool oneOf(const QString &typed, const char *const (&words)[N])
{
    for (const char *w : words)
        if (typed.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Tries the item texts first, then the on/off words, then the number, so an item whose text is
// itself a number wins over the index of that number. *out is written only on success and *why
// only on failure. For a list, why must not be null, since the failure path writes through it.
bool Domain::parse(const QString &typed, Value *out, QString *why) const
{
    if (isText()) {
        const TextKind textKind = kind == NonEmptyText ? TextKind::DeviceName : TextKind::UmdText;
        if (!checkText(typed, textKind, why))
            return false;
        *out = Value{0, typed};
        return true;
    }
    for (int i = 0; i < count; ++i) {
        if (typed.compare(QString::fromUtf8(items[i]), Qt::CaseInsensitive) == 0) {
            *out = Value{i, QString()};
            return true;
        }
    }
    // "1" and "0" are both the index and the on/off word: they agree.
    if (onOff && (oneOf(typed, OffWords) || oneOf(typed, OnWords))) {
        *out = Value{oneOf(typed, OnWords) ? 1 : 0, QString()};
        return true;
    }
    // For the layouts, which count from 1, "1" gives index 0 and "0" gives -1, which is out of
    // range and falls through to the error.
    if (isNumber(typed) && inRange(typed.toInt() - firstNumber)) {
        *out = Value{typed.toInt() - firstNumber, QString()};
        return true;
    }
    // These candidates serve only the nearest-match hint; the allowed values in the message come
    // from describe().
    QStringList known = itemTexts();
    if (onOff)
        known << ValueCodes::items(OffWords).mid(0, 3) << ValueCodes::items(OnWords).mid(0, 3);
    const QString hint = Suggestions::didYouMean(Suggestions::closest(typed, known));
    if (order)
        *why = QStringLiteral("is not %1 as qx7316ctl keys lists them%2").arg(describe(), hint);
    else
        *why = QStringLiteral("is not one of: %1%2").arg(describe(), hint);
    return false;
}

QString Domain::describe() const
{
    switch (kind) {
    case Text:
        return QStringLiteral("text, at most %1 characters").arg(UmdTextMaxChars);
    case NonEmptyText:
        return QStringLiteral("text, 1 to %1 Latin-1 characters, no \"-\"").arg(DeviceNameMaxChars);
    case List:
        break;
    }
    // The last number is the last index moved by firstNumber: 20 layouts counted from 1 give
    // 1..20, a list of two counted from 0 gives 0..1.
    const QString numbers = QStringLiteral("%1..%2").arg(firstNumber).arg(count - 1 + firstNumber);
    if (order)
        return QStringLiteral("a name or a number %1").arg(numbers);
    QString line = itemTexts().join(QLatin1String(" | "));
    if (onOff)
        line += QStringLiteral(" (or off | on, no | yes, false | true, 0 | 1; any case)");
    else
        line += QStringLiteral(" (or the index %1)").arg(numbers);
    return line;
}

QStringList Domain::listing() const
{
    QStringList lines;
    if (!order)
        return lines;
    // order[i] is an item index, so text and number both come from it and the printed number is
    // the one parse() accepts. A layout index of 4 is listed as 5. The order array must hold count
    // entries, each a valid index.
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("%1 = %2").arg(QString::fromUtf8(items[order[i]])).arg(order[i] + firstNumber);
    return lines;
}

namespace {

// Copies the bytes, which the callers need because their buffer is a local array that ends with
// the call.
QByteArray frameOf(const quint8 *buf, quint16 length)
{
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

// Expects a selected index: without a converter, -1 would be narrowed to 255.
quint8 wireByte(quint8 (*toWire)(int), const Value &v)
{
    return toWire ? toWire(v.index) : quint8(v.index);
}

} // namespace

QByteArray InputColumn::frame(quint8 id4, quint8 id5, int input, const Value &value) const
{
    quint8 buf[FrameCodec::ScratchSize] = {};
    if (domain.isText()) {
        // Kept in a named variable because the frame builder gets a bare pointer into it. A text
        // of five UTF-16 units makes a block of ten bytes.
        const QByteArray utf16 = umdTextBytes(value.text);
        return frameOf(buf, FrameCodec::buildFrame1Block(buf, id4, id5, command, input,
                                                         reinterpret_cast<const quint8 *>(utf16.constData()),
                                                         utf16.size()));
    }
    return frameOf(buf, FrameCodec::buildFrame2(buf, id4, id5, command, input, wireByte(toWire, value)));
}

QByteArray GlobalSetting::frame(quint8 id4, quint8 id5, const Value &value) const
{
    quint8 buf[FrameCodec::ScratchSize] = {};
    if (domain.isText()) {
        // Latin-1 and a closing zero, as the device keeps it.
        QByteArray block = value.text.toLatin1();
        // The zero counts towards the block length, so the name "QX7316" travels as seven bytes.
        block.append('\0');
        return frameOf(buf, FrameCodec::buildBlockFrame(buf, id4, id5, command,
                                                        reinterpret_cast<const quint8 *>(block.constData()),
                                                        block.size()));
    }
    return frameOf(buf, FrameCodec::buildFrame1(buf, id4, id5, command, wireByte(toWire, value)));
}

QString InputColumn::cliKeyFor(int input) const
{
    // Inputs count from 0 in code and from 1 in keys: input 2 turns "umd.%1.enable" into
    // "umd.3.enable".
    return QString::fromLatin1(cliKey).arg(input + 1);
}

QString InputColumn::fileKeyFor(int input) const
{
    return QString::fromLatin1(fileKey).arg(input + 1);
}

Value InputColumn::get(const SettingsRecord &record, int input) const
{
    if (umdText)
        return Value{0, record.umd[size_t(input)].*umdText};
    return Value{*field(*this, record, input), QString()};
}

// Stores the value as given, with no range or length check; callers validate first, for example
// with Domain::parse.
void InputColumn::set(SettingsRecord &record, int input, const Value &value) const
{
    if (umdText)
        record.umd[size_t(input)].*umdText = value.text;
    else
        *field(*this, record, input) = value.index;
}

const QVector<InputColumn> &inputColumns() { return Columns; }
const QVector<GlobalSetting> &globalSettings() { return Globals; }

const InputColumn &column(InputColumnId id)
{
    for (const InputColumn &c : Columns)
        if (c.id == id)
            return c;
    // Each InputColumnId has a row in the table. A new id without a row would get here, which is
    // undefined behaviour rather than a reported error.
    Q_UNREACHABLE();
}

const GlobalSetting &global(GlobalId id)
{
    for (const GlobalSetting &g : Globals)
        if (g.id == id)
            return g;
    // The same rule holds here: a new GlobalId needs its row in Globals before anything looks it
    // up.
    Q_UNREACHABLE();
}

// An entry has either column or global set, and a set column decides. The other FileEntry and
// CliEntry methods choose the same way.
bool FileEntry::isText() const
{
    return column ? column->domain.isText() : global->domain.isText();
}

QString FileEntry::cliKey() const
{
    return column ? QString::fromLatin1(column->cliKey).arg(input + 1) : QString::fromLatin1(global->cliKey);
}

Value FileEntry::get(const SettingsRecord &record) const
{
    if (column)
        return column->get(record, input);
    // The field pointer is dereferenced without a check. That holds because fileEntries() takes
    // only globals with a file key, and each of those rows also names a record field; a new row
    // with a file key needs both.
    return Value{record.*(global->field), QString()};
}

void FileEntry::set(SettingsRecord &record, const Value &value) const
{
    if (column)
        column->set(record, input, value);
    else
        record.*(global->field) = value.index;
}

QVector<FileEntry> fileEntries()
{
    // The entries store addresses of table rows, not copies, so they may be copied freely while
    // the tables live. Five globals have a file key, which with the 48 per-input settings gives 53
    // entries.
    QVector<FileEntry> out;
    for (const GlobalSetting &g : Globals)
        if (g.fileKey)
            out << FileEntry{QString::fromLatin1(g.fileKey), &g, nullptr, 0};
    forEachInputSetting([&out](const InputColumn &c, int input) {
        out << FileEntry{c.fileKeyFor(input), nullptr, &c, input};
    });
    return out;
}

const Domain &CliEntry::domain() const
{
    return column ? column->domain : global->domain;
}

QByteArray CliEntry::frame(quint8 id4, quint8 id5, const Value &value) const
{
    return column ? column->frame(id4, id5, input, value) : global->frame(id4, id5, value);
}

QVector<CliEntry> cliEntries()
{
    QVector<CliEntry> out;
    // The name first, as the status page shows it first.
    out << CliEntry{QString::fromLatin1(global(GlobalId::Name).cliKey), &global(GlobalId::Name), nullptr, 0};
    // The name is already in the list, and a second entry would print its key twice.
    for (const GlobalSetting &g : Globals)
        if (g.id != GlobalId::Name)
            out << CliEntry{QString::fromLatin1(g.cliKey), &g, nullptr, 0};
    forEachInputSetting([&out](const InputColumn &c, int input) {
        out << CliEntry{c.cliKeyFor(input), nullptr, &c, input};
    });
    return out;
}

const CliEntry *findCliEntry(const QString &key)
{
    // Built once and kept until the program ends, so callers may hold on to the returned pointer.
    // A list built on each call would leave that pointer dangling.
    static const QVector<CliEntry> entries = cliEntries();
    // The keys differ in more than case, so any case names one key.
    for (const CliEntry &e : entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

const CliEntry &entry(GlobalId id)
{
    // The lookup finds a match because cliEntries() covers each row of Globals, so the result is
    // dereferenced directly.
    return *findCliEntry(QString::fromLatin1(global(id).cliKey));
}

const CliEntry &entry(InputColumnId id, int input)
{
    // This relies on input being 0..3. Any other number forms a key that no entry has, and the
    // lookup would return null.
    return *findCliEntry(column(id).cliKeyFor(input));
}

QString unknownKeyText(const QString &key)
{
    QStringList keys;
    for (const CliEntry &e : cliEntries())
        keys << e.key;
    // An empty result means nothing resembles the typed key, and the message then points to the
    // key listing instead of offering a guess.
    const QStringList near = Suggestions::closest(key, keys);
    if (near.isEmpty())
        return QStringLiteral("unknown key '%1' (see qx7316ctl keys)").arg(key);
    return QStringLiteral("unknown key '%1'%2").arg(key, Suggestions::didYouMean(near));
}

QString keysText()
{
    QString text;
    for (const CliEntry &e : cliEntries()) {
        // Empty unless the domain has a window order, so a setting described in one line gets no
        // indented lines.
        const QStringList listed = e.domain().listing();
        text += e.key + QLatin1Char('\t') + e.domain().describe();
        if (!listed.isEmpty())
            text += QStringLiteral(", in the order of the window's buttons:");
        text += QLatin1Char('\n');
        for (const QString &line : listed)
            text += QLatin1String("  ") + line + QLatin1Char('\n');
    }
    return text;
}

SettingsRecord defaultsRecord()
{
    SettingsRecord r; // format, border colour, layout, border enable, size: all 0
    r.deviceName = QStringLiteral("QX7316");
    // The inputs differ only in their text, which runs from "SDI 1" for input 0 to "SDI 4" for
    // input 3.
    for (int i = 0; i < InputCount; ++i) {
        r.umd[size_t(i)] = UmdSettings{1, 1, 7, 15, QStringLiteral("SDI %1").arg(i + 1)};
        r.meter[size_t(i)] = MeterSettings{1, 0, 0};
        r.status[size_t(i)] = StatusSettings{1, 0, 7, 15};
    }
    return r;
}

// Apply this once, to a record as reported. The meter position goes through fromReport, so a
// second pass would read a list index as if it were a device byte.
SettingsRecord shownRecord(const SettingsRecord &reported)
{
    SettingsRecord r = reported;
    for (const GlobalSetting &g : Globals) {
        // The name and the audio source have no record field and are skipped; a caller that wants
        // them must take them from the report itself.
        if (g.field && !g.domain.inRange(r.*(g.field)))
            r.*(g.field) = -1;
    }
    for (const InputColumn &c : Columns) {
        if (c.domain.isText())
            continue;
        for (int input = 0; input < InputCount; ++input) {
            // A reference into the copy, so the conversion and the -1 below change r and leave the
            // caller's record as it was.
            int &value = *field(c, r, input);
            // Converted before the range check, because the check applies to list indexes and not
            // to the device's bytes.
            if (c.fromReport)
                value = c.fromReport(quint8(value));
            if (!c.domain.inRange(value))
                value = -1;
        }
    }
    return r;
}

QByteArray umdTextBytes(const QString &text)
{
    QByteArray bytes;
    // Each QChar is one UTF-16 unit: "A" (U+0041) gives 41 00 and U+0416 gives 16 04 in hex. A
    // character beyond U+FFFF is two units and so takes four bytes.
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

bool recordCarries(const QString &umdText)
{
    // Latin-1 ends at 0xFF, so "é" (U+00E9) fits and "Ж" (U+0416) does not. An empty text fits.
    for (const QChar c : umdText)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

QVector<int> textsBeyondRecord(const SettingsRecord &record)
{
    QVector<int> inputs;
    for (int i = 0; i < InputCount; ++i)
        if (!recordCarries(record.umd[size_t(i)].text))
            inputs << i;
    return inputs;
}

// Characters are checked before the length, so an overlong name with a "-" is reported for the
// dash, and of several bad characters the first decides. Only names are held to Latin-1, the dash
// rule and at least one character; a UMD text can fail only by its length.
TextFault textFault(const QString &text, TextKind kind)
{
    const bool name = kind == TextKind::DeviceName;
    // A name goes out and is discovered as one Latin-1 byte per character;
    // a UMD text travels as UTF-16 (see readsBack for what comes back).
    for (const QChar c : text) {
        if (name && c.unicode() > 0xFF)
            return TextFault::NotLatin1;
        if (name && c == QLatin1Char('-'))
            return TextFault::Dash;
    }
    // size() counts UTF-16 units, so a character beyond U+FFFF uses up two of the allowed places.
    if (text.size() > (name ? DeviceNameMaxChars : UmdTextMaxChars))
        return TextFault::TooLong;
    if (name && text.isEmpty())
        return TextFault::Empty;
    return TextFault::None;
}

bool checkText(const QString &text, TextKind kind, QString *why)
{
    const TextFault fault = textFault(text, kind);
    const int limit = kind == TextKind::DeviceName ? DeviceNameMaxChars : UmdTextMaxChars;
    // With no fault *why keeps its old content, so callers must go by the return value and not by
    // whether the string is empty.
    if (why) {
        switch (fault) {
        case TextFault::None: break;
        case TextFault::Empty: *why = QStringLiteral("must not be empty"); break;
        case TextFault::TooLong: *why = QStringLiteral("is longer than %1 characters").arg(limit); break;
        case TextFault::NotLatin1: *why = QStringLiteral("holds a character outside Latin-1"); break;
        case TextFault::Dash:
            *why = QStringLiteral("cannot hold \"-\": the device would be listed by the part before it");
            break;
        }
    }
    return fault == TextFault::None;
}

bool checkDeviceName(const QString &name, QString *why)
{
    return checkText(name, TextKind::DeviceName, why);
}

} // namespace DeviceSettings
