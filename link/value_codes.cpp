/*
 * Holds the name tables for list values and converts between what a list shows, what is sent and
 * what a device reports. A table's position is its value, so reordering entries changes the
 * meaning of every index already in use. The UMD text functions all rest on reportedUmdText(),
 * which models how a sent text comes back, and the last two deal with control characters in such a
 * text. Nothing here changes at run time.
 */
#include "value_codes.h"

#include <algorithm>

namespace ValueCodes {

const char *const OutputFormats[16] = {
    "1080p60", "1080p50", "1080p30", "1080p25", "1080p24", "1080i60", "1080i50", "720p60",
    "720p50", "720p30", "720p25", "1080p59.94", "1080p29.97", "1080i59.94", "720p59.94", "720p29.97",
};
// QT_TRANSLATE_NOOP only marks a text for translation; the table still holds the English source,
// to be translated under the "ValueCodes" context when shown.
const char *const OnOff[2] = {QT_TRANSLATE_NOOP("ValueCodes", "Border OFF"), QT_TRANSLATE_NOOP("ValueCodes", "Border ON")};
const char *const BorderColors[4] = {QT_TRANSLATE_NOOP("ValueCodes", "White"), QT_TRANSLATE_NOOP("ValueCodes", "Red"), QT_TRANSLATE_NOOP("ValueCodes", "Green"), QT_TRANSLATE_NOOP("ValueCodes", "Blue")};
const char *const ThreePositions[3] = {QT_TRANSLATE_NOOP("ValueCodes", "Left"), QT_TRANSLATE_NOOP("ValueCodes", "Middle"), QT_TRANSLATE_NOOP("ValueCodes", "Right")};
const char *const TwoPositions[2] = {QT_TRANSLATE_NOOP("ValueCodes", "Left"), QT_TRANSLATE_NOOP("ValueCodes", "Right")};
const char *const Channels[8] = {QT_TRANSLATE_NOOP("ValueCodes", "CH1-2"), QT_TRANSLATE_NOOP("ValueCodes", "CH3-4"), QT_TRANSLATE_NOOP("ValueCodes", "CH5-6"), QT_TRANSLATE_NOOP("ValueCodes", "CH7-8"),
                                 QT_TRANSLATE_NOOP("ValueCodes", "CH9-10"), QT_TRANSLATE_NOOP("ValueCodes", "CH11-12"), QT_TRANSLATE_NOOP("ValueCodes", "CH13-14"), QT_TRANSLATE_NOOP("ValueCodes", "CH15-16")};
const char *const AudioSources[4] = {"SDI1", "SDI2", "SDI3", "SDI4"};
const char *const CharacterSizes[3] = {QT_TRANSLATE_NOOP("ValueCodes", "Small"), QT_TRANSLATE_NOOP("ValueCodes", "Middle"), QT_TRANSLATE_NOOP("ValueCodes", "Large")};
const char *const ApplyModes[2] = {QT_TRANSLATE_NOOP("ValueCodes", "Auto Apply"), QT_TRANSLATE_NOOP("ValueCodes", "Manual Apply")};
const char *const Colors[ColorCount] = {
    QT_TRANSLATE_NOOP("ValueCodes", "Black"), QT_TRANSLATE_NOOP("ValueCodes", "Blue"), QT_TRANSLATE_NOOP("ValueCodes", "Red"), QT_TRANSLATE_NOOP("ValueCodes", "Megenta"), QT_TRANSLATE_NOOP("ValueCodes", "Green"), QT_TRANSLATE_NOOP("ValueCodes", "Cyan"), QT_TRANSLATE_NOOP("ValueCodes", "Yellow"), QT_TRANSLATE_NOOP("ValueCodes", "White"),
    QT_TRANSLATE_NOOP("ValueCodes", "Gray"), QT_TRANSLATE_NOOP("ValueCodes", "VioletRed"), QT_TRANSLATE_NOOP("ValueCodes", "LightBlue"), QT_TRANSLATE_NOOP("ValueCodes", "LightGreen"), QT_TRANSLATE_NOOP("ValueCodes", "LightCyan"), QT_TRANSLATE_NOOP("ValueCodes", "LightYellow"), QT_TRANSLATE_NOOP("ValueCodes", "Trans"), QT_TRANSLATE_NOOP("ValueCodes", "HalfTrans"),
};

const char *const LayoutNames[LayoutModeCount] = {
    "quad",
    "input1-bottom-three-top",
    "input1-top-three-bottom",
    "input1-left-three-right",
    "input1-right-three-left",
    "input1-full-input2-input3-insets-bottom",
    "input1-top-input2-input3-bottom",
    "input1-full-input2-inset-top-right",
    "input1-full-input2-inset-top-left",
    "input1-full-input2-inset-bottom-left",
    "input1-full-input2-inset-bottom-right",
    "input1-input2-side-by-side",
    "input4-full",
    "input3-full",
    "input2-full",
    "input1-full",
    "input3-full-input1-inset-top-right",
    "input3-full-input2-inset-top-right",
    "input4-full-input1-inset-top-right",
    "input4-full-input2-inset-top-right",
};
// Its own inverse: entry 0 holds 15 and entry 15 holds 0, while 16 to 19 stay put. The same table
// therefore serves for looking up in either direction.
const int LayoutButtonOrder[LayoutModeCount] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6,
                                                5,  4,  3,  2,  1,  0,  16, 17, 18, 19};

