// The settings-record codec: decode, encode, decode again. The second
// decode must give back every field the encoder keeps; the encoder always
// writes the factory name and one Latin-1 byte per UMD character, so texts
// are compared when the first decode gave plain ASCII.

#include "fuzz_support.h"
#include "settings_record.h"

namespace {

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const SettingsRecord first = SettingsRecord::decode(bytes);
    const QByteArray encoded = first.encode();
    FUZZ_CHECK(encoded.size() == SettingsRecord::Size);
    FUZZ_CHECK(encoded.mid(SettingsRecord::NameOffset, SettingsRecord::NameSize)
               == QByteArray("QX7316").leftJustified(SettingsRecord::NameSize, '\0'));
    const SettingsRecord second = SettingsRecord::decode(encoded);

    FUZZ_CHECK(second.deviceName == QLatin1String("QX7316"));
    FUZZ_CHECK(second.outputFormat == first.outputFormat);
    FUZZ_CHECK(second.borderColor == first.borderColor);
    FUZZ_CHECK(second.layoutMode == first.layoutMode);
    FUZZ_CHECK(second.borderEnable == first.borderEnable);
    FUZZ_CHECK(second.characterSize == first.characterSize);
    for (size_t i = 0; i < 4; ++i) {
        const UmdSettings &a = first.umd[i], &b = second.umd[i];
        FUZZ_CHECK(a.enable == b.enable && a.position == b.position);
        FUZZ_CHECK(a.textColor == b.textColor && a.backgroundColor == b.backgroundColor);
        FUZZ_CHECK(a.text.size() <= 16 && b.text.size() <= 16);
        if (isAscii(a.text))
            FUZZ_CHECK(b.text == a.text);
        const MeterSettings &m = first.meter[i], &n = second.meter[i];
        FUZZ_CHECK(m.enable == n.enable && m.position == n.position && m.channel == n.channel);
        const StatusSettings &s = first.status[i], &t = second.status[i];
        FUZZ_CHECK(s.enable == t.enable && s.position == t.position);
        FUZZ_CHECK(s.textColor == t.textColor && s.backgroundColor == t.backgroundColor);
    }
    // A second round changes nothing more: the encoder's output is stable.
    FUZZ_CHECK(second.encode() == SettingsRecord::decode(second.encode()).encode());
    return 0;
}
