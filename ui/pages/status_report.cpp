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
    ui->lineEdit_page1_custom_name->setText(ValueCodes::displayName(r.deviceName));
    ui->lineEdit_page1_firmware_version->setText(report->firmwareText());
    ui->comboBox_page2_output_format->setCurrentIndex(r.outputFormat);
    ui->lineEdit_page1_output_status->setText(ui->comboBox_page2_output_format->currentText());
    ui->comboBox_page2_border_color->setCurrentIndex(r.borderColor);
    btnGrpMode_clicked(uint8_t(r.layoutMode));
    apply_border_enable(r.borderEnable);
    ui->comboBox_page6_character_size->setCurrentIndex(r.characterSize);
    // One pass per input: the lists of different pages do not affect each other.
    for (size_t i = 0; i < 4; ++i) {
        const InputRow &row = rows[i];
        const UmdSettings &u = r.umd[i];
        row.umdEnable->setCurrentIndex(u.enable);
        row.umdPosition->setCurrentIndex(u.position);
        row.umdTextColor->setCurrentIndex(u.textColor);
        row.umdBackgroundColor->setCurrentIndex(u.backgroundColor);
        row.umdText->setText(u.text);
        const MeterSettings &m = r.meter[i];
        row.meterEnable->setCurrentIndex(m.enable);
        row.meterPosition->setCurrentIndex(ValueCodes::meterPositionFromReport(quint8(m.position)));
        row.meterChannel->setCurrentIndex(m.channel);
        const StatusSettings &s = r.status[i];
        row.statusEnable->setCurrentIndex(s.enable);
        row.statusPosition->setCurrentIndex(s.position);
        row.statusTextColor->setCurrentIndex(s.textColor);
        row.statusBackgroundColor->setCurrentIndex(s.backgroundColor);
    }
    ui->comboBox_page2_switch_source->setCurrentIndex(report->audioSource);
    applying_report = false;
}
