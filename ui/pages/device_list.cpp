#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "fourscren.h"
#include "input_guards.h"
#include "scan_addresses.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QHostAddress>
#include <QInputDialog>
#include <QMenu>
#include <QScopedValueRollback>

#include <algorithm>
#include <cstring>

#include <utility>

namespace {
const QString Separator = QStringLiteral("------");

QString address_of(const DevEntry &entry)
{
    return QHostAddress(entry.address).toString();
}
} // namespace

void Vanto_Widget::setup_scanning()
{
    remembered_addresses = UserConfig::scanAddresses();
    last_device = UserConfig::lastDevice();
    update_scan_targets();
    connect(fourScren, &FourScren::scanFinished, this, &Vanto_Widget::scan_finished);
    connect(workdata, &Vanto7356_workdata::deviceAnswering, this, &Vanto_Widget::device_answering);
    // Another copy that held the port has ended, or shares it now.
    connect(workdata, &Vanto7356_workdata::portStateChanged, this, [this] {
        const QPair<QString, QString> problem = port_problem();
        if (!problem.first.isEmpty())
            show_message(problem.first, problem.second);
        update_pages_enabled();
    });

    scan_menu = new QMenu(this);
    scan_menu->setObjectName(QStringLiteral("menu_scan"));
    connect(scan_menu, &QMenu::aboutToShow, this, &Vanto_Widget::fill_scan_menu);
    fill_scan_menu();
    ui->btn_scan->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->btn_scan, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { scan_menu->popup(ui->btn_scan->mapToGlobal(at)); });

    const QPair<QString, QString> problem = port_problem();
    if (!problem.first.isEmpty())
        show_message(problem.first, problem.second);
    update_pages_enabled();
}

// A copy that cannot receive the device's reports would show values the
// device never confirmed: its pages stay disabled, and nothing is sent.
void Vanto_Widget::update_pages_enabled()
{
    const bool hears = workdata->hearsReports();
    const bool answers = missing_device.isEmpty() && !device_silent;
    // Disabling would take the focus from a field the user is typing in, and
    // with it the edit: the field stays as it is through a brief silence,
    // and the pages go grey once the user has ended the edit.
    if (!(hears && answers) && edit_end->unfinished())
        return;
    ui->stackedWidget->setEnabled(hears && answers);
}

void Vanto_Widget::addScanAddresses(const QList<QHostAddress> &addresses)
{
    for (const QHostAddress &a : addresses)
        if (!session_addresses.contains(a))
            session_addresses << a;
    update_scan_targets();
}

void Vanto_Widget::update_scan_targets()
{
    QList<QHostAddress> targets = session_addresses;
    for (const QString &text : std::as_const(remembered_addresses)) {
        const QHostAddress a(text);
        if (!targets.contains(a))
            targets << a;
    }
    fourScren->setAddedTargets(targets);
}

QString Vanto_Widget::network_text(const NetworkTexts::Text &text, bool inEnglish, const QString &arg)
{
    QString s = QString::fromUtf8(inEnglish ? text.english : text.chinese);
    return arg.isNull() ? s : s.arg(arg);
}

void Vanto_Widget::show_network_message(const NetworkTexts::Text &text, const QString &arg, bool withPortProblem)
{
    QString en = network_text(text, true, arg);
    QString zh = network_text(text, false, arg);
    const QPair<QString, QString> problem = port_problem();
    if (withPortProblem && !problem.first.isEmpty()) {
        en += QStringLiteral(". ") + problem.first;
        zh += QStringLiteral("。") + problem.second;
    }
    show_message(en, zh);
}

QPair<QString, QString> Vanto_Widget::port_problem() const
{
    switch (workdata->portState()) {
    case Vanto7356_workdata::PortState::HeldByOtherProgram:
        return {network_text(NetworkTexts::PortHeld, true), network_text(NetworkTexts::PortHeld, false)};
    case Vanto7356_workdata::PortState::OtherCopyRunning:
        return {network_text(NetworkTexts::OtherCopy, true), network_text(NetworkTexts::OtherCopy, false)};
    case Vanto7356_workdata::PortState::LockUnavailable:
        return {network_text(NetworkTexts::LockUnavailable, true), network_text(NetworkTexts::LockUnavailable, false)};
    case Vanto7356_workdata::PortState::Bound:
    case Vanto7356_workdata::PortState::Relayed:
        break;
    }
    return {};
}

