#pragma once

#include <QHostAddress>
#include <QString>

// Every line the simulator writes: its log of what arrived and what it did,
// the reasons it gives for what it ignored or refused, and its start line.
// Scripts and tests read these lines, so they are spelled in one place.
namespace SimLog {

// How a setting's value shows in a command's line.
enum class Shows {
    Number,        // "2"
    Name,          // "Right" (the number when the list has no such entry)
    NumberAndName, // "6 (Yellow)"
    OnOff,         // "on", "off"
    InputNumber,   // "input 3": the audio source
};

QString value(Shows shows, int value, const QString &name);

// Received requests; `state` is muteState()'s text.
QString muteState(bool muted, bool stopped);
QString discoveryRequest(quint32 sender, quint16 senderPort, const QString &state);
QString readAll(quint32 sender, const QString &state);
QString ignoredFrame(quint8 code, quint32 sender, const QString &reason);
QString ignoredDatagram(const QHostAddress &sender); // not IPv4

// Reasons for an ignored frame.
QString idBytes(const QByteArray &bytes);
QString reportNotRequest();
QString commandsIgnored();
QString unknownCommand();
QString tooShort();
QString inputOutOfRange(int input); // input 0..3 as on the wire
QString noPresetSlot(int slot);

// Applied commands.
QString setting(const char *what, const QString &value);
QString inputSetting(const char *what, int input, const QString &value); // input 0..3
QString customName(const QString &name);
QString umdText(int input, const QString &text);
QString savedToPreset(int slot);
QString wholeRecord();
QString network(const QHostAddress &address, const QHostAddress &mask, const QHostAddress &gateway);
// What became of the network command's address, added to its line.
QString nowAnsweringOn(const QHostAddress &address);
QString keptAddress(const QString &why);
QString listeningEverywhere();
QString notOnHost(const QHostAddress &address, const QHostAddress &kept);
QString cannotMove(const QHostAddress &address, const QString &error, const QHostAddress &kept);

// Sockets.
QString cannotBind(const QHostAddress &address, quint16 port, const QString &error);
QString cannotListenForBroadcasts(const QHostAddress &address, quint16 port, const QString &error);
QString sendFailed(const QString &error);
QString secondSocketFailed(const QString &error);

// One line per device once it listens; scripts wait for these.
QString started(const QString &name, const QHostAddress &address, quint16 port, const QString &firmware,
                bool splitReports, bool muted);

} // namespace SimLog
