#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "address_rules.h"
#include "device_action.h"
#include "device_settings.h"
#include "fourscren.h"
#include "look.h"
#include "overlay_pages.h"
#include "read_back.h"
#include "scan_addresses.h"
#include "settings_file_actions.h"
#include "settings_record.h"
#include "user_config.h"
#include "value_codes.h"
#include "whole_device_actions.h"

class DeviceList;
class LanguageSwitch;
class Vanto7356_workdata;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class SettingsPages;
class StatusLine;
class UserEditEnd;

namespace Ui {
class Vanto_Widget;
}

// The main window: the form, the two link objects and the wiring of its
// parts. Every handler of the window is one of its slots, forwarding to the
// part that owns it; the settings pages are SettingsPages.
class Vanto_Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Vanto_Widget(QWidget *parent = nullptr);
    ~Vanto_Widget() override;

    // The two link objects, for the program's start options and for tests.
    FourScren *scanner() const { return fourScren; }
    Vanto7356_workdata *dataLink() const { return workdata; }

    // Last message shown to the user in the status line (empty if none).
    QString statusMessage() const;

    // Addresses every scan of this run also asks (not remembered).
    void addScanAddresses(const QList<QHostAddress> &addresses);
    // The addresses the user added, kept between runs.
    QStringList rememberedScanAddresses() const;

    // Whether Load Defaults, Load Settings, Save to Custom and the network
    // Apply ask before they act (on unless the user turned it off).
    void setConfirmActions(bool on) { device_action->setConfirm(on); }
    // Whether a whole-device action runs: reading, asking or in its pause.
    bool deviceActionRunning() const { return device_action->running(); }
    // The button's active face before an action acts, and how long a whole-
    // device action waits for the device's report (tests shorten them).
    void setActionTimes(int faceMs, int replyMs);
    // Every timing of the whole-device actions, the search for a device at
    // its new address included.
    void setActionTimes(const DeviceAction::Times &times) { device_action->setTimes(times); }
    // How often the selected device is read while it is selected; 0: never.
    void setPollInterval(int ms);
    // How long the user's changes must pause before the device is read back
    // (tests shorten it).
    static constexpr int ReadBackPauseMs = ReadBack::PauseMs;
    void setReadBackPause(int ms);
    // True while changes wait for their read-back's read-all to leave.
    bool readBackDue() const;
    // Whether changes are read back (on unless turned off, for tests of
    // other things that count every frame).
    void setReadBack(bool on);

    // Scans once, as a press of SCANNING does, unless the user turned the
    // start scan off in the configuration. The program calls it at start.
    void scanAtStart();

