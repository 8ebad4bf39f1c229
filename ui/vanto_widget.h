#pragma once

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QVector>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "address_rules.h"
#include "device_settings.h"
#include "fourscren.h"
#include "quad_preview.h"
#include "read_back.h"
#include "scan_addresses.h"
#include "settings_record.h"
#include "value_codes.h"

class DeviceAction;
class Vanto7356_workdata;
class QButtonGroup;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class UserEditEnd;

namespace SettingsFile {
struct SourceDevice;
struct LoadResult;
}

namespace Ui {
class Vanto_Widget;
}

// The main window. Every handler of the window is one of its slots; the
// pages of the settings area live in ui/pages/, one unit each.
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
    QStringList rememberedScanAddresses() const { return remembered_addresses; }

    // Whether Load Defaults, Load Settings, Save to Custom and the network
    // Apply ask before they act (on unless the user turned it off).
    void setConfirmActions(bool on) { confirm_actions = on; }
    // Whether a whole-device action runs: reading, asking or in its pause.
    bool deviceActionRunning() const;
    // The button's active face before an action acts, and how long a whole-
    // device action waits for the device's report (tests shorten them).
    void setActionTimes(int faceMs, int replyMs);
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
    void on_btn_page6_save_settings_clicked();
    void on_btn_page6_load_settings_clicked();
    void on_btn_page6_save_to_custom1_clicked();
    void on_btn_page6_save_to_custom2_clicked();
    void on_btn_page6_load_defaults_clicked();
    void on_btn_page6_apply_clicked();
    void on_comboBox_page6_character_size_currentIndexChanged(int index);
    void on_comboBox_language_currentIndexChanged(int index);
    void on_comboBox_devName_currentIndexChanged(int index);
    void on_btn_page6_apply_2_clicked();
    void on_comboBox_page6_setting_currentIndexChanged(int index);
    void on_comboBox_page2_switch_source_currentIndexChanged(int index);

