#pragma once

#include "settings_record.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>

class QUdpSocket;

// Ways to misbehave on purpose, so that the tool can be tried against a
// device and a network that are less than perfect. All off by default.
struct SimFaults {
    int dropPercent = 0;          // lose this share (0-100) of the datagrams sent
    quint32 dropSeed = 1;         // the losses follow this seed, run after run
    bool duplicateAnswers = false; // send every answer twice
    bool corruptAnswers = false;  // change one byte of every answer: bad checksum
    int reportPieces = 1;         // send each status report in this many datagrams
    int junkBytes = 0;            // a datagram of this many junk bytes before each report
    int delayMs = 0;              // answer this much later
    bool discoveryTwice = false;  // answer each discovery request twice
    bool otherSourcePort = false; // answer from a second socket, another port
    int stopAfterReports = -1;    // fall silent after this many reports (-1: never)
    bool ignoreCommands = false;  // take commands without applying them (still answers)
};

struct SimDeviceOptions {
    QHostAddress bindAddress = QHostAddress(QHostAddress::Any);
    quint16 port = 7000;         // 0 picks a free port (tests)
    quint16 reportPort = 7000;   // the tool receives status reports here only
    QString name = QStringLiteral("QX7316"); // 1..22 Latin-1 characters, no '-'
    quint8 firmware[2] = {12, 34};           // shown by the tool as "Ver 1.2.3.4"
    bool splitReports = false;   // send each status report in two datagrams
    bool mute = false;           // answer nothing, still apply commands
    SimFaults faults;
};

// One quad-split device as seen from the network: answers discovery and
// read-all requests and applies every other command to its settings.
class SimDevice : public QObject
{
    Q_OBJECT

public:
    struct PresetSlot {
        bool saved = false;
        SettingsRecord record;
        int audioSource = 1;
    };

    static constexpr int PresetCount = 2;
    static constexpr int MaxNameLength = 22;        // what the tool's device table holds
    static constexpr int ReportNameLength = 16;     // the record's field keeps a zero after it
    static constexpr int ReportFrameSize = 259;
    static constexpr int JunkMax = 1000;

    explicit SimDevice(const SimDeviceOptions &options = SimDeviceOptions(),
                       QObject *parent = nullptr);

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
    const SettingsRecord &record() const { return current; }
    int audioSource() const { return source; } // input number as on the wire, 1..4
    QString customName() const { return custom; }
    PresetSlot preset(int slot) const;         // slot 1 or 2
    QHostAddress networkAddress() const { return netAddress; }
    QHostAddress networkMask() const { return netMask; }
    QHostAddress networkGateway() const { return netGateway; }

    int discoveryRequests() const { return discoveryCount; }
    int readAllRequests() const { return readAllCount; }
    int commandsApplied() const { return commandCount; }
    int framesIgnored() const { return ignoredCount; }
    int datagramsDropped() const { return droppedCount; }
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
    void watch(QUdpSocket *s);
    void readPending(QUdpSocket *from);
    bool moveTo(const QHostAddress &address, QString *why);
    bool listenForBroadcasts(QString *error);
    void takeFrame(const QByteArray &frame, quint32 sender, quint16 senderPort);
    bool applyCommand(const QByteArray &frame, QString *line, QString *reason);
    bool silent() const;
    void sendReport(quint32 to);
    void answer(const QByteArray &frame, const QHostAddress &to, quint16 port, bool isReport);
    void sendDatagrams(const QList<QByteArray> &datagrams, const QHostAddress &to, quint16 port);
    QString currentName() const;
    void ignore(const QByteArray &frame, quint32 sender, const QString &reason);
    QString reportedName() const;

    SimDeviceOptions opts;
    QUdpSocket *socket;
    QList<QUdpSocket *> broadcastSockets;
    QUdpSocket *otherSocket = nullptr;
    QRandomGenerator dropRandom;
    QHash<quint32, QByteArray> receiveBuffers; // one per sender, so tools don't mix bytes

    SettingsRecord current;
    int source = 1;
    QString custom;
    PresetSlot presets[PresetCount];
    QHostAddress netAddress;
    QHostAddress netMask{QStringLiteral("255.255.255.0")};
    QHostAddress netGateway{QStringLiteral("0.0.0.0")};

    int discoveryCount = 0;
    int readAllCount = 0;
    int commandCount = 0;
    int ignoredCount = 0;
    int droppedCount = 0;
    int reportsSent = 0;
};
