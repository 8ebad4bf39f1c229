#pragma once

// The two display languages: every widget text and every list that reads
// differently in English and Chinese. Item order is the value code order.
namespace Languages {

struct WidgetText {
    const char *objectName;
    const char *english;
    const char *chinese;
};

extern const WidgetText Texts[52];

// Chinese items of the lists whose English items live with the value codes.
extern const char *const OnOffZh[2];
extern const char *const BorderColorsZh[4];
extern const char *const ThreePositionsZh[3];
extern const char *const TwoPositionsZh[2];
extern const char *const ColorsZh[16];
extern const char *const ChannelsZh[8];
extern const char *const CharacterSizesZh[3];
extern const char *const ApplyModesZh[2];

} // namespace Languages
