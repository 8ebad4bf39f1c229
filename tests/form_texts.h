/*
 * Holds expected interface texts as constant tables, with no code that runs. One table ties a
 * widget's object name to its English and Chinese text; the others give only the Chinese items of
 * a list, where the position of an entry is its meaning. The texts are typed out here and not read
 * from the form, so a wording changed there has to be changed here too.
 */
#pragma once

#include "version.h"

// The form's texts as a user reads them in each language, by object name:
// what a language switch must show, independent of the program's catalogue.
namespace FormTexts {

// Holds bare pointers to string literals, which live as long as the program, so nothing is owned
// or freed.
struct WidgetText {
    const char *objectName;
    const char *english;
    const char *chinese;
};

// The version label; the number is the project's version (version.h).
inline constexpr const char VersionEn[] = "Version:" QX_VERSION;
// The label and the number are joined at compile time, so QX_VERSION must be a string literal. The
// Chinese part is more than one byte per character and has to be decoded as such, not as Latin-1.
inline constexpr const char VersionZh[] = "版本:" QX_VERSION;

// The object name is the key, because texts repeat: "Position" stands on three pages and "Apply"
// on two buttons. Names and texts are exact, down to spelling and spaces.
inline constexpr WidgetText Texts[] = {
    {"btn_scan", "SCANNING", "扫描"},
    {"label_language", "LANGUAGE", "语言"},
    {"btn_status", "STATUS", "状态"},
    {"btn_scaling", "OUTPUT", "输出"},
    {"btn_overlay", "UMD CHAR", "UMD 字符"},
    {"btn_audio_meter", "AUDIO METER", "音频柱"},
    {"btn_staus_display", "OSD STAUS", "OSD 状态"},
    {"btn_func", "FUNC", "功能"},
    {"label_page1_custom_name", "Custom Name", "设备名称"},
    {"label_page1_firmware_version", "Firmware Version", "硬件版本"},
    {"label_page1_output_status", "Output Status", "输出状态"},
    {"label_page2_output_format", "Output Format", "输出格式"},
    {"label_page2_switch_source", "Switch Audio Source", "切换音频源"},
    {"label_page2_border_enable", "Border Enable", "边框启用"},
    {"label_page2_border_color", "Border Color", "边框颜色"},
    {"label_page3_umd_enable", "UMD Enable", "UMD 启用"},
    {"label_page3_position", "Position", "位置"},
    {"label_page3_text_color", "Text Color", "文字颜色"},
    {"label_page3_background_color", "Background Color", "背景颜色"},
    {"label_page3_content", "Content", "内容"},
    {"label_page4_meter_enable", "Meter Enable", "音频柱启用"},
    {"label_page4_position", "Position", "位置"},
    {"label_page4_channel", "Channel", "通道"},
    {"label_page4_sdi_in1", "SDI IN1", "SDI 输入1"},
    {"label_page4_sdi_in2", "SDI IN2", "SDI 输入2"},
    {"label_page4_sdi_in3", "SDI IN3", "SDI 输入3"},
    {"label_page4_sdi_in4", "SDI IN4", "SDI 输入4"},
    {"label_page5_status_enable", "Status Enable", "状态启用"},
    {"label_page5_position", "Position", "位置"},
    {"label_page5_text_color", "Text Color", "文字颜色"},
    {"label_page5_background_color", "Background Color", "背景颜色"},
    {"label_page3_sdi_in1", "SDI IN1", "SDI 输入1"},
    {"label_page3_sdi_in2", "SDI IN2", "SDI 输入2"},
    {"label_page3_sdi_in3", "SDI IN3", "SDI 输入3"},
    {"label_page3_sdi_in4", "SDI IN4", "SDI 输入4"},
    {"label_page5_sdi_in1", "SDI IN1", "SDI 输入1"},
    {"label_page5_sdi_in2", "SDI IN2", "SDI 输入2"},
    {"label_page5_sdi_in3", "SDI IN3", "SDI 输入3"},
    {"label_page5_sdi_in4", "SDI IN4", "SDI 输入4"},
    {"label_page6_character_size", "Character Size", "字符大小"},
    {"label_page6_setting", "Setting", "设置"},
    {"btn_page6_save_settings", "Save Settings", "保存设置"},
    {"btn_page6_load_settings", "Load Settings", "加载设置"},
    {"btn_page6_save_to_custom1", "Save to Custom1", "保存到自定义 1"},
    {"btn_page6_save_to_custom2", "Save to Custom2", "保存到自定义 2"},
    {"btn_page6_load_defaults", "Load Defaults", "加载默认"},
    {"label_page6_ip_address", "IP Address", "IP地址"},
    {"label_page6_subnet_mask", "Subnet Mask", "子网掩码"},
    {"label_page6_gateway", "Gateway", "网关"},
    {"btn_page6_apply", "Apply", "应用"},
    {"label_version", VersionEn, VersionZh},
    {"btn_page6_apply_2", "Apply", "应用"},
};


// The lists that read differently in Chinese, item order the value code order.
inline constexpr const char *const OnOffZh[] = {"关闭边框", "打开边框"};
// Inserting or swapping an entry shifts the codes after it. Border colour 3 is blue, the fourth
// entry.
inline constexpr const char *const BorderColorsZh[] = {"白色", "红色", "绿色", "蓝色"};
// Code 1 is the middle and 2 the right, so right has a different code here than in the
// two-position list below.
inline constexpr const char *const ThreePositionsZh[] = {"左", "中", "右"};
// Without a middle, right is code 1. The meter position sends that as 2 on the wire, so the index
// here is not the wire byte.
inline constexpr const char *const TwoPositionsZh[] = {"左", "右"};
// One numbering serves text and background colours, for UMD and status alike: 6 is yellow, 10
// light blue, 13 light yellow. The last two entries, 14 and 15, are transparent and half
// transparent.
inline constexpr const char *const ColorsZh[] = {
    "黑色", "蓝色", "红色", "洋酒红", "绿色", "青色", "黄色", "白色",
    "灰色", "紫红", "淡蓝色", "淡绿色", "淡青色", "淡黄色", "透明", "半透明",
};
// Entry i names the channel pair 2i + 1 and 2i + 2, so code 7 is channels 15-16.
inline constexpr const char *const ChannelsZh[] = {"通道1-2", "通道3-4", "通道5-6", "通道7-8",
                                   "通道9-10", "通道11-12", "通道13-14", "通道15-16"};
// Code 2 is the large size, the last entry.
inline constexpr const char *const CharacterSizesZh[] = {"小", "中", "大"};
// Automatic apply is index 0 and manual apply index 1.
inline constexpr const char *const ApplyModesZh[] = {"自动应用", "手动应用"};

} // namespace FormTexts
