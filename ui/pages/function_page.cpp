#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QScopedValueRollback>
#include <QTimer>

void Vanto_Widget::wait_events(int ms)
{
    // Events, clicks and reports included, are handled while it waits;
    // a timer ends the wait, so nothing spins.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Vanto_Widget::run_button_action(QPushButton *button, const std::function<void()> &action)
{
    // The green face shows for a moment before the action, so the press is seen.
    button->setStyleSheet(active_button_style);
    wait_events(200);
    action();
    button->setStyleSheet(normal_button_style);
}

void Vanto_Widget::on_btn_page6_apply_clicked()
{
    run_button_action(ui->btn_page6_apply, [this] {
        const QLineEdit *const fields[] = {ui->lineEdit_page6_ip_address, ui->lineEdit_page6_subnet_mask,
                                           ui->lineEdit_page6_gateway};
        quint8 block[12] = {};
        for (int f = 0; f < 3; ++f) {
            // Four numbers 0 to 255 and nothing else: a wrong number could
            // make the device unreachable. Blanks around the text are forgiven.
            if (!DeviceSettings::parseIPv4(fields[f]->text().trimmed(), block + 4 * f)) {
                static const char *const en[] = {"IP address", "subnet mask", "gateway"};
                static const char *const zh[] = {"IP地址", "子网掩码", "网关"};
                show_message(QStringLiteral("Not sent: the %1 must be four numbers 0-255, like 192.168.1.20.")
                                 .arg(QLatin1String(en[f])),
                             QStringLiteral("未发送：%1必须是四个0-255的数字，例如 192.168.1.20。")
                                 .arg(QString::fromUtf8(zh[f])));
                return;
            }
        }
        clear_message();
        workdata->send_network_address(block, 12);
    });
}

SettingsRecord Vanto_Widget::record_from_widgets() const
{
    SettingsRecord r;
    for (const DeviceSettings::GlobalSetting &g : DeviceSettings::globalSettings()) {
        if (!g.field)
            continue;
        const QComboBox *list = global_list(g.id);
        r.*g.field = list ? list->currentIndex() : layout_mode;
    }
    for (int i = 0; i < ValueCodes::InputCount; ++i)
        for (const ColumnUi &c : column_table())
            DeviceSettings::column(c.id).set(r, i, column_value(c, i));
    return r;
}

void Vanto_Widget::send_whole_record()
{
    const QByteArray record = record_from_widgets().encode();
    std::copy(record.cbegin(), record.cend(), settings_record);
    workdata->send_settings_record(settings_record, SettingsRecord::Size);
}

void Vanto_Widget::on_btn_page6_apply_2_clicked()
{
    run_button_action(ui->btn_page6_apply_2, [this] { send_whole_record(); });
}

void Vanto_Widget::on_btn_page6_load_defaults_clicked()
{
    {
        // Held until this press is done with the widgets, even when another
        // press runs inside its wait and ends first.
        const QScopedValueRollback<bool> guard(loading_settings, true);
        ui->btn_page6_load_defaults->setStyleSheet(active_button_style);
        ui->btn_page6_apply_2->setVisible(false);
        wait_events(200);
        put_settings(DeviceSettings::defaultsRecord());
    }
    on_btn_page6_apply_2_clicked();
    ui->btn_page6_load_defaults->setStyleSheet(normal_button_style);
}

void Vanto_Widget::on_btn_page6_save_to_custom1_clicked()
{
    run_button_action(ui->btn_page6_save_to_custom1, [this] { workdata->send_save_to_custom(1); });
}

void Vanto_Widget::on_btn_page6_save_to_custom2_clicked()
{
    run_button_action(ui->btn_page6_save_to_custom2, [this] { workdata->send_save_to_custom(2); });
}

void Vanto_Widget::on_comboBox_page6_character_size_currentIndexChanged(int index)
{
    if (listMaySend())
        workdata->send_character_size(quint8(index));
}

void Vanto_Widget::on_comboBox_page6_setting_currentIndexChanged(int index)
{
    ui->btn_page6_apply_2->setVisible(index != 0);
}