void Vanto_Widget::scanAtStart()
{
    if (UserConfig::startScan())
        on_btn_scan_clicked();
}

void Vanto_Widget::on_btn_scan_clicked()
{
    scan_started_with = workdata->deviceAddress();
    if (!fourScren->SendBroadcast()) {
        show_network_message(NetworkTexts::NotSent);
        return;
    }
    if (fourScren->scanPortTaken()) {
        const QString port = QString::number(fourScren->wantedScanPort());
        show_message(network_text(NetworkTexts::Scanning, true) + QLatin1Char(' ')
                         + network_text(NetworkTexts::ScanPortTaken, true, port),
                     network_text(NetworkTexts::Scanning, false) + QLatin1Char(' ')
                         + network_text(NetworkTexts::ScanPortTaken, false, port));
    } else {
        show_network_message(NetworkTexts::Scanning, QString(), false);
    }
    scanning_texts = message_texts;
}

void Vanto_Widget::show_dev_name()
{
    rebuild_device_list(fourScren->isScanning());
}

// The device the user works on stays listed and selected whatever a scan
// hears: while the scan may still hear from it, and after a scan without
// it, as not answering (the user switches explicitly). Without such a
// device the one worked on last time is preferred while the scan may still
// hear from it, else the first listed device is selected. The list is in a
// stable order: by name, then address.
void Vanto_Widget::rebuild_device_list(bool mayWait)
{
    // While the tool looks for a device at its new address, the list keeps
    // it under the address it is listed with.
    const QString selected = moving_from().isEmpty() ? workdata->deviceAddress() : moving_from();
    const QString wanted = selected.isEmpty() ? last_device : selected;

    QVector<DevEntry> entries;
    bool heard = false;
    for (int i = 0; i < fourScren->GetDevCount(); ++i) {
        const DevEntry &entry = fourScren->device(i);
        if (!FourScren::isListed(entry))
            continue;
        entries << entry;
        heard = heard || (!selected.isEmpty() && address_of(entry) == selected);
    }
    if (!selected.isEmpty() && !heard) {
        for (const DevEntry &e : std::as_const(listed_devices))
            if (address_of(e) == selected) {
                entries << e;
                break;
            }
        if (!mayWait)
            missing_device = selected;
    }
    if (heard)
        missing_device.clear();
    std::stable_sort(entries.begin(), entries.end(), [](const DevEntry &a, const DevEntry &b) {
        const QString an = ValueCodes::displayName(QString::fromLatin1(a.name, a.nameLength));
        const QString bn = ValueCodes::displayName(QString::fromLatin1(b.name, b.nameLength));
        return an != bn ? an < bn : a.address < b.address;
    });
    int keep = -1;
    for (int i = 0; i < entries.size() && keep < 0; ++i)
        if (!wanted.isEmpty() && address_of(entries.at(i)) == wanted)
            keep = i;

    rebuilding_list = true;
    ui->comboBox_devName->clear();
    listed_devices = entries;
    for (int i = 0; i < entries.size(); ++i)
        ui->comboBox_devName->addItem(device_item_text(i));
    if (keep >= 0)
        ui->comboBox_devName->setCurrentIndex(keep); // still rebuilding: selects nothing anew
    rebuilding_list = false;

    const bool holding = keep < 0 && mayWait && !wanted.isEmpty();
    if (keep >= 0) {
        if (address_of(listed_devices.at(keep)) != selected) // the last device answered
            on_comboBox_devName_currentIndexChanged(keep);
        else if (!mayWait && heard && selected == scan_started_with)
            ask_device(); // it answered the scan: its settings may have changed meanwhile
    } else if (!holding && !listed_devices.isEmpty()) {
        on_comboBox_devName_currentIndexChanged(ui->comboBox_devName->currentIndex());
    }
    update_pages_enabled();

    if (!ui->comboBox_devName->currentText().isEmpty() && !workdata->deviceAddress().isEmpty())
        show_main_panel(true);
}