const char *const OffWords[4] = {"off", "no", "false", "0"};
const char *const OnWords[4] = {"on", "yes", "true", "1"};

quint8 meterPositionToWire(int listIndex)
{
    static const quint8 wire[2] = {0x00, 0x02};
    if (listIndex == 0 || listIndex == 1)
        return wire[listIndex];
    // Other values pass as their low byte, so -1 (no selection) goes out as 0xFF, which
    // meterPositionFromReport() turns back into -1.
    return quint8(listIndex);
}

// Accepts both 1 and 2 as Right, although meterPositionToWire() sends only 2 for it.
int meterPositionFromReport(quint8 value)
{
    if (value == 0)
        return 0;
    if (value == 1 || value == 2)
        return 1;
    return -1; // no such position: the list shows no selection
}

QString displayName(const QString &deviceName)
{
    // Only these two spellings match; one such as "Qx7316" is shown unchanged.
    if (deviceName == QLatin1String("QX7316") || deviceName == QLatin1String("qx7316"))
        return QStringLiteral("QUAD SPLIT");
    return deviceName;
}

QString cutUmdText(const QString &text)
{
    if (text.size() <= UmdTextMaxChars)
        return text;
    // QString counts UTF-16 units, so a character outside the basic plane takes two. If the last
    // unit kept were the first half of such a pair, the cut would leave half a character; the text
    // then ends one unit earlier.
    const bool splitsPair = text.at(UmdTextMaxChars - 1).isHighSurrogate();
    return text.left(splitsPair ? UmdTextMaxChars - 1 : UmdTextMaxChars);
}

// Keeps the low byte of each unit and stops at the first zero byte, as SettingsRecord::decode()
// does. "Ł" (U+0141) comes back as "A" (0x41), and "Ā" (U+0100) ends the text there.
QString reportedUmdText(const QString &sent)
{
    QString out;
    for (const QChar c : sent) {
        const ushort low = c.unicode() & 0xFF;
        if (low == 0)
            break;
        out += QChar(low);
    }
    return out;
}

// True for an empty text and for one made only of U+0001 to U+00FF.
bool readsBack(const QString &umdText)
{
    return reportedUmdText(umdText) == umdText;
}

// Either side may be the reported one, so both directions are tried. Two different texts that
// merely reduce to the same bytes do not agree: U+0141 and U+0241 both give "A", yet neither is
// the other's report.
bool umdTextsAgree(const QString &a, const QString &b)
{
    return a == b || reportedUmdText(a) == b || reportedUmdText(b) == a;
}

namespace {
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
}
} // namespace

// A control character hints that a high byte was lost: a typed "’" (U+2019) comes back as 0x19. A
// loss that lands on a printable character, as "Ł" to "A", is not noticed.
bool reportedInPart(const QString &reported)
{
    return std::any_of(reported.cbegin(), reported.cend(), isControl);
}

QString shownBytes(const QString &reported)
{
    QString out;
    // Two hex digits always suffice, as isControl() accepts nothing above 0x9F; 0x19 becomes
    // "\x19".
    for (const QChar c : reported)
        out += isControl(c) ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return out;
}

} // namespace ValueCodes
