#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The 235-byte record that carries every setting but the audio source, in a
// device's status report and in the tool's whole-settings command. List
// fields hold the list index; -1 (no selection) travels as 0xFF.
struct UmdSettings {
    int enable = 0;
    int position = 0;
    int textColor = 0;
    int backgroundColor = 0;
    QString text; // at most 16 characters
};

struct MeterSettings {
    int enable = 0;
    int position = 0; // list index: 0 Left, 1 Right
    int channel = 0;
};

struct StatusSettings {
    int enable = 0;
    int position = 0;
    int textColor = 0;
    int backgroundColor = 0;
};

struct SettingsRecord {
    int outputFormat = 0;
    int borderColor = 0;
    int layoutMode = 0;
    int borderEnable = 0;
    int characterSize = 0;
    QString deviceName; // as received; an encoded record always names "QX7316"
    std::array<UmdSettings, 4> umd;
    std::array<MeterSettings, 4> meter;
    std::array<StatusSettings, 4> status;

    static constexpr int Size = 235;
    static constexpr int NameOffset = 10;
    static constexpr int NameSize = 17;
    static constexpr int UmdOffset = 27;
    static constexpr int UmdSize = 40;
    static constexpr int UmdTextSize = 32;
    static constexpr int MeterOffset = 187;
    static constexpr int MeterSize = 6;
    static constexpr int StatusOffset = 211;
    static constexpr int StatusSize = 6;

    // The record as the tool sends it: factory name, UMD text one Latin-1
    // byte and a zero per character ("?" outside Latin-1).
    QByteArray encode() const;

    // Reads a record as a device reports it: name up to its first zero,
    // UMD text from the first byte of each unit, both one Latin-1 character
    // per byte; meter position 1 or 2 as Right.
    // Bytes missing at the end read as zero.
    static SettingsRecord decode(const QByteArray &record);
};

// A device's answer to the read-all request.
struct StatusReport {
    quint8 firmware[2] = {0, 0};
    SettingsRecord record;
    int audioSource = 0; // list index, reported input number minus one

    static constexpr int MinFrameSize = 259; // 18 header bytes, 238 body bytes, checksum, end
    static constexpr int BodyOffset = 18;
    static constexpr int AudioSourceBodyByte = 237;

    QString firmwareText() const; // "Ver a/10.a%10.b/10.b%10"

    // Decodes a checked report frame; a frame too short to hold the whole
    // body is refused rather than read past its end.
    static std::optional<StatusReport> fromFrame(const QByteArray &frame);

    // The frame body a device sends for this report (record encoded as the
    // device would, with its own name and each UMD text as UTF-16 units, of
    // which a reader takes the low bytes).
    QByteArray body() const;
};