QString Vanto_Widget::device_item_text(int index) const
{
    const DevEntry &entry = listed_devices.at(index);
    const QString address = address_of(entry);
    QString text = ValueCodes::displayName(QString::fromLatin1(entry.name, entry.nameLength)) + Separator + address;
    if (address == workdata->deviceAddress() && (address == missing_device || device_silent))
        text += network_text(NetworkTexts::ListedSilent, english());
    return text;
}

void Vanto_Widget::refresh_device_items()
{
    const QScopedValueRollback<bool> quiet(rebuilding_list, true);
    for (int i = 0; i < listed_devices.size() && i < ui->comboBox_devName->count(); ++i)
        ui->comboBox_devName->setItemText(i, device_item_text(i));
}

// A report from the selected device: it answers (again), under the name it
// reports now.
void Vanto_Widget::device_reported(const QString &reportedName)
{
    const QString address = workdata->deviceAddress();
    if (missing_device == address)
        missing_device.clear();
    for (DevEntry &entry : listed_devices) {
        if (address_of(entry) != address)
            continue;
        const QByteArray name = reportedName.toLatin1().left(FourScren::MaxNameLength);
        // Discovery lists a name up to its first "-": keep that form.
        const QByteArray listed = name.left(name.indexOf('-') < 0 ? name.size() : name.indexOf('-'));
        // A report holds 16 characters of a longer name: that is no rename.
        const QByteArray now(entry.name, entry.nameLength);
        if (!listed.isEmpty() && now != listed && !(listed.size() == 16 && now.startsWith(listed))) {
            std::memcpy(entry.name, listed.constData(), size_t(listed.size()));
            entry.nameLength = listed.size();
        }
    }
    refresh_device_items();
    update_pages_enabled();
}

int Vanto_Widget::listed_answer_count() const
{
    int n = 0;
    for (int i = 0; i < fourScren->GetDevCount(); ++i) {
        const DevEntry &entry = fourScren->device(i);
        if (FourScren::isListed(entry))
            ++n;
    }
    return n;
}

void Vanto_Widget::scan_finished()
{
    const int found = listed_answer_count();
    // A scan nobody answered leaves the list as it was.
    if (found > 0)
        rebuild_device_list(false);
    // A message given since the scan started is newer news: it stays.
    if (message_texts != scanning_texts)
        return;
    if (found == 0)
        show_network_message(NetworkTexts::NoneAnswered);
    else if (found == 1)
        show_network_message(NetworkTexts::OneFound);
    else
        show_network_message(NetworkTexts::ManyFound, QString::number(found));
}

void Vanto_Widget::device_answering(bool answering)
{
    device_silent = !answering;
    refresh_device_items();
    update_pages_enabled();
    if (!answering) {
        show_network_message(NetworkTexts::NotAnswering, workdata->deviceAddress());
        silence_texts = message_texts;
    } else if (message_texts == silence_texts) {
        clear_message();
    }
}

void Vanto_Widget::fill_scan_menu()
{
    const bool en = english();
    scan_menu->clear();
    QAction *add = scan_menu->addAction(network_text(NetworkTexts::MenuAdd, en));
    add->setObjectName(QStringLiteral("action_add_scan_address"));
    connect(add, &QAction::triggered, this, &Vanto_Widget::ask_scan_address);

    // One submenu for good: clear() leaves submenus alive.
    auto *remove = scan_menu->findChild<QMenu *>(QStringLiteral("menu_remove_scan_address"));
    if (!remove) {
        remove = new QMenu(scan_menu);
        remove->setObjectName(QStringLiteral("menu_remove_scan_address"));
    }
    remove->clear();
    remove->setTitle(network_text(NetworkTexts::MenuRemove, en));
    scan_menu->addMenu(remove);
    for (const QString &address : std::as_const(remembered_addresses)) {
        QAction *a = remove->addAction(address);
        a->setData(address);
        connect(a, &QAction::triggered, this, [this, address] { remove_scan_address(address); });
    }
    if (remembered_addresses.isEmpty())
        remove->addAction(network_text(NetworkTexts::MenuNone, en))->setEnabled(false);
}

