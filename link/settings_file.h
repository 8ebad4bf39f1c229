#pragma once

#include "device_settings.h"
#include "settings_record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The settings file: an INI file of 53 keys (see DeviceSettings::fileEntries)
// that holds every setting of the settings record but the device name. The
// window's Save and Load Settings and the command line's backup and restore
// read and write it here.
namespace SettingsFile {

// The name the window uses, in the working directory.
QString defaultFileName();

// Larger files are refused unread: no settings file comes near this.
constexpr qint64 MaxFileSize = 1024 * 1024;

// The device a file's settings were saved from, as the file's [Device]
// group names it. Loading only reports it: it is no setting.
struct SourceDevice {
    QString name;
    QString address;
    QString firmware;
    QDateTime saved; // UTC; invalid when the file does not say
};

// A reason as an English source text of the "SettingsFile" context and the
// values for its %1, %2...: qx7316ctl says it in English, the window in the
// language installed.
struct Reason {
    const char *source = nullptr;
    QStringList values;

    QString english() const;
    QString translated() const;
};

// What a load found.
struct LoadResult {
    SettingsRecord record;
    int fromFile = 0;          // settings the file held
    QStringList completedKeys; // keys the file lacked, taken from the device
    QStringList shortenedKeys; // texts longer than 16 characters, cut to 16
    QString error;             // why the file was refused, in English
    Reason why;                // the same, to word in the window's language
    std::optional<SourceDevice> source; // where the file says it came from
};

// Reads a file to send to a device. Every value the file holds is checked
// against its list or range first; one that fails refuses the whole file,
// naming its key, value and line, and so does a value in one of QSettings'
// typed forms ("@Variant(...)" and the like), found in the raw lines before
// QSettings reads any. A text longer than 16 characters is cut to 16 and
// named in shortenedKeys. A list value of -1 (a list
// without selection when the file was saved) counts as not held. Keys the
// file does not hold are taken from `device`, the device's settings as last
// reported and shown (see DeviceSettings::shownRecord), never from zeros;
// without `device` such a file is refused. A file that is missing,
// unreadable, larger than MaxFileSize or holding none of the keys is refused,
// so that an empty or foreign file is never taken for settings.
bool load(const QString &path, const SettingsRecord *device, LoadResult *result);

// load() for a file that must hold every setting itself.
bool read(const QString &path, SettingsRecord *record, QString *error);

// One setting whose value differs between two records, with both values.
struct Difference {
    DeviceSettings::FileEntry entry;
    DeviceSettings::Value left;
    DeviceSettings::Value right;
};
QVector<Difference> differences(const SettingsRecord &left, const SettingsRecord &right);

// Writes the record's settings under the 53 keys. The new file replaces the
// old one in one step (a link by that name is replaced, not followed). An
// old regular file of the user's own lends the new one its mode and every
// other key it holds; a new file gets 0666 less the umask (on Windows what
// its folder passes on). A file without write permission for the user is
// refused and stays as it is. False with a reason when nothing was
// written. When the old file's other keys could not be kept (not a regular
// file of the user's own, over MaxFileSize bytes,
// unreadable), the file is written all the same and `note` says why they
// are gone; otherwise `note` is left empty. With `source` the file also
// names the device the settings came from; without it an old file's
// [Device] group goes, since it would name a device these settings need not
// come from.
bool write(const QString &path, const SettingsRecord &record, QString *error,
           const SourceDevice *source = nullptr, QString *note = nullptr);

// A device's file in a backup folder: "NAME_ADDRESS.ini", every character of
// the name but ASCII letters, digits, "." and "_" made "_" and a name that is
// empty or starts with "." led by "device", so that a device's name (its
// own choice) never leaves the folder or hides the file; the address keeps
// two devices apart.
QString backupFileName(const QString &deviceName, const QString &address);

} // namespace SettingsFile
