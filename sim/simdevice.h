#pragma once

#include "settings_record.h"
#include "sim_options.h"
#include "sim_state.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class SimBroadcastListener;
class SimTransport;

// One quad-split device as seen from the network: answers discovery and
// read-all requests and applies every other command to its settings.
// Its settings and command table are SimState (sim_state.h), its sockets
// and faults SimTransport (sim_transport.h), its log texts SimLog.
class SimDevice : public QObject
{
    Q_OBJECT

public:
    using PresetSlot = SimPresetSlot;

    static constexpr int PresetCount = SimState::PresetCount;
    static constexpr int MaxNameLength = 22;        // what the tool's device table holds
    static constexpr int ReportNameLength = SimState::ReportNameLength;
    static constexpr int ReportFrameSize = SimState::ReportFrameSize;
    static constexpr int JunkMax = 1000;

    explicit SimDevice(const SimDeviceOptions &options = SimDeviceOptions(),
                       QObject *parent = nullptr);

    // Before start(): hear broadcasts through this listener, shared with
    // other devices of the process, instead of opening sockets of its own.
    void shareBroadcastListener(SimBroadcastListener *listener);

    // Binds the socket; false with a reason when the options or the bind fail.
    bool start(QString *error = nullptr);
    void stop();
    bool isListening() const;
    QHostAddress localAddress() const;
    quint16 localPort() const;

    const SimDeviceOptions &options() const { return opts; }
    void setMute(bool mute) { opts.mute = mute; }
    void setSplitReports(bool split) { opts.splitReports = split; }

    // One setter per fault; clearFaults() turns them all off.
    void setDropPercent(int percent, quint32 seed = 1);
    void setDuplicateAnswers(bool on) { opts.faults.duplicateAnswers = on; }
    void setCorruptAnswers(bool on) { opts.faults.corruptAnswers = on; }
    void setReportPieces(int pieces) { opts.faults.reportPieces = qBound(1, pieces, ReportFrameSize); }
    void setJunkBytes(int count) { opts.faults.junkBytes = qBound(0, count, JunkMax); }
    void setAnswerDelay(int ms) { opts.faults.delayMs = qMax(0, ms); }
    void setDiscoveryTwice(bool on) { opts.faults.discoveryTwice = on; }
    void setOtherSourcePort(bool on) { opts.faults.otherSourcePort = on; }
    void setStopAfterReports(int reports) { opts.faults.stopAfterReports = reports; reportsSent = 0; }
    void setIgnoreCommands(bool on) { opts.faults.ignoreCommands = on; }
    void setFaults(const SimFaults &faults);
    void clearFaults() { setFaults(SimFaults()); }
    const SimFaults &faults() const { return opts.faults; }

    // The settings as the next status report carries them.
    const SettingsRecord &record() const { return state.current; }
    int audioSource() const { return state.source; } // input number as on the wire, 1..4
    QString customName() const { return state.custom; }
    PresetSlot preset(int slot) const;         // slot 1 or 2
    QHostAddress networkAddress() const { return state.netAddress; }
    QHostAddress networkMask() const { return state.netMask; }
    QHostAddress networkGateway() const { return state.netGateway; }
    // The name it answers discovery with now.
    QString currentName() const { return state.currentName(); }

    int discoveryRequests() const { return discoveryCount; }
    int readAllRequests() const { return readAllCount; }
    int commandsApplied() const { return commandCount; }
    int framesIgnored() const { return ignoredCount; }
    int datagramsDropped() const;
    // The port of the second socket once the other-source-port fault used it.
    quint16 otherSourcePort() const;
    // Addresses whose broadcasts reach the device besides its own address.
    QList<QHostAddress> broadcastAddresses() const;

    static SettingsRecord factoryRecord();
    // The frames the device would send now.
    QByteArray statusReportFrame() const;
    QByteArray discoveryAnswerFrame() const;

signals:
    void logLine(const QString &line);   // one per frame received
    void frameReceived(const QByteArray &frame); // every checked frame, as it arrived
    void settingsChanged();              // after every applied command

private:
    bool listenForBroadcasts(QString *error);
    void dropBroadcasts();
    bool moveTo(const QHostAddress &address, QString *why);
    void takeFrame(const QByteArray &frame, quint32 sender, quint16 senderPort);
    void takeCommand(const QByteArray &frame, quint32 sender);
    bool silent() const;
    void ignore(const QByteArray &frame, quint32 sender, const QString &reason);

    SimDeviceOptions opts;
    SimState state;
    SimTransport *transport;
    SimBroadcastListener *broadcasts = nullptr; // the fleet's, or its own
    bool ownBroadcasts = false;
    QList<QHostAddress> hearsOn;                // the broadcast addresses it answers
    QMetaObject::Connection broadcastHeard;

    int discoveryCount = 0;
    int readAllCount = 0;
    int commandCount = 0;
    int ignoredCount = 0;
    int reportsSent = 0;
};
