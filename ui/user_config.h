#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// One setting the tool keeps between runs: its key in the user's
// configuration, what it is where nothing (usable) is kept, and the rule
// that makes a value of what the file holds, which anyone may have edited.
template <class T>
class UserSetting
{
public:
    using Read = std::optional<T> (*)(const QVariant &stored);
    UserSetting(const char *key, T fallback, Read read) : m_key(QLatin1String(key)), m_fallback(fallback), m_read(read) {}

    // The kept value; none without a configuration or a usable entry.
    std::optional<T> stored() const;
    T value() const { return stored().value_or(m_fallback); }
    // Kept unless there is no configuration or the run is read-only.
    void setValue(const T &value) const;

private:
    QString m_key;
    T m_fallback;
    Read m_read;
};

// What the tool keeps between runs in the user's own configuration
// (QSettings under the application's organisation and name, so
// $XDG_CONFIG_HOME on Linux): the addresses every scan also asks, the last
// device worked on, the window position, the language, the settings file's
// folder and whether to scan at start. Never in the function page's
// settings file. Nothing is kept while the application has no organisation
// name: only the program sets one, so helpers and tests stay out of the
// user's files. Each setting is one UserSetting in user_config.cpp.
namespace UserConfig {
bool available();
// For a run that must leave the user's configuration as it found it (the
// demo): it is still read, never written.
void setReadOnly(bool readOnly);

QStringList scanAddresses();
void setScanAddresses(const QStringList &addresses);
QString lastDevice();
void setLastDevice(const QString &address);
bool windowPosition(QPoint *position);
void setWindowPosition(const QPoint &position);
// Whether whole-device actions ask before they act (key actions/confirm,
// true unless the user set it false).
bool confirmActions();
// Seconds between reads of the selected device (key devices/poll_seconds,
// 5 unless set; 0 turns it off).
int pollSeconds();
// The folder the settings file was saved to or loaded from last (key
// files/folder); empty until then.
QString settingsFolder();
void setSettingsFolder(const QString &folder);
// The display language the user chose last: 0 English, 1 Chinese (key
// window/language, English until chosen).
int language();
void setLanguage(int index);
// Whether the tool scans once by itself at start (key start/scan, true
// unless the user set it false).
bool startScan();
} // namespace UserConfig
