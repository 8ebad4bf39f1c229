#pragma once

#include "device_settings.h"
#include "settings_record.h"

#include <QByteArray>
#include <QStringList>

// What a device reports, key by key, and which keys a command changes: the
// window and qx7316ctl compare what they sent with what the device then
// reports through these, so both name a setting the device did not take
// alike.
namespace DeviceState {

// A key's value as the window shows it after this report (list values
// outside their list as -1).
DeviceSettings::Value reportedValue(const DeviceSettings::CliEntry &entry, const StatusReport &report);

// True when two values of this key are the same setting.
bool sameValue(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &a,
               const DeviceSettings::Value &b);

// A value as a person reads it: the English item, the text in quotes, or
// "(none)" for a list without selection.
QString shownText(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &value);

// True for the keys a settings record carries (not the name, not the audio source).
bool inRecord(const DeviceSettings::CliEntry &entry);
// A key's value in a record (for a key inRecord).
DeviceSettings::Value recordValue(const DeviceSettings::CliEntry &entry, const SettingsRecord &record);

// One key whose value differs between what a device shows and what is wanted.
struct Change {
    const DeviceSettings::CliEntry *entry = nullptr;
    DeviceSettings::Value now;
    DeviceSettings::Value wanted;
};

// Every key of the record that differs, in the order of the command-line keys.
QVector<Change> changesTo(const SettingsRecord &shown, const SettingsRecord &wanted);

} // namespace DeviceState