void Vanto_Widget::ask_scan_address()
{
    const bool en = english();
    auto *dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("dialog_scan_address"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(network_text(NetworkTexts::DialogTitle, en));
    dialog->setLabelText(network_text(NetworkTexts::DialogLabel, en));
    dialog->setInputMode(QInputDialog::TextInput);
    connect(dialog, &QInputDialog::textValueSelected, this, &Vanto_Widget::add_scan_address);
    dialog->open();
}

bool Vanto_Widget::add_scan_address(const QString &text)
{
    const QHostAddress address = ScanAddresses::parse(text);
    if (address.isNull()) {
        // Shown as typed, but short: it is a status line.
        show_network_message(NetworkTexts::BadAddress, text.trimmed().left(40), false);
        return false;
    }
    const QString dotted = address.toString();
    if (!remembered_addresses.contains(dotted)) {
        remembered_addresses << dotted;
        UserConfig::setScanAddresses(remembered_addresses);
        update_scan_targets();
    }
    show_network_message(NetworkTexts::AddressAdded, dotted, false);
    return true;
}

void Vanto_Widget::remove_scan_address(const QString &address)
{
    if (!remembered_addresses.removeAll(address))
        return;
    UserConfig::setScanAddresses(remembered_addresses);
    update_scan_targets(); // the menu is filled anew when it opens
    show_network_message(NetworkTexts::AddressRemoved, address, false);
}

void Vanto_Widget::on_comboBox_devName_currentTextChanged(const QString &)
{
}

void Vanto_Widget::on_comboBox_devName_currentIndexChanged(int index)
{
    if (rebuilding_list || index < 0 || index >= listed_devices.size())
        return;
    const DevEntry &entry = listed_devices.at(index);
    const QString address = address_of(entry);
    if (address != workdata->deviceAddress()) {
        // Another device: what the last one reported and any search for it end here.
        device_shown.reset();
        stop_following_move();
        forget_changes();
        missing_device.clear();
        device_silent = false;
    }
    workdata->select_device(address, entry.id[0], entry.id[1]);
    ask_device();
    refresh_device_items();
    update_pages_enabled();
    last_device = address;
    UserConfig::setLastDevice(address);

    ui->lineEdit_page6_ip_address->setText(address);
    ui->lineEdit_page6_subnet_mask->setText(QStringLiteral("255.255.255.0"));
    const QStringList numbers = address.split(QLatin1Char('.'));
    if (numbers.size() >= 4)
        ui->lineEdit_page6_gateway->setText(numbers.mid(0, 3).join(QLatin1Char('.')) + QStringLiteral(".1"));
}

void Vanto_Widget::on_lineEdit_page1_custom_name_editingFinished()
{
    // Only a name the user changed goes out: merely leaving the field must
    // not rename the device (to "QUAD SPLIT", say, or a name it reported
    // longer than the field lets anyone type). Nor one that discovery could
    // not find the device by again. Nor one whose edit the tool, not the
    // user, ended by taking the focus: it stays in the field.
    QLineEdit *field = ui->lineEdit_page1_custom_name;
    const QString text = field->text();
    if (!edit_end->endedByUser(field) || !field->isModified() || !DeviceSettings::checkDeviceName(text, nullptr))
        return;
    quint8 block[100] = {};
    const QByteArray latin = text.toLatin1();
    std::copy(latin.cbegin(), latin.cend(), block);
    if (textMaySend()) {
        workdata->send_custom_name(block, latin.size() + 1);
        field->setModified(false);
    }
}
