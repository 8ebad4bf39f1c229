#include "scan_addresses.h"

#include "address_rules.h"
#include "fourscren.h"
#include "status_line.h"
#include "user_config.h"

#include <QInputDialog>
#include <QMenu>
#include <QPushButton>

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

QString NetworkTexts::inLanguage(const Text &text, bool english, const QString &arg)
{
    const QString s = QString::fromUtf8(english ? text.english : text.chinese);
    return arg.isNull() ? s : s.arg(arg);
}

QPair<QString, QString> NetworkTexts::both(const Text &text, const QString &arg)
{
    return {inLanguage(text, true, arg), inLanguage(text, false, arg)};
}

ScanAddresses::ScanAddresses(FourScren *scanner, QPushButton *scanButton, StatusLine *status, QObject *parent)
    : QObject(parent), m_scanner(scanner), m_scanButton(scanButton), m_status(status),
      m_menu(new QMenu(scanButton->window())), m_remembered(UserConfig::scanAddresses())
{
    updateTargets();
    m_menu->setObjectName(QStringLiteral("menu_scan"));
    connect(m_menu, &QMenu::aboutToShow, this, &ScanAddresses::fillMenu);
    fillMenu();
    m_scanButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_scanButton, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_scanButton->mapToGlobal(at)); });
}

QString ScanAddresses::text(const NetworkTexts::Text &t) const
{
    return NetworkTexts::inLanguage(t, m_english);
}

void ScanAddresses::addForThisRun(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &a : addresses)
        if (!m_forRun.contains(a))
            m_forRun << a;
    updateTargets();
}

void ScanAddresses::updateTargets()
{
    QList<QHostAddress> targets = m_forRun;
    for (const QString &address : std::as_const(m_remembered)) {
        const QHostAddress a(address);
        if (!targets.contains(a))
            targets << a;
    }
    m_scanner->setAddedTargets(targets);
}

void ScanAddresses::fillMenu()
{
    m_menu->clear();
    QAction *add = m_menu->addAction(text(NetworkTexts::MenuAdd));
    add->setObjectName(QStringLiteral("action_add_scan_address"));
    connect(add, &QAction::triggered, this, &ScanAddresses::ask);

    // One submenu for good: clear() leaves submenus alive.
    auto *removal = m_menu->findChild<QMenu *>(QStringLiteral("menu_remove_scan_address"));
    if (!removal) {
        removal = new QMenu(m_menu);
        removal->setObjectName(QStringLiteral("menu_remove_scan_address"));
    }
    removal->clear();
    removal->setTitle(text(NetworkTexts::MenuRemove));
    m_menu->addMenu(removal);
    for (const QString &address : std::as_const(m_remembered)) {
        QAction *a = removal->addAction(address);
        a->setData(address);
        connect(a, &QAction::triggered, this, [this, address] { remove(address); });
    }
    if (m_remembered.isEmpty())
        removal->addAction(text(NetworkTexts::MenuNone))->setEnabled(false);
}

void ScanAddresses::ask()
{
    auto *dialog = new QInputDialog(m_scanButton->window());
    dialog->setObjectName(QStringLiteral("dialog_scan_address"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(text(NetworkTexts::DialogTitle));
    dialog->setLabelText(text(NetworkTexts::DialogLabel));
    dialog->setInputMode(QInputDialog::TextInput);
    connect(dialog, &QInputDialog::textValueSelected, this, &ScanAddresses::add);
    dialog->open();
}

bool ScanAddresses::add(const QString &typed)
{
    const QHostAddress address = parse(typed);
    if (address.isNull()) {
        // Shown as typed, but short: it is a status line.
        m_status->show(NetworkTexts::both(NetworkTexts::BadAddress, typed.trimmed().left(40)));
        return false;
    }
    const QString dotted = address.toString();
    if (!m_remembered.contains(dotted)) {
        m_remembered << dotted;
        UserConfig::setScanAddresses(m_remembered);
        updateTargets();
    }
    m_status->show(NetworkTexts::both(NetworkTexts::AddressAdded, dotted));
    return true;
}

void ScanAddresses::remove(const QString &address)
{
    if (!m_remembered.removeAll(address))
        return;
    UserConfig::setScanAddresses(m_remembered);
    updateTargets(); // the menu is filled anew when it opens
    m_status->show(NetworkTexts::both(NetworkTexts::AddressRemoved, address));
}
