#include "settings_record.h"

namespace {

char byteOf(int value) { return char(quint8(value & 0xFF)); }

quint8 at(const QByteArray &bytes, int i)
{
    return i < bytes.size() ? quint8(bytes.at(i)) : 0;
}

QByteArray encodeRecord(const SettingsRecord &r, const QByteArray &name)
{
    QByteArray out(SettingsRecord::Size, '\0');
    out[0] = byteOf(r.outputFormat);
    out[1] = byteOf(r.borderColor);
    out[2] = byteOf(r.layoutMode);
    out[3] = byteOf(r.borderEnable);
    out[4] = byteOf(r.characterSize);
    const QByteArray n = name.left(SettingsRecord::NameSize);
    out.replace(SettingsRecord::NameOffset, n.size(), n);

    for (int i = 0; i < 4; ++i) {
        const UmdSettings &u = r.umd[size_t(i)];
        const int base = SettingsRecord::UmdOffset + i * SettingsRecord::UmdSize;
        out[base + 0] = byteOf(u.enable);
        out[base + 1] = byteOf(u.position);
        out[base + 2] = byteOf(u.textColor);
        out[base + 3] = byteOf(u.backgroundColor);
        const QByteArray latin = u.text.left(SettingsRecord::UmdTextSize / 2).toLatin1();
        out[base + 7] = byteOf(latin.size() * 2);
        for (int c = 0; c < latin.size(); ++c)
            out[base + 8 + 2 * c] = latin.at(c);

        const MeterSettings &m = r.meter[size_t(i)];
        const int mb = SettingsRecord::MeterOffset + i * SettingsRecord::MeterSize;
        out[mb + 0] = byteOf(m.enable);
        out[mb + 1] = byteOf(m.position);
        out[mb + 2] = byteOf(m.channel);

        const StatusSettings &s = r.status[size_t(i)];
        const int sb = SettingsRecord::StatusOffset + i * SettingsRecord::StatusSize;
        out[sb + 0] = byteOf(s.enable);
        out[sb + 1] = byteOf(s.position);
        out[sb + 2] = byteOf(s.textColor);
        out[sb + 3] = byteOf(s.backgroundColor);
    }
    return out;
}

} // namespace

QByteArray SettingsRecord::encode() const
{
    return encodeRecord(*this, QByteArrayLiteral("QX7316"));
}

SettingsRecord SettingsRecord::decode(const QByteArray &b)
{
    SettingsRecord r;
    r.outputFormat = at(b, 0);
    r.borderColor = at(b, 1);
    r.layoutMode = at(b, 2);
    r.borderEnable = at(b, 3);
    r.characterSize = at(b, 4);

    QByteArray name;
    for (int i = 0; i < NameSize && at(b, NameOffset + i) != 0; ++i)
        name += char(at(b, NameOffset + i));
    // One byte per character, as the tool writes them: a name typed as
    // "Café" must read back as "Café" (plain ASCII reads the same either way).
    r.deviceName = QString::fromLatin1(name);

    for (int i = 0; i < 4; ++i) {
        UmdSettings &u = r.umd[size_t(i)];
        const int base = UmdOffset + i * UmdSize;
        u.enable = at(b, base + 0);
        u.position = at(b, base + 1);
        u.textColor = at(b, base + 2);
        u.backgroundColor = at(b, base + 3);
        const int length = qMin<int>(at(b, base + 7), UmdTextSize);
        QByteArray text;
        for (int off = 0; off < length; off += 2) {
            const quint8 c = at(b, base + 8 + off);
            if (c == 0)
                break;
            text += char(c);
        }
        u.text = QString::fromLatin1(text);

        MeterSettings &m = r.meter[size_t(i)];
        const int mb = MeterOffset + i * MeterSize;
        m.enable = at(b, mb + 0);
        m.position = at(b, mb + 1);
        m.channel = at(b, mb + 2);

        StatusSettings &s = r.status[size_t(i)];
        const int sb = StatusOffset + i * StatusSize;
        s.enable = at(b, sb + 0);
        s.position = at(b, sb + 1);
        s.textColor = at(b, sb + 2);
        s.backgroundColor = at(b, sb + 3);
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
    out += encodeRecord(record, record.deviceName.toLatin1());
    out += byteOf(audioSource + 1);
    return out;
}
