#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QWidget>
#include <array>
#include <functional>

#include "fourscren.h"
#include "settings_record.h"

class Vanto7356_workdata;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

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
    void on_comboBox_page3_umd_enable_1_currentIndexChanged(int index) { umdEnableChanged(0, index); }
    void on_comboBox_page3_umd_enable_2_currentIndexChanged(int index) { umdEnableChanged(1, index); }
    void on_comboBox_page3_umd_enable_3_currentIndexChanged(int index) { umdEnableChanged(2, index); }
    void on_comboBox_page3_umd_enable_4_currentIndexChanged(int index) { umdEnableChanged(3, index); }
    void on_comboBox_page3_position_1_currentIndexChanged(int index) { umdPositionChanged(0, index); }
    void on_comboBox_page3_position_2_currentIndexChanged(int index) { umdPositionChanged(1, index); }
    void on_comboBox_page3_position_3_currentIndexChanged(int index) { umdPositionChanged(2, index); }
    void on_comboBox_page3_position_4_currentIndexChanged(int index) { umdPositionChanged(3, index); }
    void on_comboBox_page3_text_color_1_currentIndexChanged(int index) { umdTextColorChanged(0, index); }
    void on_comboBox_page3_text_color_2_currentIndexChanged(int index) { umdTextColorChanged(1, index); }
    void on_comboBox_page3_text_color_3_currentIndexChanged(int index) { umdTextColorChanged(2, index); }
    void on_comboBox_page3_text_color_4_currentIndexChanged(int index) { umdTextColorChanged(3, index); }
    void on_comboBox_page3_background_color_1_currentIndexChanged(int index) { umdBackgroundColorChanged(0, index); }
    void on_comboBox_page3_background_color_2_currentIndexChanged(int index) { umdBackgroundColorChanged(1, index); }
    void on_comboBox_page3_background_color_3_currentIndexChanged(int index) { umdBackgroundColorChanged(2, index); }
    void on_comboBox_page3_background_color_4_currentIndexChanged(int index) { umdBackgroundColorChanged(3, index); }
    void on_lineEdit_page3_content_1_editingFinished() { umdTextFinished(0); }
    void on_lineEdit_page3_content_2_editingFinished() { umdTextFinished(1); }
    void on_lineEdit_page3_content_3_editingFinished() { umdTextFinished(2); }
    void on_lineEdit_page3_content_4_editingFinished() { umdTextFinished(3); }
    void on_comboBox_page4_meter_enable_1_currentIndexChanged(int index) { meterEnableChanged(0, index); }
    void on_comboBox_page4_meter_enable_2_currentIndexChanged(int index) { meterEnableChanged(1, index); }
    void on_comboBox_page4_meter_enable_3_currentIndexChanged(int index) { meterEnableChanged(2, index); }
    void on_comboBox_page4_meter_enable_4_currentIndexChanged(int index) { meterEnableChanged(3, index); }
    void on_comboBox_page4_position_1_currentIndexChanged(int index) { meterPositionChanged(0, index); }
    void on_comboBox_page4_position_2_currentIndexChanged(int index) { meterPositionChanged(1, index); }
    void on_comboBox_page4_position_3_currentIndexChanged(int index) { meterPositionChanged(2, index); }
    void on_comboBox_page4_position_4_currentIndexChanged(int index) { meterPositionChanged(3, index); }
    void on_comboBox_page4_channel_1_currentIndexChanged(int index) { meterChannelChanged(0, index); }
    void on_comboBox_page4_channel_2_currentIndexChanged(int index) { meterChannelChanged(1, index); }
    void on_comboBox_page4_channel_3_currentIndexChanged(int index) { meterChannelChanged(2, index); }
    void on_comboBox_page4_channel_4_currentIndexChanged(int index) { meterChannelChanged(3, index); }
    void on_comboBox_page5_status_enable_1_currentIndexChanged(int index) { statusEnableChanged(0, index); }
    void on_comboBox_page5_status_enable_2_currentIndexChanged(int index) { statusEnableChanged(1, index); }
    void on_comboBox_page5_status_enable_3_currentIndexChanged(int index) { statusEnableChanged(2, index); }
    void on_comboBox_page5_status_enable_4_currentIndexChanged(int index) { statusEnableChanged(3, index); }
    void on_comboBox_page5_position_1_currentIndexChanged(int index) { statusPositionChanged(0, index); }
    void on_comboBox_page5_position_2_currentIndexChanged(int index) { statusPositionChanged(1, index); }
    void on_comboBox_page5_position_3_currentIndexChanged(int index) { statusPositionChanged(2, index); }
    void on_comboBox_page5_position_4_currentIndexChanged(int index) { statusPositionChanged(3, index); }
    void on_comboBox_page5_text_color_1_currentIndexChanged(int index) { statusTextColorChanged(0, index); }
    void on_comboBox_page5_text_color_2_currentIndexChanged(int index) { statusTextColorChanged(1, index); }
    void on_comboBox_page5_text_color_3_currentIndexChanged(int index) { statusTextColorChanged(2, index); }
    void on_comboBox_page5_text_color_4_currentIndexChanged(int index) { statusTextColorChanged(3, index); }
    void on_comboBox_page5_background_color_1_currentIndexChanged(int index) { statusBackgroundColorChanged(0, index); }
    void on_comboBox_page5_background_color_2_currentIndexChanged(int index) { statusBackgroundColorChanged(1, index); }
    void on_comboBox_page5_background_color_3_currentIndexChanged(int index) { statusBackgroundColorChanged(2, index); }
    void on_comboBox_page5_background_color_4_currentIndexChanged(int index) { statusBackgroundColorChanged(3, index); }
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
    // The widgets of one input, on every page and in the preview, so that
    // what the form repeats four times is written once.
    struct InputRow {
        QComboBox *umdEnable, *umdPosition, *umdTextColor, *umdBackgroundColor;
        QLineEdit *umdText;
        QComboBox *meterEnable, *meterPosition, *meterChannel;
        QComboBox *statusEnable, *statusPosition, *statusTextColor, *statusBackgroundColor;
        QGroupBox *window;
        QLabel *umdLabel, *osdLabel, *meterLabel;
    };

    // Main window (vanto_widget.cpp)
    void build_rows();
    void setup_look();
    void show_main_panel(bool visible);
    bool listMaySend() const { return !applying_report && !loading_settings && !switching_language; }
    bool textMaySend() const { return !applying_report && !loading_settings; }
    void setup_input_guards();
    void setup_tab_order();
    // The status line; it keeps both languages so a switch can follow.
    void show_message(const QString &english, const QString &chinese);
    void show_message(const char *english, const char *chinese);
    void clear_message();
    bool english() const;

    // Navigation and languages (navigation.cpp, languages.cpp)
    void setup_navigation();
    void fill_output_lists(bool english);
    void refill_columns(const QVector<QPair<QComboBox *InputRow::*, QStringList>> &columns);
    void fill_umd_lists(bool english);
    void fill_meter_lists(bool english);
    void fill_status_lists(bool english);
    void fill_function_lists(bool english);
    QVector<QComboBox *> language_kept_boxes() const;

    // Output page and preview (pages/output_page.cpp, pages/quad_preview.cpp)
    void setup_mode_buttons();
    void apply_border_enable(int index);
    void reset_mode_buttons();
    void compose_umd_style(int i);
    void compose_status_style(int i);
    void apply_border_style();
    void clear_window_borders();
    void show_all_windows();
    void arrange_preview(int mode);

    // Overlay pages (pages/overlay_pages.cpp)
    void umdEnableChanged(int i, int index);
    void umdPositionChanged(int i, int index);
    void umdTextColorChanged(int i, int index);
    void umdBackgroundColorChanged(int i, int index);
    void umdTextFinished(int i);
    void meterEnableChanged(int i, int index);
    void meterPositionChanged(int i, int index);
    void meterChannelChanged(int i, int index);
    void statusEnableChanged(int i, int index);
    void statusPositionChanged(int i, int index);
    void statusTextColorChanged(int i, int index);
    void statusBackgroundColorChanged(int i, int index);

    // Function page and settings file (pages/function_page.cpp, pages/settings_file.cpp)
    void wait_events(int ms);
    void run_button_action(QPushButton *button, const std::function<void()> &action);
    SettingsRecord record_from_widgets() const;
    void send_whole_record();
    void load_defaults_into_widgets();

    // One key of the settings file and its control: a list, a UMD text,
    // or neither for the layout mode.
    struct FileKey {
        QString key;
        QComboBox *list;
        QLineEdit *text;
    };
    QVector<FileKey> settings_file_keys() const;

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
    QString umd_text_color[4];
    QString umd_background_color[4];
    QString status_text_color[4];
    QString status_background_color[4];
    QString border_color_name;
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
    QLabel *label_message = nullptr;
    QPair<QString, QString> message_texts; // English, Chinese
};
