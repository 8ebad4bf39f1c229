#pragma once

#include "settings_record.h"

#include <QString>

// The settings file: an INI file of 53 keys (see DeviceSettings::fileEntries)
// that holds every setting of the settings record but the device name. The
// window's Save and Load Settings and the command line's backup and restore
// read and write it here.
namespace SettingsFile {

// The name the window uses, in the working directory.
QString defaultFileName();

// Larger files are refused unread: no settings file comes near this.
constexpr qint64 MaxFileSize = 1024 * 1024;

// Reads the file into a record. A missing key reads as 0 (an empty text), a
// value that is not a number as 0, a number outside its list as -1 (no
// selection), the layout as the low 8 bits of its number, a UMD text cut to
// 16 characters. A file that is missing, unreadable, larger than
// MaxFileSize or holding none of the keys is refused with a reason, so that
// an empty or foreign file is never taken for settings.
bool read(const QString &path, SettingsRecord *record, QString *error);

// Writes the record's settings under the 53 keys. The new file replaces the
// old one in one step (a link by that name is replaced, not followed). An
// old regular file of the user's own lends the new one its mode and every
// other key it holds; a new file gets 0666 less the umask. A file without
// write permission for the user is refused and stays as it is. False with a
// reason when nothing was written. When the old file's other keys could not
// be kept (not a regular file of the user's own, over MaxFileSize bytes,
// unreadable), the file is written all the same and `note` says why they
// are gone; otherwise `note` is left empty.
bool write(const QString &path, const SettingsRecord &record, QString *error, QString *note = nullptr);

} // namespace SettingsFile
