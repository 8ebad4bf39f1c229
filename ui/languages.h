#pragma once

namespace Languages {

// The display languages, in the order of the language list: the name the
// list shows and the catalogue's locale (resources/translations/
// qx7316_LOCALE.ts). English is the source text and has no catalogue. A
// language is its catalogue and one line here.
struct Language {
    const char *name;
    const char *locale;
};
inline constexpr Language List[] = {
    {"English", ""},
    {"中文", "zh_CN"},
};

// The lists that read differently in Chinese. Item order is the value code order.
inline constexpr const char *const OnOffZh[] = {"关闭边框", "打开边框"};
inline constexpr const char *const BorderColorsZh[] = {"白色", "红色", "绿色", "蓝色"};
inline constexpr const char *const ThreePositionsZh[] = {"左", "中", "右"};
inline constexpr const char *const TwoPositionsZh[] = {"左", "右"};
inline constexpr const char *const ColorsZh[] = {
    "黑色", "蓝色", "红色", "洋酒红", "绿色", "青色", "黄色", "白色",
    "灰色", "紫红", "淡蓝色", "淡绿色", "淡青色", "淡黄色", "透明", "半透明",
};
inline constexpr const char *const ChannelsZh[] = {"通道1-2", "通道3-4", "通道5-6", "通道7-8",
                                   "通道9-10", "通道11-12", "通道13-14", "通道15-16"};
inline constexpr const char *const CharacterSizesZh[] = {"小", "中", "大"};
inline constexpr const char *const ApplyModesZh[] = {"自动应用", "手动应用"};

} // namespace Languages
