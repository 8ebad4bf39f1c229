#pragma once

#include <QHostAddress>
#include <QPoint>
#include <QString>
#include <QStringList>

// What the tool keeps between runs in the user's own configuration
// (QSettings under the application's organisation and name, so
// $XDG_CONFIG_HOME on Linux): the addresses every scan also asks, the last
// device worked on, the window position, the language, the settings file's
// folder and whether to scan at start. Never in the function page's
// settings file. Nothing is kept while the application has no organisation
// name: only the program sets one, so helpers and tests stay out of the
// user's files.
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

namespace ScanAddresses {
// A device address as the user types it: four numbers 0-255 with dots, a
// unicast address or a subnet's broadcast address. Null for anything else
// (names, the unspecified and the limited broadcast address, multicast and
// reserved ranges, partial forms like "10.1").
QHostAddress parse(const QString &text);
} // namespace ScanAddresses

// The status line's texts about finding and reaching devices, both
// languages. %1 is an address or a port where a text has one.
namespace NetworkTexts {
struct Text {
    const char *english;
    const char *chinese;
};
extern const Text Scanning;
extern const Text OneFound;
extern const Text ManyFound;
extern const Text NoneAnswered;
extern const Text NotSent;
extern const Text ScanPortTaken;
extern const Text PortHeld;
extern const Text OtherCopy;
extern const Text LockUnavailable;
extern const Text NotAnswering;
extern const Text ListedSilent;
extern const Text BadAddress;
extern const Text AddressAdded;
extern const Text AddressRemoved;
extern const Text MenuAdd;
extern const Text MenuRemove;
extern const Text MenuNone;
extern const Text DialogTitle;
extern const Text DialogLabel;
} // namespace NetworkTexts
