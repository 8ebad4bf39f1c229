#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The numbers a device setting travels as. For every list the code is the
// list's index, in commands, status reports, settings records and the
// settings file alike; the few exceptions have helpers below.
namespace ValueCodes {

constexpr quint16 DevicePort = 7000;

// Command codes of the device protocol.
enum Command : quint8 {
    ReadAll = 0x90,
    CustomName = 0x91,
    OutputFormat = 0x92,
    BorderColor = 0x93,
    LayoutMode = 0x94,
    UmdEnable = 0x95,
    UmdPosition = 0x96,
    UmdTextColor = 0x97,
    UmdBackgroundColor = 0x98,
    UmdText = 0x99,
    MeterEnable = 0x9A,
    MeterPosition = 0x9B,
    MeterChannel = 0x9E,
    StatusEnable = 0x9F,
    StatusTextColor = 0xA0,
    StatusBackgroundColor = 0xA1,
    StatusPosition = 0xA2,
    SaveToCustom = 0xA3,
    BorderEnable = 0xA4,
    CharacterSize = 0xA5,
    WholeRecord = 0xA6,
    NetworkAddress = 0xA7,
    AudioSource = 0x39,
    Discovery = 0xFF,
};

// Identification bytes: the tool's discovery request, and every frame a device sends.
constexpr quint8 ScanId4 = 0x81, ScanId5 = 0xFF;
constexpr quint8 DeviceId4 = 0xA3, DeviceId5 = 0xFF;

constexpr int InputCount = 4;
constexpr int LayoutModeCount = 20;
constexpr int ColorCount = 16;
constexpr int UmdTextMaxChars = 16;
constexpr int DeviceNameMaxChars = 16; // the report's 17-byte field keeps a zero after it

// English item texts, index = code. The Chinese sets live with the languages.
extern const char *const OutputFormats[16];
extern const char *const OnOff[2];
extern const char *const BorderColors[4];
extern const char *const ThreePositions[3]; // UMD and source status position
extern const char *const TwoPositions[2];   // audio meter position
extern const char *const Channels[8];
extern const char *const AudioSources[4];
extern const char *const CharacterSizes[3];
extern const char *const ApplyModes[2];
extern const char *const Colors[ColorCount];

// The layouts by what they show, index = code (the layout buttons carry
// pictures, no words). Lower case, ASCII, unique.
extern const char *const LayoutNames[LayoutModeCount];
// Layout codes in the reading order of the output page's twenty buttons:
// two rows counting down from the sixteenth layout, then the four more.
extern const int LayoutButtonOrder[LayoutModeCount];

// The words for the two states of an on/off list, index 0 off and 1 on,
// besides the list's own texts.
extern const char *const OffWords[4];
extern const char *const OnWords[4];

template <size_t N>
QStringList items(const char *const (&texts)[N])
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Audio meter position: the list has Left and Right, the meter command
// sends 0 and 2, and a report may say 1 or 2 for Right.
quint8 meterPositionToWire(int listIndex);
int meterPositionFromReport(quint8 value);

// Audio source: list index 0..3 is input 1..4 on the wire.
inline quint8 audioSourceToWire(int listIndex) { return quint8(listIndex + 1); }
inline int audioSourceFromReport(quint8 value) { return int(value) - 1; }

// The name a device reports is shown under the product's name when it is
// the factory name.
QString displayName(const QString &deviceName);

// A UMD text cut to the 16 UTF-16 units the field and the device hold,
// never between the two halves of a character outside the BMP.
QString cutUmdText(const QString &text);

// What a device reports of a UMD text it received with the UMD text
// command: the low byte of each UTF-16 unit, up to the first zero byte, as
// Latin-1 characters. A Latin-1 text without a zero reads back as it is.
QString reportedUmdText(const QString &sent);
bool readsBack(const QString &umdText);
// Two UMD texts agree when they are the same or one is what a device
// reports of the other: the one rule of read-back and file comparisons.
bool umdTextsAgree(const QString &a, const QString &b);
// A reported UMD text holding a control character: nobody types one, so it
// is the low bytes of a text the device cannot report whole.
bool reportedInPart(const QString &reported);
// A reported text with each control character as \xHH: the device's bytes
// as they are, never a guess at the text they came from.
QString shownBytes(const QString &reported);

} // namespace ValueCodes
