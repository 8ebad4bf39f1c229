#pragma once

#include "settings_record.h"
#include "sim_log.h"
#include "value_codes.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QVector>

// A preset slot as the save-to-preset command fills it.
struct SimPresetSlot {
    bool saved = false;
    SettingsRecord record;
    int audioSource = 1;
};

// Everything one device keeps: the settings its status report carries, its
// name, its two preset slots and its network settings. Commands change it
// through the command table below; nothing here touches a socket.
struct SimState {
    static constexpr int PresetCount = 2;
    static constexpr int ReportNameLength = 16; // the record's field keeps a zero after it
    static constexpr int ReportFrameSize = 259;

    explicit SimState(const QString &name = QStringLiteral("QX7316"), const QHostAddress &address = QHostAddress());

    QString name;          // the name the device was started with
    QString custom;        // set by the custom-name command; wins over `name`
    SettingsRecord current;
    int source = 1;        // audio source, input number as on the wire
    SimPresetSlot presets[PresetCount];
    QHostAddress netAddress;
    QHostAddress netMask{QStringLiteral("255.255.255.0")};
    QHostAddress netGateway{QStringLiteral("0.0.0.0")};

    QString currentName() const;
    QString reportedName() const;

    // The answers a device sends. `id` fills the hardware-address-like tail
    // of the discovery answer, which the tool does not read.
    QByteArray statusReportFrame(const quint8 firmware[2]) const;
    QByteArray discoveryAnswerFrame(const quint8 firmware[2], quint32 id) const;
};

// What a command did: the log line when applied, else why it was not.
struct CommandOutcome {
    bool applied = false;
    QString text;
    bool networkChanged = false; // the device may have to answer at state.netAddress
};

// One row per command code. Most rows apply a setting through the link's
// own tables (DeviceSettings), so that a setting's code, record field and
// wire form are written once for the tool and the device alike; commands of
// their own shape have small functions of their own.
struct SimCommand {
    ValueCodes::Command code;
    const char *what;     // names the command in its log line
    int minLength;        // parameter and block bytes it needs at least
    bool perInput;        // p1 is an input 0..3, checked before `apply`
    SimLog::Shows shows;  // how the value shows in the log line (rows of one setting)
    CommandOutcome (*apply)(const SimCommand &row, SimState &state, const QByteArray &payload);
};

const QVector<SimCommand> &simCommands();
const SimCommand *findSimCommand(quint8 code);

// Applies a checked frame's command (bytes 4, 5 already known to be the
// device's) to `state`.
CommandOutcome applyCommand(SimState &state, const QByteArray &frame);
