#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "value_codes.h"

void Vanto_Widget::reading_device_information(QByteArray data)
{
    // A report too short to hold every field is not applied at all.
    if (const std::optional<StatusReport> report = StatusReport::fromFrame(data))
        apply_report(*report);
}

// The link decodes each report once (statusReport); this applies it.
void Vanto_Widget::apply_report(const StatusReport &report)
{
    // Defaults or a file are going into the widgets to be sent: the device's
    // answer to what is sent then shows its state.
    if (loading_settings)
        return;
    const SettingsRecord &r = report.record;
    using DeviceSettings::GlobalId;
    // A change not yet read back stays as the user made it: this report may
    // have left the device before the change arrived there.
    auto held = [this](const QString &key) { return read_back->holds(key); };
    auto heldGlobal = [&held](GlobalId id) { return held(QString::fromLatin1(DeviceSettings::global(id).cliKey)); };
    QPair<QString, QString> kept = take_read_back(report);

    applying_report = true;
    // The preview's sheets are set once, as they stand at the end: a report
    // changing both colours of a label, or the border's colour and switch,
    // would otherwise restyle the same widgets twice.
    preview->beginBatch();
    if (!user_is_editing(ui->lineEdit_page1_custom_name) && !heldGlobal(GlobalId::Name))
        show_text(ui->lineEdit_page1_custom_name, ValueCodes::displayName(r.deviceName));
    show_text(ui->lineEdit_page1_firmware_version, report.firmwareText());
    if (!heldGlobal(GlobalId::OutputFormat))
        ui->comboBox_page2_output_format->setCurrentIndex(r.outputFormat);
    show_text(ui->lineEdit_page1_output_status, ui->comboBox_page2_output_format->currentText());
    if (!heldGlobal(GlobalId::BorderColor))
        ui->comboBox_page2_border_color->setCurrentIndex(r.borderColor);
    if (!heldGlobal(GlobalId::Layout))
        btnGrpMode_clicked(uint8_t(r.layoutMode));
    if (!heldGlobal(GlobalId::BorderEnable))
        apply_border_enable(r.borderEnable);
    if (!heldGlobal(GlobalId::CharacterSize))
        ui->comboBox_page6_character_size->setCurrentIndex(r.characterSize);
    // One pass per input: the lists of different pages do not affect each other.
    for (int i = 0; i < ValueCodes::InputCount; ++i) {
        for (const ColumnUi &c : column_table()) {
            const DeviceSettings::InputColumn &link = DeviceSettings::column(c.id);
            if (held(link.cliKeyFor(i)))
                continue;
            DeviceSettings::Value value = link.get(r, i);
            if (link.fromReport)
                value.index = link.fromReport(quint8(value.index));
            put_column(c, i, value);
        }
    }
    if (!heldGlobal(GlobalId::AudioSource))
        ui->comboBox_page2_switch_source->setCurrentIndex(report.audioSource);
    show_umd_captions();
    preview->endBatch();
    applying_report = false;
    device_shown = DeviceSettings::shownRecord(r);
    device_firmware = report.firmwareText();
    moved_device_answered();
    device_reported(r.deviceName);
    if (!kept.first.isEmpty())
        show_message(kept.first, kept.second);
}
