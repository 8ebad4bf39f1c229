#pragma once

#include "device_settings.h"

#include <QString>

// A setting named as the pages show it, in the installed language: the
// page's button, the input's row and the column's heading ("UMD CHAR ›
// SDI IN2 › Text Color"), and a value as its list shows it. The captions are
// the form's own source texts, so they share its translation.
namespace PageCaptions {

QString name(const DeviceSettings::FileEntry &entry);
// A text in quotes, a list item as the list words it, a layout by its name
// and the number qx7316ctl and the layout buttons' tips give it.
QString value(const DeviceSettings::FileEntry &entry, const DeviceSettings::Value &value);

} // namespace PageCaptions
