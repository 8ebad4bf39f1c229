#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSettings>

namespace {
const QString FileName = QStringLiteral("userSettings_qx7316.ini");

// UMD texts beyond Latin-1 are stored as UTF-8 text, as Qt 6 always does.
void useUtf8(QSettings &file)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    file.setIniCodec("UTF-8");
#else
    Q_UNUSED(file);
#endif
}
}

// The keys in the order the file is written and read. "Postion" is spelled
// so in every file already written, and stays so.
QVector<Vanto_Widget::FileKey> Vanto_Widget::settings_file_keys() const
{
    QVector<FileKey> keys{
        {QStringLiteral("Page_Scale/Output_Format"), ui->comboBox_page2_output_format, nullptr},
        {QStringLiteral("Page_Scale/Border_Color"), ui->comboBox_page2_border_color, nullptr},
        {QStringLiteral("Page_Scale/Output_Layouts"), nullptr, nullptr},
        {QStringLiteral("Page_Scale/Border_Enable"), ui->comboBox_page2_border_enable, nullptr},
        {QStringLiteral("Page_Scale/Character_Size"), ui->comboBox_page6_character_size, nullptr},
    };
    auto key = [](const char *section, const char *name, int n) {
        return QStringLiteral("%1/%2%3").arg(QLatin1String(section), QLatin1String(name)).arg(n);
    };
    for (int n = 1; n <= 4; ++n) {
        const InputRow &r = rows[size_t(n - 1)];
        keys << FileKey{key("Page_Overlay", "Umd_Enable_Line_", n), r.umdEnable, nullptr}
             << FileKey{key("Page_Overlay", "Umd_Postion_Line_", n), r.umdPosition, nullptr}
             << FileKey{key("Page_Overlay", "Umd_Text_Color_Line_", n), r.umdTextColor, nullptr}
             << FileKey{key("Page_Overlay", "Umd_Back_Color_Line_", n), r.umdBackgroundColor, nullptr}
             << FileKey{key("Page_Overlay", "Umd_Char_Line_", n), nullptr, r.umdText};
    }
    for (int n = 1; n <= 4; ++n) {
        const InputRow &r = rows[size_t(n - 1)];
        keys << FileKey{key("Page_Audio", "Audio_Enable_Line_", n), r.meterEnable, nullptr}
             << FileKey{key("Page_Audio", "Audio_Postion_Line_", n), r.meterPosition, nullptr}
             << FileKey{key("Page_Audio", "Audio_In_Ch_Line_", n), r.meterChannel, nullptr};
    }
    for (int n = 1; n <= 4; ++n) {
        const InputRow &r = rows[size_t(n - 1)];
        keys << FileKey{key("Page_Input", "Input_Enable_Line_", n), r.statusEnable, nullptr}
             << FileKey{key("Page_Input", "Input_Postion_Line_", n), r.statusPosition, nullptr}
             << FileKey{key("Page_Input", "Input_Text_Color_Line_", n), r.statusTextColor, nullptr}
             << FileKey{key("Page_Input", "Input_Back_Color_Line_", n), r.statusBackgroundColor, nullptr};
    }
    return keys;
}

void Vanto_Widget::on_btn_page6_save_settings_clicked()
{
    run_button_action(ui->btn_page6_save_settings, [this] {
        QSettings file(FileName, QSettings::IniFormat);
        useUtf8(file);
        for (const FileKey &k : settings_file_keys()) {
            if (k.list)
                file.setValue(k.key, k.list->currentIndex());
            else if (k.text)
                file.setValue(k.key, k.text->text());
            else
                file.setValue(k.key, int(layout_mode));
        }
        file.sync();
        if (file.status() != QSettings::NoError)
            show_message("Settings not saved: cannot write userSettings_qx7316.ini here.",
                         "设置未保存：无法写入 userSettings_qx7316.ini。");
        else
            clear_message();
    });
}

void Vanto_Widget::on_btn_page6_load_settings_clicked()
{
    // Without a readable file there is nothing to load: loading it anyway
    // would put zeros everywhere and send them to the device.
    const QFileInfo info(FileName);
    if (!info.isFile() || !info.isReadable()) {
        run_button_action(ui->btn_page6_load_settings, [this] {
            show_message("No settings loaded: userSettings_qx7316.ini is missing or unreadable.",
                         "未加载设置：userSettings_qx7316.ini 不存在或无法读取。");
        });
        return;
    }

    {
        // Held until this press is done with the widgets (see Load Defaults).
        const QScopedValueRollback<bool> guard(loading_settings, true);
        ui->btn_page6_load_settings->setStyleSheet(active_button_style);
        wait_events(200);
        QSettings file(FileName, QSettings::IniFormat);
        useUtf8(file);
        const QVector<FileKey> keys = settings_file_keys();
        for (int i = 0; i < keys.size(); ++i) {
            if (i == 5)
                ui->lineEdit_page1_custom_name->setText(QStringLiteral("QUAD SPLIT"));
            const FileKey &k = keys.at(i);
            const QVariant value = file.value(k.key);
            if (k.list)
                k.list->setCurrentIndex(value.toInt());
            else if (k.text)
                k.text->setText(value.toString());
            else
                btnGrpMode_clicked(uint8_t(value.toInt() & 0xFF));
        }
    }
    clear_message();
    on_btn_page6_apply_2_clicked();
    ui->btn_page6_load_settings->setStyleSheet(normal_button_style);
}
