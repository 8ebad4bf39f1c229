#pragma once

#include "scan_addresses.h"

#include <QPair>
#include <QString>

// What the function page's whole-device actions ask and say, both
// languages. %1, %2... as each text names them; a device is named as
// "NAME (ADDRESS)".
namespace ActionTexts {
using Text = NetworkTexts::Text;

// A text in both languages with its %1, %2... filled in: English, Chinese.
template <class... Args>
QPair<QString, QString> fill(const Text &text, const Args &...args)
{
    QString en = QString::fromUtf8(text.english);
    QString zh = QString::fromUtf8(text.chinese);
    if constexpr (sizeof...(Args) > 0) {
        en = en.arg(args...);
        zh = zh.arg(args...);
    }
    return {en, zh};
}

inline constexpr Text ConfirmTitle{"Please confirm", "请确认"};
inline constexpr Text Yes{"Yes", "是"};
inline constexpr Text Cancel{"Cancel", "取消"};

inline constexpr Text NoDevice{"%1 not done: no device is selected — scan first",
                               "未执行%1：没有选中的设备 — 请先扫描"};
inline constexpr Text NotAnswering{"%1 not done: %2 is not answering — nothing was sent",
                                   "未执行%1：%2 没有应答 — 未发送任何内容"};
inline constexpr Text Cancelled{"%1 cancelled: nothing was sent to %2", "已取消%1：未向 %2 发送任何内容"};
// A press while another whole-device action runs: %1 the press, %2 the running one.
inline constexpr Text StillRunning{"%1 not done: %2 is still running", "未执行%1：%2仍在进行"};

inline constexpr Text LoadDefaults{"Load Defaults", "加载默认设置"};
inline constexpr Text LoadSettings{"Load Settings", "加载设置"};
inline constexpr Text SaveToCustom{"Save to Custom%1", "保存到 Custom%1"};
inline constexpr Text NetworkApply{"Network change", "网络设置修改"};
inline constexpr Text ApplySettings{"Apply", "应用"};

inline constexpr Text ConfirmDefaults{
    "Reset %1 to its factory settings?\n\nEvery setting on every page changes on the device at once.",
    "将 %1 恢复为出厂设置？\n\n设备上所有页面的设置都会立即改变。"};
inline constexpr Text DefaultsLoaded{"Defaults loaded to %1", "已将出厂设置加载到 %1"};

inline constexpr Text ConfirmPreset{"Overwrite preset Custom%1 on %2 with the device's current settings?",
                                    "用设备当前的设置覆盖 %2 上的预设 Custom%1？"};
inline constexpr Text PresetSaved{"Saved to Custom%1 on %2", "已保存到 %2 的 Custom%1"};

inline constexpr Text ConfirmLoad{"Load %1 into %2?%5\n\n%3 setting(s) differ from the device's:\n%4",
                                  "将 %1 加载到 %2？%5\n\n有 %3 项设置与设备当前的不同：\n%4"};
inline constexpr Text MoreDifferences{"… and %1 more", "… 另有 %1 项"};
inline constexpr Text FileMatches{"%1 holds the settings %2 has already: nothing was sent",
                                  "%1 中的设置与 %2 当前的相同：未发送任何内容"};
inline constexpr Text SettingsLoaded{"Loaded %1 of %2 settings from %3 to %4", "已从 %3 加载 %1/%2 项设置到 %4"};
inline constexpr Text SettingsKept{" (%1 kept as the device has them)", "（%1 项保持设备当前的值）"};
// Under the Load question and after the closing line: %1 the keys.
inline constexpr Text TextsCut{"\nCut to 16 characters: %1.", "\n已截为 16 个字符：%1。"};
inline constexpr Text TextsNotReadBack{
    "\nSent as typed, but the device reports only the low byte of each character back: %1.",
    "\n按原文发送，但设备只回报每个字符的低字节：%1。"};
// Told once, when a UMD text the device cannot report whole is first sent.
inline constexpr Text TextNotReadBack{
    "\"%1\" was sent as typed; the device reports only the low byte of each character back, so the window "
    "keeps showing the text as sent while the device's report agrees with it.",
    "\"%1\" 已按原文发送；设备只回报每个字符的低字节，因此只要设备的回报与之相符，窗口就继续显示所发送的文字。"};
inline constexpr Text NotLoaded{"Settings not loaded: %1", "未加载设置：%1"};
inline constexpr Text SettingsSaved{"Settings saved to %1", "设置已保存到 %1"};
inline constexpr Text NotSaved{"Settings not saved: %1", "设置未保存：%1"};
inline constexpr Text SaveSettings{"Save Settings", "保存设置"};
inline constexpr Text FileCancelled{"%1 cancelled", "已取消%1"};
inline constexpr Text ConfirmReplace{"%1 exists already.\n\nReplace it?", "%1 已存在。\n\n是否替换？"};
// Where a file came from, as its [Device] group says: %1 the device, %2 when
// (local time). The first two go under the Load question, the others after
// the line that says the file was loaded.
inline constexpr Text AskFileFrom{"\nThe file was saved from %1 on %2.", "\n该文件于 %2 保存自 %1。"};
inline constexpr Text AskFileFromUndated{"\nThe file was saved from %1.", "\n该文件保存自 %1。"};
inline constexpr Text LoadedFrom{" (saved from %1 on %2)", "（于 %2 保存自 %1）"};
inline constexpr Text LoadedFromUndated{" (saved from %1)", "（保存自 %1）"};
// The file dialog's words.
inline constexpr Text SettingsFiles{"Settings files (*.ini)", "设置文件 (*.ini)"};
inline constexpr Text AllFiles{"All files (*)", "所有文件 (*)"};
inline constexpr Text LookIn{"Look in:", "查找范围："};
inline constexpr Text FileNameLabel{"File name:", "文件名："};
inline constexpr Text FileTypeLabel{"Files of type:", "文件类型："};
inline constexpr Text SaveButton{"Save", "保存"};
inline constexpr Text OpenButton{"Open", "打开"};
inline constexpr Text OtherKeysDropped{" — the old file's other entries were not kept: %1",
                                       " — 旧文件中的其他条目未保留：%1"};

inline constexpr Text ConfirmNetwork{
    "Change the network settings of %1?\n\nIP address: %2 → %3\nSubnet mask: %4\nGateway: %5\n\n"
    "The device will answer only at its new address.",
    "修改 %1 的网络设置？\n\nIP地址：%2 → %3\n子网掩码：%4\n网关：%5\n\n设备之后只在新地址上应答。"};
inline constexpr Text NetworkSent{"Network settings sent to %1", "网络设置已发送到 %1"};
inline constexpr Text Moving{"Looking for %1 at its new address %2…", "正在新地址 %2 上查找 %1…"};
inline constexpr Text Moved{"%1 now answers at %2", "%1 现在在 %2 上应答"};
inline constexpr Text KeptAddress{"%1 did not take the new address %2: it still answers at %3",
                                  "%1 没有使用新地址 %2：它仍在 %3 上应答"};
inline constexpr Text Lost{"%1 answers neither at %2 nor at %3 — scan to find it",
                           "%1 在 %2 和 %3 上都没有应答 — 请重新扫描查找"};
} // namespace ActionTexts
