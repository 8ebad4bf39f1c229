#pragma once

#include "settings_record.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

struct SimDeviceOptions {
    QHostAddress bindAddress = QHostAddress(QHostAddress::Any);
    quint16 port = 7000;         // 0 picks a free port (tests)
    quint16 reportPort = 7000;   // the tool receives status reports here only
    QString name = QStringLiteral("QX7316"); // 1..22 Latin-1 characters, no '-'
    quint8 firmware[2] = {12, 34};           // shown by the tool as "Ver 1.2.3.4"
    bool splitReports = false;   // send each status report in two datagrams
    bool mute = false;           // answer nothing, still apply commands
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

    static SettingsRecord factoryRecord();
    // The frames the device would send now.
    QByteArray statusReportFrame() const;
    QByteArray discoveryAnswerFrame() const;

signals:
    void logLine(const QString &line);   // one per frame received
    void frameReceived(const QByteArray &frame); // every checked frame, as it arrived
    void settingsChanged();              // after every applied command

private slots:
    void readPending();

private:
    void takeFrame(const QByteArray &frame, quint32 sender, quint16 senderPort);
    bool applyCommand(const QByteArray &frame, QString *line, QString *reason);
    void sendReport(quint32 to);
    void ignore(const QByteArray &frame, quint32 sender, const QString &reason);
    QString reportedName() const;

    SimDeviceOptions opts;
    QUdpSocket *socket;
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
};