private:
    // The widgets of one input on every page, so that what the form repeats
    // four times is written once. The preview's widgets are QuadPreview's.
    struct InputRow {
        QComboBox *umdEnable, *umdPosition, *umdTextColor, *umdBackgroundColor;
        QLineEdit *umdText;
        QComboBox *meterEnable, *meterPosition, *meterChannel;
        QComboBox *statusEnable, *statusPosition, *statusTextColor, *statusBackgroundColor;
    };

    // Main window (vanto_widget.cpp)
    void build_rows();
    void setup_preview();
    void setup_look();
    void show_main_panel(bool visible);
    void apply_report(const StatusReport &report);
    bool listMaySend() const { return !applying_report && !loading_settings && !switching_language; }
    bool textMaySend() const { return !applying_report && !loading_settings; }
    void setup_input_guards();
    void setup_tab_order();
    // The status line; it keeps both languages so a switch can follow.
    void show_message(const QString &english, const QString &chinese);
    void show_message(const char *english, const char *chinese);
    void clear_message();
    bool english() const;

    // Scanning, added addresses and the network's news (pages/device_list.cpp)
    void setup_scanning();
    void update_scan_targets();
    void rebuild_device_list(bool mayWait);
    int listed_answer_count() const;
    void scan_finished();
    void device_answering(bool answering);
    QString device_item_text(int index) const;
    void refresh_device_items();
    void device_reported(const QString &reportedName);
    void fill_scan_menu();
    void ask_scan_address();
    bool add_scan_address(const QString &text);
    void remove_scan_address(const QString &address);
    static QString network_text(const NetworkTexts::Text &text, bool inEnglish, const QString &arg = QString());
    void show_network_message(const NetworkTexts::Text &text, const QString &arg = QString(),
                              bool withPortProblem = true);
    QPair<QString, QString> port_problem() const;

    // Navigation and languages (navigation.cpp, languages.cpp)
    void setup_navigation();
    // STATUS, OUTPUT, UMD CHAR, AUDIO METER, OSD STAUS, FUNC: id = page index.
    std::array<QPushButton *, 6> navigation_buttons() const;
    void fill_output_lists(bool english);
    void refill_columns(const QVector<QPair<QComboBox *InputRow::*, QStringList>> &columns);
    void fill_overlay_lists(DeviceSettings::Overlay overlay, bool english);
    void fill_function_lists(bool english);
    QVector<QComboBox *> language_kept_boxes() const;

    // Output page (pages/output_page.cpp); the preview itself is quad_preview.*.
    void setup_mode_buttons();
    void apply_border_enable(int index);
    void show_mode_buttons(int on);
    void name_mode_buttons(bool english);
    static constexpr int FirstExtraLayout = 16; // layouts 17 to 20
    const QIcon &mode_icon(int id, bool lit);
    void show_umd_captions();

    // The settings of one input, one row each: the link's column, its widget
    // in the row, the Chinese items of its list, and for a colour the one
    // of the preview's label colours it paints (input_columns.cpp).
    using Column = DeviceSettings::InputColumnId;
    struct ColumnUi {
        Column id;
        QComboBox *InputRow::*list; // null for the UMD text
        QLineEdit *InputRow::*text; // the UMD text only
        bool enables;               // turns its overlay's other controls on and off
        QuadPreview::Colour colour; // colour lists: what they paint in the preview
        QStringList chinese;
    };
    static const QVector<ColumnUi> &column_table();
    static const ColumnUi &column_ui(Column id);
    DeviceSettings::Value column_value(const ColumnUi &c, int input) const;
    void put_column(const ColumnUi &c, int input, const DeviceSettings::Value &value);
    void put_settings(const SettingsRecord &record);
    static void show_text(QLineEdit *edit, const QString &text);

    // Overlay pages (pages/overlay_pages.cpp)
    void columnChanged(Column id, int i, int index);
    void umdTextFinished(int i);
    void tell_text_not_read_back(const QString &text);
    // Function page and settings file (pages/function_page.cpp, pages/settings_file.cpp)
    // The button's active face for a moment, the action, the normal face, then `then`.
    void run_button_action(QPushButton *button, const std::function<void()> &action,
                           const std::function<void()> &then);
    SettingsRecord record_from_widgets() const;
    void send_whole_record(const SettingsRecord &record, const std::function<void()> &then);
    QComboBox *global_list(DeviceSettings::GlobalId id) const; // null for the layout
    // Whole-device actions (pages/function_page.cpp): each starts through
    // device_action (refused while another runs), reads the device first,
    // asks, runs the button frame and says how it ended, which ends it.
    void confirm(const QString &english, const QString &chinese, const std::function<void()> &yes,
                 const std::function<void()> &no);
    // The question box itself (Yes, or Cancel by default), named for tests;
    // `then` learns whether the answer was Yes.
    void ask(const QString &english, const QString &chinese, const QString &objectName,
             const std::function<void(bool)> &then);
    QString device_label() const;
    // An action's name in both languages names it in the messages; `then`
    // runs once the device answered, else the action ends saying why.
    void when_device_ready(const QPair<QString, QString> &action, const std::function<void()> &then);
    void end_action(const QString &english, const QString &chinese);
    void say_cancelled(const QPair<QString, QString> &action, const QString &label);
    void save_to_custom(int slot, QPushButton *button);
    void ask_network(const AddressRules::NetworkSettings &wanted, const QString &oldAddress);
    void follow_moved_device(int attempt);
    void moved_device_answered();
    QString device_name_at(const QString &address) const;
    void update_pages_enabled();
    // Read-back and polling: forwarders to ReadBack (vanto_widget.cpp)
    void setup_read_back();
    void ask_device();
    DeviceSettings::Value shown_value(const DeviceSettings::CliEntry &e) const;
    QPair<QString, QString> take_read_back(const StatusReport &report);
    void forget_changes(); // another device: its changes are not this one's
    bool user_is_editing(const QWidget *widget) const;
    // Settings file (pages/settings_file.cpp)
    // `then` gets the file chosen, or an empty path when the user cancelled.
    void choose_settings_file(bool saving, const std::function<void(const QString &)> &then);
    void open_settings_file_dialog(QFileDialog *dialog, bool saving,
                                   const std::function<void(const QString &)> &then);
    void load_settings_file(const QString &path);
    void say_loaded(const QString &path, const SettingsFile::LoadResult &file, const QString &label,
                    const QPair<QString, QString> &notes);
    bool shown_source(SettingsFile::SourceDevice *source) const;

    Ui::Vanto_Widget *ui;
    FourScren *fourScren;
    Vanto7356_workdata *workdata;
    QString normal_button_style;
    QString active_button_style;
    QString page_combo_style;
    QString list_combo_style;
    QString line_edit_style;
    QButtonGroup *btnGrp = nullptr;
    QButtonGroup *btnGrpMode = nullptr;
    std::array<std::array<QIcon, 2>, ValueCodes::LayoutModeCount> mode_icons; // off, on; loaded when first shown
    std::unique_ptr<QuadPreview> preview; // the only code that touches the preview's widgets
    bool switching_language = false;
    bool loading_settings = false;
    bool applying_report = true; // nothing is sent before the first report
    quint8 layout_mode = 0;
    quint8 settings_record[SettingsRecord::Size];

    std::array<InputRow, 4> rows;
    // The device behind each list item. A copy, not a table index: unlisted
    // names make the two orders differ, and a new scan empties the table
    // while the list still shows the old devices.
    QVector<DevEntry> listed_devices;
    bool rebuilding_list = false;
    QPair<QString, QString> message_texts; // English, Chinese
    QPair<QString, QString> scanning_texts;  // what the running scan said
    QPair<QString, QString> silence_texts;   // what a silent device made us say
    QMenu *scan_menu = nullptr;
    QStringList remembered_addresses;
    QList<QHostAddress> session_addresses;
    QString last_device;
    bool confirm_actions = true;
    // The selected device's settings as its last report showed them.
    std::optional<SettingsRecord> device_shown;
    QString device_firmware; // as the same report gave it
    QString settings_folder; // where the settings file dialog opens
    // A device given a new address that the tool is looking for.
    QString moving_from;
    QString moving_to;
    int network_move = 0; // counts moves, so a stale follow-up step stops
    QString missing_device;     // selected, but the last scan did not hear it
    bool device_silent = false; // selected, and a read-all went unanswered
    QString scan_started_with;  // the device selected when the scan began
    ReadBack *read_back = nullptr;
    DeviceAction *device_action = nullptr; // the whole-device action that runs
    UserEditEnd *edit_end = nullptr; // who ended the edit of a typed text
};
