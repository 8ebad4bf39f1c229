/*
 * Lets the user add and remove extra scan addresses from a context menu on a button, and holds the
 * texts about scanning and reaching devices. Typed text goes through parsing into the remembered
 * list, which is then written to the user configuration, merged with the addresses given for this
 * run and handed to the scanner. Removing goes the same way without the parsing. Both lists must
 * be changed before the merge runs, since it reads them afresh, and a message on the status line
 * ends each change made through the menu.
 */
#include "scan_addresses.h"

#include "address_rules.h"
#include "fourscren.h"
#include "status_line.h"
#include "user_config.h"

#include <QCoreApplication>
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
// The macro only marks a text for translation and leaves the English source in the constant. The
// context named here must match the one tr() looks up, or the translation is not found.
const char *const Scanning = QT_TRANSLATE_NOOP("NetworkTexts", "Scanning…");
const char *const OneFound = QT_TRANSLATE_NOOP("NetworkTexts", "1 device found");
const char *const ManyFound = QT_TRANSLATE_NOOP("NetworkTexts", "%1 devices found");
const char *const NoneAnswered = QT_TRANSLATE_NOOP("NetworkTexts", "No device answered — check the network cable, the firewall, or add the device's address");
const char *const NotSent =
    QT_TRANSLATE_NOOP("NetworkTexts", "The scan could not be sent: no network is reachable — check the network cable and "
        "settings");
const char *const ScanPortTaken = QT_TRANSLATE_NOOP("NetworkTexts", "Scan port %1 is taken: scanning from another port, a firewall may block the answers");
const char *const PortHeld =
    QT_TRANSLATE_NOOP("NetworkTexts", "Another program holds port 7000: device reports cannot be received — close the other "
        "program and restart this tool");
const char *const OtherCopy = QT_TRANSLATE_NOOP("NetworkTexts", "Another copy of this tool is running and receives the device reports — close one of them");
const char *const LockUnavailable =
    QT_TRANSLATE_NOOP("NetworkTexts", "This tool cannot create its lock file for port 7000 in %1: device reports "
        "cannot be received — check that folder's permissions and restart this tool");
const char *const NotAnswering = QT_TRANSLATE_NOOP("NetworkTexts", "%1 is not answering");
const char *const AnswersAgain = QT_TRANSLATE_NOOP("NetworkTexts", "%1 answers again");
const char *const ListedSilent = QT_TRANSLATE_NOOP("NetworkTexts", " (not answering)");
const char *const BadAddress = QT_TRANSLATE_NOOP("NetworkTexts", "Not a device address: \"%1\" — enter four numbers 0-255 with dots, like 192.168.1.20");
const char *const AddressAdded = QT_TRANSLATE_NOOP("NetworkTexts", "Every scan now also asks %1");
const char *const AddressRemoved = QT_TRANSLATE_NOOP("NetworkTexts", "Scans no longer ask %1");
const char *const MenuAdd = QT_TRANSLATE_NOOP("NetworkTexts", "Add device address…");
const char *const MenuRemove = QT_TRANSLATE_NOOP("NetworkTexts", "Remove device address");
const char *const MenuNone = QT_TRANSLATE_NOOP("NetworkTexts", "(none)");
const char *const DialogTitle = QT_TRANSLATE_NOOP("NetworkTexts", "Add device address");
// A message and the port's problem that comes with it.
const char *const WithProblem = QT_TRANSLATE_NOOP("NetworkTexts", "%1. %2");
const char *const DialogLabel = QT_TRANSLATE_NOOP("NetworkTexts", "IPv4 address of a device, or a subnet broadcast address:");
} // namespace NetworkTexts

QString NetworkTexts::tr(const char *source, const QString &arg)
{
    const QString s = QCoreApplication::translate("NetworkTexts", source);
    // A null `arg` leaves %1 in place for the caller to fill. With one argument only the lowest
    // marker is replaced: "%1. %2" keeps its %2 for a further arg().
    return arg.isNull() ? s : s.arg(arg);
}

