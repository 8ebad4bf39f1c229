#include "scan_addresses.h"

#include "address_rules.h"

#include <QCoreApplication>
#include <QSettings>

namespace {
const QString AddressesKey = QStringLiteral("scan/addresses");
const QString LastDeviceKey = QStringLiteral("devices/last");
const QString PositionKey = QStringLiteral("window/position");
const QString ConfirmKey = QStringLiteral("actions/confirm");
const QString PollKey = QStringLiteral("devices/poll_seconds");
bool readOnlyRun = false;

bool writable()
{
    return UserConfig::available() && !readOnlyRun;
}
const QString SettingsFolderKey = QStringLiteral("files/folder");
const QString LanguageKey = QStringLiteral("window/language");
const QString StartScanKey = QStringLiteral("start/scan");
} // namespace

namespace UserConfig {

bool available()
{
    return !QCoreApplication::organizationName().isEmpty();
}

void setReadOnly(bool readOnly)
{
    readOnlyRun = readOnly;
}

QStringList scanAddresses()
{
    if (!available())
        return {};
    // Whatever the file holds, only valid addresses are used.
    QStringList valid;
    const QStringList stored = QSettings().value(AddressesKey).toStringList();
    for (const QString &text : stored) {
        const QHostAddress a = ScanAddresses::parse(text);
        if (!a.isNull() && !valid.contains(a.toString()))
            valid << a.toString();
    }
    return valid;
}

void setScanAddresses(const QStringList &addresses)
{
    if (writable())
        QSettings().setValue(AddressesKey, addresses);
}

QString lastDevice()
{
    if (!available())
        return {};
    const QHostAddress a = ScanAddresses::parse(QSettings().value(LastDeviceKey).toString());
    return a.isNull() ? QString() : a.toString();
}

void setLastDevice(const QString &address)
{
    if (writable())
        QSettings().setValue(LastDeviceKey, address);
}

bool windowPosition(QPoint *position)
{
    if (!available())
        return false;
    const QVariant v = QSettings().value(PositionKey);
    if (!v.canConvert<QPoint>())
        return false;
    *position = v.toPoint();
    return true;
}

void setWindowPosition(const QPoint &position)
{
    if (writable())
        QSettings().setValue(PositionKey, position);
}

bool confirmActions()
{
    return !available() || QSettings().value(ConfirmKey, true).toBool();
}

int pollSeconds()
{
    constexpr int Default = 5;
    if (!available())
        return Default;
    bool ok = false;
    const int seconds = QSettings().value(PollKey, Default).toInt(&ok);
    return ok && seconds >= 0 && seconds <= 3600 ? seconds : Default;
}

QString settingsFolder()
{
    return available() ? QSettings().value(SettingsFolderKey).toString() : QString();
}

void setSettingsFolder(const QString &folder)
{
    if (writable())
        QSettings().setValue(SettingsFolderKey, folder);
}

int language()
{
    if (!available())
        return 0;
    const int index = QSettings().value(LanguageKey, 0).toInt();
    return index == 1 ? 1 : 0;
}

void setLanguage(int index)
{
    if (writable() && (index == 0 || index == 1))
        QSettings().setValue(LanguageKey, index);
}

bool startScan()
{
    return !available() || QSettings().value(StartScanKey, true).toBool();
}

} // namespace UserConfig

QHostAddress ScanAddresses::parse(const QString &text)
{
    const QHostAddress address = AddressRules::parse(text.trimmed());
    if (address.isNull())
        return {};
    // 0/8 is "this network", 224/4 multicast, 240/4 reserved and the
    // limited broadcast, which every scan asks anyway.
    const quint32 first = address.toIPv4Address() >> 24;
    if (first == 0 || first >= 224)
        return {};
    return address;
}

namespace NetworkTexts {
const Text Scanning{"Scanning…", "正在扫描…"};
const Text OneFound{"1 device found", "找到 1 台设备"};
const Text ManyFound{"%1 devices found", "找到 %1 台设备"};
const Text NoneAnswered{"No device answered — check the network cable, the firewall, or add the device's address",
                        "没有设备应答 — 请检查网线、防火墙，或添加设备的地址"};
const Text NotSent{"The scan could not be sent: no network is reachable — check the network cable and settings",
                   "无法发送扫描请求：没有可用的网络 — 请检查网线和网络设置"};
const Text ScanPortTaken{"Scan port %1 is taken: scanning from another port, a firewall may block the answers",
                         "扫描端口 %1 已被占用：改用其他端口扫描，防火墙可能拦截设备的应答"};
const Text PortHeld{"Another program holds port 7000: device reports cannot be received — close the other "
                    "program and restart this tool",
                    "另一个程序占用了端口 7000：无法接收设备的状态报告 — 请关闭该程序后重新启动本工具"};
const Text OtherCopy{"Another copy of this tool is running and receives the device reports — close one of them",
                     "本工具的另一个副本正在运行并接收设备的状态报告 — 请关闭其中一个"};
const Text LockUnavailable{"This tool cannot create its lock file for port 7000 in the user's runtime folder "
                           "(XDG_RUNTIME_DIR): device reports cannot be received — check that folder's "
                           "permissions and restart this tool",
                           "本工具无法在用户的运行时目录（XDG_RUNTIME_DIR）中为端口 7000 创建锁文件：无法接收设备的"
                           "状态报告 — 请检查该目录的权限后重新启动本工具"};
const Text NotAnswering{"The device at %1 is not answering", "设备 %1 没有应答"};
const Text ListedSilent{" (not answering)", "（没有应答）"};
const Text BadAddress{"Not a device address: \"%1\" — enter four numbers 0-255 with dots, like 192.168.1.20",
                      "不是设备地址：\"%1\" — 请输入用点分隔的四个 0-255 的数字，例如 192.168.1.20"};
const Text AddressAdded{"Every scan now also asks %1", "每次扫描都会询问 %1"};
const Text AddressRemoved{"Scans no longer ask %1", "扫描不再询问 %1"};
const Text MenuAdd{"Add device address…", "添加设备地址…"};
const Text MenuRemove{"Remove device address", "删除设备地址"};
const Text MenuNone{"(none)", "（无）"};
const Text DialogTitle{"Add device address", "添加设备地址"};
const Text DialogLabel{"IPv4 address of a device, or a subnet broadcast address:",
                       "设备的 IPv4 地址，或子网广播地址："};
} // namespace NetworkTexts
