/*
 * Reads and writes the settings kept between runs through QSettings. Each constant pairs a key and
 * a fallback with a read rule, and the UserConfig functions are thin calls on those constants. A
 * read passes the stored QVariant to the rule, and the fallback steps in when the rule returns
 * nothing. Writes also depend on the process-wide read-only switch.
 */
#include "user_config.h"

#include "scan_addresses.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

bool readOnlyRun = false;

bool writable()
{
    return UserConfig::available() && !readOnlyRun;
}

// Invalid entries are dropped one by one and duplicates are compared in parsed form, so two
// spellings of one address are kept once. The result is a list even when empty, never nullopt.
std::optional<QStringList> readAddresses(const QVariant &stored)
{
    // Whatever the file holds, only valid addresses are used.
    QStringList valid;
    const QStringList texts = stored.toStringList();
    for (const QString &text : texts) {
        const QHostAddress a = ScanAddresses::parse(text);
        if (!a.isNull() && !valid.contains(a.toString()))
            valid << a.toString();
    }
    return valid;
}

std::optional<QString> readAddress(const QVariant &stored)
{
    const QHostAddress a = ScanAddresses::parse(stored.toString());
    return a.isNull() ? std::nullopt : std::optional<QString>(a.toString());
}

std::optional<QPoint> readPosition(const QVariant &stored)
{
    return stored.canConvert<QPoint>() ? std::optional<QPoint>(stored.toPoint()) : std::nullopt;
}

// Only a missing key gives nullopt and so the default. Text goes by QVariant's rule: "false", "0"
// and empty text are false, anything else is true.
std::optional<bool> readSwitch(const QVariant &stored)
{
    return stored.isValid() ? std::optional<bool>(stored.toBool()) : std::nullopt;
}

// With the fallback of 5, "abc" or 3601 reads as 5, while 0 is in range and stays 0.
std::optional<int> readPollSeconds(const QVariant &stored)
{
    bool ok = false;
    const int seconds = stored.toInt(&ok);
    return ok && seconds >= 0 && seconds <= 3600 ? std::optional<int>(seconds) : std::nullopt;
}

std::optional<QString> readText(const QVariant &stored)
{
    return stored.toString();
}

// Anything but 1 becomes 0, including a missing key or text that is no number, so a caller gets a
// valid index.
std::optional<int> readLanguage(const QVariant &stored)
{
    return stored.toInt() == 1 ? 1 : 0;
}

const UserSetting<QStringList> ScanAddressesSetting{"scan/addresses", {}, readAddresses};
const UserSetting<QString> LastDeviceSetting{"devices/last", {}, readAddress};
const UserSetting<QPoint> PositionSetting{"window/position", {}, readPosition};
const UserSetting<bool> ConfirmSetting{"actions/confirm", true, readSwitch};
const UserSetting<int> PollSetting{"devices/poll_seconds", 5, readPollSeconds};
const UserSetting<QString> FolderSetting{"files/folder", {}, readText};
const UserSetting<int> LanguageSetting{"window/language", 0, readLanguage};
const UserSetting<bool> StartScanSetting{"start/scan", true, readSwitch};

} // namespace

template <class T>
std::optional<T> UserSetting<T>::stored() const
{
    if (!UserConfig::available())
        return std::nullopt;
    // A missing key reaches the rule as an invalid QVariant, so each rule also decides what
    // absence means.
    return m_read(QSettings().value(m_key));
}

template <class T>
void UserSetting<T>::setValue(const T &value) const
{
    if (writable())
        QSettings().setValue(m_key, QVariant::fromValue(value));
}

namespace UserConfig {

bool available()
{
    return !QCoreApplication::organizationName().isEmpty();
}

void setReadOnly(bool readOnly)
{
    readOnlyRun = readOnly;
}

QStringList scanAddresses() { return ScanAddressesSetting.value(); }
void setScanAddresses(const QStringList &addresses) { ScanAddressesSetting.setValue(addresses); }
QString lastDevice() { return LastDeviceSetting.value(); }
void setLastDevice(const QString &address) { LastDeviceSetting.setValue(address); }
void setWindowPosition(const QPoint &position) { PositionSetting.setValue(position); }
bool confirmActions() { return ConfirmSetting.value(); }
int pollSeconds() { return PollSetting.value(); }
QString settingsFolder() { return FolderSetting.value(); }
void setSettingsFolder(const QString &folder) { FolderSetting.setValue(folder); }
int language() { return LanguageSetting.value(); }
bool startScan() { return StartScanSetting.value(); }

bool windowPosition(QPoint *position)
{
    const std::optional<QPoint> kept = PositionSetting.stored();
    // Without a usable entry the caller's point stays untouched, so the return value must be
    // checked first.
    if (kept)
        *position = *kept;
    return kept.has_value();
}

void setLanguage(int index)
{
    // Any other index, such as the -1 of an empty combo box, leaves the kept choice as it was.
    if (index == 0 || index == 1)
        LanguageSetting.setValue(index);
}

} // namespace UserConfig
