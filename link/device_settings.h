#pragma once

#include "settings_record.h"
#include "value_codes.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Every device setting described once: its command-line key, its settings-file
// key, its English items, its place in the settings record and the frame that
// carries a single change of it. The window, the command line, the settings
// file and the link all work from these tables, so a setting is never spelled
// out twice. The tables are data: a frame is built here and sent by the link.
namespace DeviceSettings {

// One setting's value: a list index (-1 when nothing is selected) or a text.
struct Value {
    int index = 0;
    QString text;
};

// What values a setting takes.
struct Domain {
    enum Kind { List, Text, NonEmptyText };
    Kind kind = List;
    const char *const *items = nullptr; // English item texts, index = code
    int count = 0;
    // A typed number n stands for the index n - firstNumber: lists count
    // from 0, the layouts from 1 as their buttons are numbered.
    int firstNumber = 0;
    // Index 0 is off and 1 on: off/on, no/yes, false/true are taken too.
    bool onOff = false;
    // The codes in the order the window shows them, for a list whose items
    // `keys` names one per line with their numbers; null: in one line.
    const int *order = nullptr;

    bool isText() const { return kind != List; }
    bool inRange(int index) const { return index >= 0 && index < count; }
    QStringList itemTexts() const;
    // The English item text for a list, the text itself for a text; empty
    // for an index the list does not have, as a list without selection shows.
    QString show(const Value &value) const;
    // Reads a typed value: an item text or, on an on/off list, one of the
    // on/off words (any case), or the number; a text of at most 16 Latin-1
    // characters. False with a reason, which names the nearest values.
    bool parse(const QString &typed, Value *out, QString *why) const;
    // The allowed values in one line, for help texts.
    QString describe() const;
    // What `keys` prints under the key: the items one per line with their
    // numbers, in the window's order; empty for a list described in one line.
    QStringList listing() const;
};

enum class InputColumnId {
    UmdEnable,
    UmdPosition,
    UmdTextColor,
    UmdBackgroundColor,
    UmdText,
    MeterEnable,
    MeterPosition,
    MeterChannel,
    StatusEnable,
    StatusPosition,
    StatusTextColor,
    StatusBackgroundColor,
};

enum class Overlay { Umd, Meter, Status };

// A setting that each of the four inputs has.
struct InputColumn {
    InputColumnId id;
    Overlay overlay;
    const char *cliKey;  // "umd.%1.enable"; %1 is the input number 1..4
    const char *fileKey; // "Page_Overlay/Umd_Enable_Line_%1"
    Domain domain;
    // Exactly one of the record fields is set; umdText for the UMD text.
    int UmdSettings::*umdField;
    int MeterSettings::*meterField;
    int StatusSettings::*statusField;
    QString UmdSettings::*umdText;
    ValueCodes::Command command;
    // The list index to the byte the command carries; null: the index is the byte.
    quint8 (*toWire)(int index);
    // A status report's byte to the list index the window shows; null: the byte is the index.
    int (*fromReport)(quint8 value);

    // The frame of one change of this column for input 0..3, to the device
    // with these identification bytes; the UMD text as UTF-16.
    QByteArray frame(quint8 id4, quint8 id5, int input, const Value &value) const;
    QString cliKeyFor(int input) const;  // input 0..3
    QString fileKeyFor(int input) const; // input 0..3
    Value get(const SettingsRecord &record, int input) const;
    void set(SettingsRecord &record, int input, const Value &value) const;
};

enum class GlobalId { Name, OutputFormat, BorderColor, Layout, BorderEnable, CharacterSize, AudioSource };

// A setting of the device as a whole.
struct GlobalSetting {
    GlobalId id;
    const char *cliKey;
    const char *fileKey;          // null: not kept in the settings file
    Domain domain;
    int SettingsRecord::*field;   // null: not carried by the record the tool sends
    ValueCodes::Command command;
    // The list index to the byte the command carries; null: the index is the byte.
    quint8 (*toWire)(int index);

    // The frame of one change of this setting; the name as Latin-1 with its closing zero.
    QByteArray frame(quint8 id4, quint8 id5, const Value &value) const;
};

const QVector<InputColumn> &inputColumns();
const QVector<GlobalSetting> &globalSettings();
const InputColumn &column(InputColumnId id);
const GlobalSetting &global(GlobalId id);

// One key of the settings file: a global setting, or a column of one input.
struct FileEntry {
    QString key;
    const GlobalSetting *global = nullptr;
    const InputColumn *column = nullptr;
    int input = 0; // 0..3, for a column

    bool isText() const;
    // The same setting's command-line key, as the window's lines name it.
    QString cliKey() const;
    Value get(const SettingsRecord &record) const;
    void set(SettingsRecord &record, const Value &value) const;
};

// The settings file's keys in the order they are written and read: the
// output settings, then the UMD keys of inputs 1..4, the audio meter keys,
// the source status keys.
QVector<FileEntry> fileEntries();

// One command-line key: a global setting, or a column of one input.
struct CliEntry {
    QString key;
    const GlobalSetting *global = nullptr;
    const InputColumn *column = nullptr;
    int input = 0;

    const Domain &domain() const;
    // The frame that carries a change of this key.
    QByteArray frame(quint8 id4, quint8 id5, const Value &value) const;
};

// Every command-line key: the global settings, then per overlay each input's keys.
QVector<CliEntry> cliEntries();
// The entry of a key typed in any letter case; null for no such key.
const CliEntry *findCliEntry(const QString &key);
// The entry of a global setting, or of a column's input 0..3.
const CliEntry &entry(GlobalId id);
const CliEntry &entry(InputColumnId id, int input);
// "unknown key 'KEY'" with the nearest keys, or where to find them.
QString unknownKeyText(const QString &key);
// Every key with its values, as `qx7316ctl keys` prints them: KEY<TAB>VALUES
// per line, a list named item by item on indented lines below its key.
QString keysText();

// What Load Defaults sends: the factory settings of a device.
SettingsRecord defaultsRecord();

// A reported record as the window shows it: meter positions mapped, and
// every list value outside its list as -1 (no selection).
SettingsRecord shownRecord(const SettingsRecord &reported);

// The UMD text as the UMD-text command carries it: UTF-16, low byte first.
QByteArray umdTextBytes(const QString &text);

// A UMD text that the whole-settings record cannot carry: the record holds
// one Latin-1 byte per character, "?" for any other.
bool recordCarries(const QString &umdText);

// The inputs (0..3) whose UMD text the record cannot carry: after a
// whole-settings record each of them goes out as a UMD text command, so that
// the device ends with the real text.
QVector<int> textsBeyondRecord(const SettingsRecord &record);

// The two texts the user types for the device, and what keeps one from
// going to the device as it is.
enum class TextKind { UmdText, DeviceName };
enum class TextFault { None, Empty, TooLong, NotLatin1, Dash };

// The first fault of a text: at most 16 Latin-1 characters each; a device
// name also needs one character at least and no "-", since discovery lists
// a device by its name up to the first "-".
TextFault textFault(const QString &text, TextKind kind);

// The rule for a text of this kind; `why` (may be null) says in English what is wrong.
bool checkText(const QString &text, TextKind kind, QString *why);
bool checkDeviceName(const QString &name, QString *why);

} // namespace DeviceSettings
