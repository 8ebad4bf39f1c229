#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "settings_file.h"

#include <QScopedValueRollback>

void Vanto_Widget::on_btn_page6_save_settings_clicked()
{
    run_button_action(ui->btn_page6_save_settings, [this] {
        QString why, note;
        if (!SettingsFile::write(SettingsFile::defaultFileName(), record_from_widgets(), &why, &note))
            show_message(QStringLiteral("Settings not saved: cannot write userSettings_qx7316.ini here (%1).").arg(why),
                         QStringLiteral("设置未保存：无法写入 userSettings_qx7316.ini（%1）。").arg(why));
        else if (!note.isEmpty())
            show_message(QStringLiteral("Settings saved; the other entries of the old userSettings_qx7316.ini "
                                        "were not kept (%1).").arg(note),
                         QStringLiteral("设置已保存；旧 userSettings_qx7316.ini 中的其他条目未保留（%1）。").arg(note));
        else
            clear_message();
    });
}

void Vanto_Widget::on_btn_page6_load_settings_clicked()
{
    SettingsRecord record;
    QString why;
    bool loaded = false;
    {
        // Held until this press is done with the widgets (see Load Defaults).
        const QScopedValueRollback<bool> guard(loading_settings, true);
        ui->btn_page6_load_settings->setStyleSheet(active_button_style);
        wait_events(200);
        // Without a readable file that holds settings there is nothing to load:
        // loading it anyway would put zeros everywhere and send them to the device.
        loaded = SettingsFile::read(SettingsFile::defaultFileName(), &record, &why);
        if (loaded)
            put_settings(record);
    }
    if (loaded) {
        clear_message();
        on_btn_page6_apply_2_clicked();
    } else {
        show_message(QStringLiteral("No settings loaded: userSettings_qx7316.ini is missing, unreadable or "
                                    "not a settings file (%1).").arg(why),
                     QStringLiteral("未加载设置：userSettings_qx7316.ini 不存在、无法读取或不是设置文件（%1）。").arg(why));
    }
    ui->btn_page6_load_settings->setStyleSheet(normal_button_style);
}
