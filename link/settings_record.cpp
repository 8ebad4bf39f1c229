#include "settings_record.h"

namespace {

char byteOf(int value) { return char(quint8(value & 0xFF)); }

quint8 at(const QByteArray &bytes, int i)
{
    return i < bytes.size() ? quint8(bytes.at(i)) : 0;
}

// Every one-byte field of the record, at its offset: the one place that
// says where a setting lives, for encoding and decoding alike. Record is
// const for encoding.
template <class Record, class Visit>
void forEachByte(Record &r, Visit visit)
{
    visit(0, r.outputFormat);
    visit(1, r.borderColor);
    visit(2, r.layoutMode);
    visit(3, r.borderEnable);
    visit(4, r.characterSize);
    for (size_t i = 0; i < r.umd.size(); ++i) {
        const int u = SettingsRecord::UmdOffset + int(i) * SettingsRecord::UmdSize;
        visit(u + 0, r.umd[i].enable);
        visit(u + 1, r.umd[i].position);
        visit(u + 2, r.umd[i].textColor);
        visit(u + 3, r.umd[i].backgroundColor);
        const int m = SettingsRecord::MeterOffset + int(i) * SettingsRecord::MeterSize;
        visit(m + 0, r.meter[i].enable);
        visit(m + 1, r.meter[i].position);
        visit(m + 2, r.meter[i].channel);
        const int s = SettingsRecord::StatusOffset + int(i) * SettingsRecord::StatusSize;
        visit(s + 0, r.status[i].enable);
        visit(s + 1, r.status[i].position);
        visit(s + 2, r.status[i].textColor);
        visit(s + 3, r.status[i].backgroundColor);
    }
}

// A UMD section's length byte and text units start here.
constexpr int UmdLengthAt = 7;
constexpr int UmdTextAt = 8;

// How a record's UMD texts are written: as the tool sends them, or as a
// device reports the texts it holds.
enum class UmdUnits { Latin1AndZero, Utf16 };

QByteArray encodeRecord(const SettingsRecord &r, const QByteArray &name, UmdUnits units)
{
    QByteArray out(SettingsRecord::Size, '\0');
    forEachByte(r, [&out](int offset, int value) { out[offset] = byteOf(value); });
    const QByteArray n = name.left(SettingsRecord::NameSize);
    out.replace(SettingsRecord::NameOffset, n.size(), n);
    for (size_t i = 0; i < r.umd.size(); ++i) {
        const int base = SettingsRecord::UmdOffset + int(i) * SettingsRecord::UmdSize;
        const QString text = r.umd[i].text.left(SettingsRecord::UmdTextSize / 2);
        out[base + UmdLengthAt] = byteOf(text.size() * 2);
        if (units == UmdUnits::Utf16) {
            // A device keeps the units the UMD text command gave it.
            for (int c = 0; c < text.size(); ++c) {
                out[base + UmdTextAt + 2 * c] = byteOf(text.at(c).unicode());
                out[base + UmdTextAt + 2 * c + 1] = byteOf(text.at(c).unicode() >> 8);
            }
            continue;
        }
        // One Latin-1 byte and a zero per character, "?" outside Latin-1.
        const QByteArray latin = text.toLatin1();
        for (int c = 0; c < latin.size(); ++c)
            out[base + UmdTextAt + 2 * c] = latin.at(c);
    }
    return out;
}

// Text bytes up to the first zero, one Latin-1 character per byte.
QString latin1Text(const QByteArray &b, int from, int count, int step)
{
    QByteArray text;
    for (int k = 0; k < count; k += step) {
        const quint8 c = at(b, from + k);
        if (c == 0)
            break;
        text += char(c);
    }
    return QString::fromLatin1(text);
}

} // namespace

QByteArray SettingsRecord::encode() const
{
    return encodeRecord(*this, QByteArrayLiteral("QX7316"), UmdUnits::Latin1AndZero);
}

SettingsRecord SettingsRecord::decode(const QByteArray &b)
{
    SettingsRecord r;
    forEachByte(r, [&b](int offset, int &value) { value = at(b, offset); });
    // One byte per character, as the tool writes them: a name typed as
    // "Café" must read back as "Café" (plain ASCII reads the same either way).
    r.deviceName = latin1Text(b, NameOffset, NameSize, 1);
    for (size_t i = 0; i < r.umd.size(); ++i) {
        // Only the first byte of each two-byte unit carries the character.
        const int base = UmdOffset + int(i) * UmdSize;
        const int length = qMin<int>(at(b, base + UmdLengthAt), UmdTextSize);
        r.umd[i].text = latin1Text(b, base + UmdTextAt, length, 2);
    }
    return r;
}

QString StatusReport::firmwareText() const
{
    const int a = firmware[0], b = firmware[1];
    return QStringLiteral("Ver %1.%2.%3.%4").arg(a / 10).arg(a % 10).arg(b / 10).arg(b % 10);
}

std::optional<StatusReport> StatusReport::fromFrame(const QByteArray &frame)
{
    if (frame.size() < MinFrameSize)
        return std::nullopt;
    const QByteArray body = frame.mid(BodyOffset, frame.size() - 3 - BodyOffset);
    StatusReport report;
    report.firmware[0] = at(body, 0);
    report.firmware[1] = at(body, 1);
    report.record = SettingsRecord::decode(body.mid(2, SettingsRecord::Size));
    report.audioSource = int(at(body, AudioSourceBodyByte)) - 1;
    return report;
}

QByteArray StatusReport::body() const
{
    QByteArray out;
    out += char(firmware[0]);
    out += char(firmware[1]);
    out += encodeRecord(record, record.deviceName.toLatin1(), UmdUnits::Utf16);
    out += byteOf(audioSource + 1);
    return out;
}