ScanAddresses::ScanAddresses(FourScren *scanner, QPushButton *scanButton, StatusLine *status, QObject *parent)
    : QObject(parent), m_scanner(scanner), m_scanButton(scanButton), m_status(status),
      m_menu(new QMenu(scanButton->window())), m_remembered(UserConfig::scanAddresses())
{
    // The remembered addresses are already loaded by the initialiser list, so the scanner has them
    // from the start and not only after the first change.
    updateTargets();
    m_menu->setObjectName(QStringLiteral("menu_scan"));
    connect(m_menu, &QMenu::aboutToShow, this, &ScanAddresses::fillMenu);
    // Filled once here so that the actions exist before the menu first opens; each opening fills
    // it again.
    fillMenu();
    m_scanButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_scanButton, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_scanButton->mapToGlobal(at)); });
}

void ScanAddresses::addForThisRun(const QList<QHostAddress> &addresses)
{
    // Skips addresses already listed, also those repeated within `addresses`. Nothing is written
    // to the user configuration, so these last until the program ends.
    for (const QHostAddress &a : addresses)
        if (!m_forRun.contains(a))
            m_forRun << a;
    updateTargets();
}

void ScanAddresses::updateTargets()
{
    // Starts from a copy, so merging leaves the list for this run untouched. An address in both
    // lists is handed over once.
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
    QAction *add = m_menu->addAction(NetworkTexts::tr(NetworkTexts::MenuAdd));
    add->setObjectName(QStringLiteral("action_add_scan_address"));
    connect(add, &QAction::triggered, this, &ScanAddresses::ask);

    // One submenu for good: clear() leaves submenus alive.
    auto *removal = m_menu->findChild<QMenu *>(QStringLiteral("menu_remove_scan_address"));
    // Only the first fill finds no submenu. Its parent and object name are what let later fills
    // find it again.
    if (!removal) {
        removal = new QMenu(m_menu);
        removal->setObjectName(QStringLiteral("menu_remove_scan_address"));
    }
    // Empties the reused submenu, or the addresses of the previous fill would be listed twice.
    removal->clear();
    removal->setTitle(NetworkTexts::tr(NetworkTexts::MenuRemove));
    m_menu->addMenu(removal);
    for (const QString &address : std::as_const(m_remembered)) {
        QAction *a = removal->addAction(address);
        a->setData(address);
        // Captures the address by value: remove() changes the list that the loop's reference
        // points into.
        connect(a, &QAction::triggered, this, [this, address] { remove(address); });
    }
    if (m_remembered.isEmpty())
        removal->addAction(NetworkTexts::tr(NetworkTexts::MenuNone))->setEnabled(false);
}

// Returns at once, as open() does not wait for the user. Accepting the dialog passes the text to
// add(); cancelling changes nothing and shows no message.
void ScanAddresses::ask()
{
    auto *dialog = new QInputDialog(m_scanButton->window());
    dialog->setObjectName(QStringLiteral("dialog_scan_address"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(NetworkTexts::tr(NetworkTexts::DialogTitle));
    dialog->setLabelText(NetworkTexts::tr(NetworkTexts::DialogLabel));
    dialog->setInputMode(QInputDialog::TextInput);
    connect(dialog, &QInputDialog::textValueSelected, this, &ScanAddresses::add);
    dialog->open();
}

bool ScanAddresses::add(const QString &typed)
{
    const QHostAddress address = parse(typed);
    if (address.isNull()) {
        // Shown as typed, but short: it is a status line.
        const QString shown = typed.trimmed().left(40);
        // The text is worded when the function is called, not here, so it captures its own copy of
        // the shortened input.
        m_status->show([shown] { return NetworkTexts::tr(NetworkTexts::BadAddress, shown); });
        return false;
    }
    const QString dotted = address.toString();
    // Compares the address as written back by toString(), so spaces around the typed text make no
    // second entry. A duplicate is not saved again but still gets the message and counts as
    // success.
    if (!m_remembered.contains(dotted)) {
        m_remembered << dotted;
        UserConfig::setScanAddresses(m_remembered);
        updateTargets();
    }
    m_status->show([dotted] { return NetworkTexts::tr(NetworkTexts::AddressAdded, dotted); });
    return true;
}

void ScanAddresses::remove(const QString &address)
{
    // removeAll() returns how many entries went; with 0 there is nothing to save, hand over or
    // report.
    if (!m_remembered.removeAll(address))
        return;
    UserConfig::setScanAddresses(m_remembered);
    updateTargets(); // the menu is filled anew when it opens
    m_status->show([address] { return NetworkTexts::tr(NetworkTexts::AddressRemoved, address); });
}
