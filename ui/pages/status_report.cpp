#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "value_codes.h"

void Vanto_Widget::reading_device_information(QByteArray data)
{
    // A report too short to hold every field is not applied at all.
    const std::optional<StatusReport> report = StatusReport::fromFrame(data);
    if (!report)
        return;
    const SettingsRecord &r = report->record;

    applying_report = true;
    // The preview's sheets are set once, as they stand at the end: a report
    // changing both colours of a label, or the border's colour and switch,
    // would otherwise restyle the same widgets twice.
    batching_styles = true;
    show_text(ui->lineEdit_page1_custom_name, ValueCodes::displayName(r.deviceName));
    show_text(ui->lineEdit_page1_firmware_version, report->firmwareText());
    ui->comboBox_page2_output_format->setCurrentIndex(r.outputFormat);
    show_text(ui->lineEdit_page1_output_status, ui->comboBox_page2_output_format->currentText());
    ui->comboBox_page2_border_color->setCurrentIndex(r.borderColor);
    btnGrpMode_clicked(uint8_t(r.layoutMode));
    apply_border_enable(r.borderEnable);
    ui->comboBox_page6_character_size->setCurrentIndex(r.characterSize);
    // One pass per input: the lists of different pages do not affect each other.
    for (int i = 0; i < ValueCodes::InputCount; ++i) {
        for (const ColumnUi &c : column_table()) {
            const DeviceSettings::InputColumn &link = DeviceSettings::column(c.id);
            DeviceSettings::Value value = link.get(r, i);
            if (link.fromReport)
                value.index = link.fromReport(quint8(value.index));
            put_column(c, i, value);
        }
    }
    ui->comboBox_page2_switch_source->setCurrentIndex(report->audioSource);
    flush_styles();
    applying_report = false;
    device_shown = DeviceSettings::shownRecord(r);
    device_firmware = report->firmwareText();
    moved_device_answered();
}