private slots:
    void on_btn_scan_clicked();
    void show_dev_name();
    void on_comboBox_devName_currentTextChanged(const QString &arg1);
    void reading_device_information(QByteArray data);
    void btnGrp_clicked(uint8_t idx);
    void on_lineEdit_page1_custom_name_editingFinished();
    void on_comboBox_page2_output_format_currentIndexChanged(int index);
    void on_comboBox_page2_border_enable_currentIndexChanged(int index);
    void on_comboBox_page2_border_color_currentIndexChanged(int index);
    void btnGrpMode_clicked(uint8_t idx);
    void on_comboBox_page3_umd_enable_1_currentIndexChanged(int index) { columnChanged(Column::UmdEnable, 0, index); }
    void on_comboBox_page3_umd_enable_2_currentIndexChanged(int index) { columnChanged(Column::UmdEnable, 1, index); }
    void on_comboBox_page3_umd_enable_3_currentIndexChanged(int index) { columnChanged(Column::UmdEnable, 2, index); }
    void on_comboBox_page3_umd_enable_4_currentIndexChanged(int index) { columnChanged(Column::UmdEnable, 3, index); }
    void on_comboBox_page3_position_1_currentIndexChanged(int index) { columnChanged(Column::UmdPosition, 0, index); }
    void on_comboBox_page3_position_2_currentIndexChanged(int index) { columnChanged(Column::UmdPosition, 1, index); }
    void on_comboBox_page3_position_3_currentIndexChanged(int index) { columnChanged(Column::UmdPosition, 2, index); }
    void on_comboBox_page3_position_4_currentIndexChanged(int index) { columnChanged(Column::UmdPosition, 3, index); }
    void on_comboBox_page3_text_color_1_currentIndexChanged(int index) { columnChanged(Column::UmdTextColor, 0, index); }
    void on_comboBox_page3_text_color_2_currentIndexChanged(int index) { columnChanged(Column::UmdTextColor, 1, index); }
    void on_comboBox_page3_text_color_3_currentIndexChanged(int index) { columnChanged(Column::UmdTextColor, 2, index); }
    void on_comboBox_page3_text_color_4_currentIndexChanged(int index) { columnChanged(Column::UmdTextColor, 3, index); }
    void on_comboBox_page3_background_color_1_currentIndexChanged(int index) { columnChanged(Column::UmdBackgroundColor, 0, index); }
    void on_comboBox_page3_background_color_2_currentIndexChanged(int index) { columnChanged(Column::UmdBackgroundColor, 1, index); }
    void on_comboBox_page3_background_color_3_currentIndexChanged(int index) { columnChanged(Column::UmdBackgroundColor, 2, index); }
    void on_comboBox_page3_background_color_4_currentIndexChanged(int index) { columnChanged(Column::UmdBackgroundColor, 3, index); }
    void on_lineEdit_page3_content_1_editingFinished() { umdTextFinished(0); }
    void on_lineEdit_page3_content_2_editingFinished() { umdTextFinished(1); }
    void on_lineEdit_page3_content_3_editingFinished() { umdTextFinished(2); }
    void on_lineEdit_page3_content_4_editingFinished() { umdTextFinished(3); }
    void on_comboBox_page4_meter_enable_1_currentIndexChanged(int index) { columnChanged(Column::MeterEnable, 0, index); }
    void on_comboBox_page4_meter_enable_2_currentIndexChanged(int index) { columnChanged(Column::MeterEnable, 1, index); }
    void on_comboBox_page4_meter_enable_3_currentIndexChanged(int index) { columnChanged(Column::MeterEnable, 2, index); }
    void on_comboBox_page4_meter_enable_4_currentIndexChanged(int index) { columnChanged(Column::MeterEnable, 3, index); }
    void on_comboBox_page4_position_1_currentIndexChanged(int index) { columnChanged(Column::MeterPosition, 0, index); }
    void on_comboBox_page4_position_2_currentIndexChanged(int index) { columnChanged(Column::MeterPosition, 1, index); }
    void on_comboBox_page4_position_3_currentIndexChanged(int index) { columnChanged(Column::MeterPosition, 2, index); }
    void on_comboBox_page4_position_4_currentIndexChanged(int index) { columnChanged(Column::MeterPosition, 3, index); }
    void on_comboBox_page4_channel_1_currentIndexChanged(int index) { columnChanged(Column::MeterChannel, 0, index); }
    void on_comboBox_page4_channel_2_currentIndexChanged(int index) { columnChanged(Column::MeterChannel, 1, index); }
    void on_comboBox_page4_channel_3_currentIndexChanged(int index) { columnChanged(Column::MeterChannel, 2, index); }
    void on_comboBox_page4_channel_4_currentIndexChanged(int index) { columnChanged(Column::MeterChannel, 3, index); }
    void on_comboBox_page5_status_enable_1_currentIndexChanged(int index) { columnChanged(Column::StatusEnable, 0, index); }
    void on_comboBox_page5_status_enable_2_currentIndexChanged(int index) { columnChanged(Column::StatusEnable, 1, index); }
    void on_comboBox_page5_status_enable_3_currentIndexChanged(int index) { columnChanged(Column::StatusEnable, 2, index); }
    void on_comboBox_page5_status_enable_4_currentIndexChanged(int index) { columnChanged(Column::StatusEnable, 3, index); }
    void on_comboBox_page5_position_1_currentIndexChanged(int index) { columnChanged(Column::StatusPosition, 0, index); }
    void on_comboBox_page5_position_2_currentIndexChanged(int index) { columnChanged(Column::StatusPosition, 1, index); }
    void on_comboBox_page5_position_3_currentIndexChanged(int index) { columnChanged(Column::StatusPosition, 2, index); }
    void on_comboBox_page5_position_4_currentIndexChanged(int index) { columnChanged(Column::StatusPosition, 3, index); }
    void on_comboBox_page5_text_color_1_currentIndexChanged(int index) { columnChanged(Column::StatusTextColor, 0, index); }
    void on_comboBox_page5_text_color_2_currentIndexChanged(int index) { columnChanged(Column::StatusTextColor, 1, index); }
    void on_comboBox_page5_text_color_3_currentIndexChanged(int index) { columnChanged(Column::StatusTextColor, 2, index); }
    void on_comboBox_page5_text_color_4_currentIndexChanged(int index) { columnChanged(Column::StatusTextColor, 3, index); }
    void on_comboBox_page5_background_color_1_currentIndexChanged(int index) { columnChanged(Column::StatusBackgroundColor, 0, index); }
    void on_comboBox_page5_background_color_2_currentIndexChanged(int index) { columnChanged(Column::StatusBackgroundColor, 1, index); }
    void on_comboBox_page5_background_color_3_currentIndexChanged(int index) { columnChanged(Column::StatusBackgroundColor, 2, index); }
    void on_comboBox_page5_background_color_4_currentIndexChanged(int index) { columnChanged(Column::StatusBackgroundColor, 3, index); }
    void on_btn_page6_save_settings_clicked() { file_actions->save(); }
    void on_btn_page6_load_settings_clicked() { file_actions->load(); }
    void on_btn_page6_save_to_custom1_clicked() { device_actions->saveToCustom(1); }
    void on_btn_page6_save_to_custom2_clicked() { device_actions->saveToCustom(2); }
    void on_btn_page6_load_defaults_clicked() { device_actions->loadDefaults(); }
    void on_btn_page6_apply_clicked() { device_actions->applyNetwork(); }
    void on_comboBox_page6_character_size_currentIndexChanged(int index);
    void on_comboBox_language_currentIndexChanged(int index);
    void on_comboBox_devName_currentIndexChanged(int index);
    void on_btn_page6_apply_2_clicked() { device_actions->applyRecord(); }
    void on_comboBox_page6_setting_currentIndexChanged(int index) { device_actions->settingChosen(index); }
    void on_comboBox_page2_switch_source_currentIndexChanged(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Main window (vanto_widget.cpp)
    void setup_look();
    // The language of the list's item `index` for the whole application,
    // and every text of the window in the language now installed.
    void set_language(int index);
    void retranslate();
    void show_main_panel(bool visible);
    void apply_report(const StatusReport &report);
    bool listMaySend() const;
    void setup_input_guards();
    void setup_tab_order();

    // The device list and scanning (device_list.*), and what the window
    // does with its news (vanto_widget.cpp).
    void setup_device_list();
    void device_reported(const QString &reportedName);
    void show_network_message(const char *source, const QString &arg = QString(), bool withPortProblem = true);

    // The settings pages (settings_pages.*, output_page.*, overlay_pages.*):
    // what other parts of the window ask of them.
    std::array<QPushButton *, 6> navigation_buttons() const;
    using Column = OverlayPages::Column;
    using ColumnUi = OverlayPages::ColumnUi;
    // Defaults or a file into the pages, nothing sent while they go in.
    void put_settings(const SettingsRecord &record);
    void columnChanged(Column id, int i, int index);
    void umdTextFinished(int i);
    // The whole-device and settings-file actions (whole_device_actions.*,
    // settings_file_actions.*, sharing device_action.*) and what they need of
    // the window (vanto_widget.cpp).
    void setup_actions();
    void relabel_moved_device(const QString &from, const QString &to);
    void moved_device_answered() { device_actions->deviceAnswered(); }
    QString moving_from() const { return device_actions->movingFrom(); }
    void stop_following_move() { device_actions->stopFollowing(); }
    void update_pages_enabled();
    // Read-back and polling: forwarders to ReadBack (vanto_widget.cpp)
    void setup_read_back();
    void ask_device();
    DeviceSettings::Value shown_value(const DeviceSettings::CliEntry &e) const;
    StatusLine::Message take_read_back(const StatusReport &report);
    void forget_changes(); // another device: its changes are not this one's

    Ui::Vanto_Widget *ui;
    LanguageSwitch *language_switch;
    FourScren *fourScren;
    Vanto7356_workdata *workdata;
    SettingsPages *pages = nullptr; // the pages, their preview and what fills them

    StatusLine *status_line = nullptr;
    DeviceList *device_list = nullptr;
    // The selected device's settings as its last report showed them.
    std::optional<SettingsRecord> device_shown;
    QString device_firmware; // as the same report gave it
    ReadBack *read_back = nullptr;
    DeviceAction *device_action = nullptr; // the whole-device action that runs
    WholeDeviceActions *device_actions = nullptr;
    SettingsFileActions *file_actions = nullptr;
    UserEditEnd *edit_end = nullptr; // who ended the edit of a typed text
};
