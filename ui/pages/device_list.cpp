#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "fourscren.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QHostAddress>

namespace {
const QString Separator = QStringLiteral("------");
}

void Vanto_Widget::on_btn_scan_clicked()
{
    fourScren->SendBroadcast();
}

void Vanto_Widget::show_dev_name()
{
    // Rebuilding the list must not move the user off the device they work on:
    // the list's own selection changes are held back until it is complete.
    const QString selected = workdata->deviceAddress();
    rebuilding_list = true;
    ui->comboBox_devName->clear();
    listed_devices.clear();
    int keep = -1;
    for (int i = 0; i < fourScren->GetDevCount(); ++i) {
        const DevEntry &entry = fourScren->device(i);
        const QString address = QHostAddress(entry.address).toString();
        const QString name = QString::fromLatin1(entry.name, entry.nameLength);
        if (name.contains(QLatin1String("5862")))
            continue;
        if (keep < 0 && !selected.isEmpty() && address == selected)
            keep = listed_devices.size();
        listed_devices << entry;
        ui->comboBox_devName->addItem(ValueCodes::displayName(name) + Separator + address);
    }
    if (keep >= 0)
        ui->comboBox_devName->setCurrentIndex(keep); // still rebuilding: selects nothing anew
    rebuilding_list = false;
    if (keep < 0 && ui->comboBox_devName->count() > 0)
        on_comboBox_devName_currentIndexChanged(ui->comboBox_devName->currentIndex());

    if (!ui->comboBox_devName->currentText().isEmpty())
        show_main_panel(true);
}

void Vanto_Widget::on_comboBox_devName_currentTextChanged(const QString &)
{
}

void Vanto_Widget::on_comboBox_devName_currentIndexChanged(int index)
{
    if (rebuilding_list)
        return;
    const QStringList parts = ui->comboBox_devName->currentText().split(Separator);
    if (parts.size() < 2 || index < 0 || index >= listed_devices.size())
        return;
    const QString &address = parts.at(1);
    const DevEntry &entry = listed_devices.at(index);
    workdata->select_device(address, entry.id[0], entry.id[1]);
    workdata->send_read_all();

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
    // longer than the field lets anyone type).
    QLineEdit *field = ui->lineEdit_page1_custom_name;
    const QString text = field->text();
    if (text.isEmpty() || !field->isModified())
        return;
    quint8 block[100] = {};
    const QByteArray latin = text.left(99).toLatin1();
    std::copy(latin.cbegin(), latin.cend(), block);
    if (textMaySend()) {
        workdata->send_custom_name(block, latin.size() + 1);
        field->setModified(false);
    }
}
