#pragma once

#include "device_settings.h"
#include "fourscren.h"
#include "settings_record.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

class QTimer;
class QUdpSocket;
class ReportRelayClient;
class ReportRelayServer;

// Talks to the selected device: one sender per command, and the status
// reports that come back from that device's address.
class Vanto7356_workdata : public FourScren
{
    Q_OBJECT

public:
    static constexpr int RecordScratchSize = 255;
    // By default, a read-all without a report for this long means the device is silent.
    static constexpr int ReplyTimeoutMs = 2000;

    // What the data socket could make of port 7000.
    enum class PortState {
        Bound,            // reports arrive here
        HeldByOtherProgram, // another program holds the port without sharing it
        OtherCopyRunning, // another copy of the tool holds it: not taken from it
        LockUnavailable,  // no lock file can be made to hold it: not taken
        Relayed,          // another program of this user holds it and shares it: frames
                          // go out and reports come in through that program
    };

    explicit Vanto7356_workdata(QObject *parent = nullptr);
    ~Vanto7356_workdata() override;

    void select_device(const QString &address, quint8 id4, quint8 id5);
    // Several devices from this one socket (qx7316ctl's facility commands):
    // reports from every listed address come as reportFrom, each sender's
    // bytes apart, and no other address is heard. Commands go to the
    // address aimAt named last; no device socket, no silence watch.
    void watchFleet(const QList<quint32> &addresses);
    void aimAt(quint32 address, quint8 id4, quint8 id5);
    QString deviceAddress() const { return devAddress; }
    bool isBound() const;
    PortState portState() const { return port; }
    // Whether the devices' reports reach this object: it holds the port, or
    // the program that holds it shares it.
    bool hearsReports() const { return port == PortState::Bound || port == PortState::Relayed; }
    // Tries again where another copy holds the port: takes it when that copy
    // has ended, else goes through the copy when it shares the port. Runs by
    // itself every RetakeMs while needed; true once reports reach this object.
    bool retakePort();
    static constexpr int RetakeMs = 500;
    // The file that marks port 7000 as held by a copy of the tool on this
    // host (and in this network namespace, where the port lives), in the
    // user's runtime folder. Empty when there is no usable runtime folder.
    static QString instanceLockPath();

    // How long a read-all waits for its report before the device counts as
    // silent (ReplyTimeoutMs unless a test shortens it); from the next read-all on.
    void setReplyTimeout(int ms);
    int replyTimeout() const { return replyMs; }
    // True from deviceAnswering(false) to the next report.
    bool deviceSilent() const { return silent; }

    // One setting's change, its frame built by the settings table. It leaves
    // with its key and value: commandSent, then settingSent.
    void send_setting(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &value);
    // The whole-settings record, then each UMD text it cannot carry; settingSent
    // for every key the record carries.
    void send_record(const SettingsRecord &record);

    void send_read_all();
    void send_custom_name(const quint8 *name, int count);
    void send_output_format(quint8 value);
    void send_border_color(quint8 value);
    void send_layout_mode(quint8 value);
    void send_umd_enable(quint8 input, quint8 value);
    void send_umd_position(quint8 input, quint8 value);
    void send_umd_text_color(quint8 input, quint8 value);
    void send_umd_background_color(quint8 input, quint8 value);
    void send_umd_text(quint8 input, const quint8 *utf16, int count);
    void send_meter_enable(quint8 input, quint8 value);
    void send_meter_position(quint8 input, quint8 listIndex);
    void send_meter_channel(quint8 input, quint8 value);
    void send_status_enable(quint8 input, quint8 value);
    void send_status_text_color(quint8 input, quint8 value);
    void send_status_background_color(quint8 input, quint8 value);
    void send_status_position(quint8 input, quint8 value);
    void send_save_to_custom(quint8 slot);
    void send_border_enable(quint8 value);
    void send_character_size(quint8 value);
    void send_settings_record(const quint8 *record, int length);
    void send_network_address(const quint8 *block, int length);
    void send_audio_source(quint8 source);

signals:
    // The newest status report of each batch of datagrams read (up to
    // MaxDatagramsPerTurn); older ones in the same batch are superseded.
    void on_signals_7356Data(QByteArray data);
    // False when a read-all went unanswered for ReplyTimeoutMs; true with
    // the next report after that.
    void deviceAnswering(bool answering);
    // The same report decoded, once, for everyone who needs its fields.
    void statusReport(const StatusReport &report);
    // Every frame but a read-all, once it left for the device.
    void commandSent(const QByteArray &frame);
    // A setting's change that left, by its key and the value sent: the
    // typed companion of commandSent for the frames of the settings table.
    void settingSent(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &value);
    // The newest status report of a watched device in each batch.
    void reportFrom(quint32 address, const QByteArray &frame);
    // portState() has changed (another copy has ended, or its relay has).
    void portStateChanged();
    // The same, decoded.
    void statusReportFrom(quint32 address, const StatusReport &report);

private slots:
    void ReceiveData();
    void ReceiveDeviceData();

private:
    bool send(const QByteArray &frame, const char *label);
    bool send(const quint8 *buf, quint16 length, const char *label);
    void send1(quint8 code, int p1, const char *label);
    bool sendBlock(quint8 code, const quint8 *block, int n, const char *label);
    void sendColumn(DeviceSettings::InputColumnId id, quint8 input, quint8 value, const char *label);
    void sendSetting(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &value,
                     const char *label);
    void decodeReport(const QByteArray &frame);
    void bindDataPort();
    void openDeviceSocket();
    // The newest whole report of each watched sender in one batch of datagrams.
    struct ReportBatch {
        QHash<quint32, QByteArray> newestOf; // fleet member -> report
        QByteArray newest;                   // the selected device's
    };
    void readReports(QUdpSocket *from, QTimer *again);
    void collect(ReportBatch &batch, quint32 sender, const QByteArray &datagram, bool fleet);
    void deliver(const ReportBatch &batch);
    void replyOverdue();
    // Sharing port 7000 with this user's other programs (report_relay.h).
    void shareOrJoin();
    bool joinHolder();
    // Leaves the port to a copy with its lock in another runtime folder.
    bool stepAsideFromOtherFolder();
    void holderLost();
    void watchThroughHolder();
    void relayDatagram(const QHostAddress &sender, const QByteArray &datagram);
    void takeRelayed(const QVector<QPair<quint32, QByteArray>> &datagrams);
    qint64 writeFrame(const QByteArray &frame, const QHostAddress &to);

    QUdpSocket *socket;
    // Bound to port 7000 as well and connected to the selected device, so
    // that the system files the device's datagrams here and not behind
    // whatever else arrives at port 7000 (a flood fills that queue, not this).
    QUdpSocket *deviceSocket = nullptr;
    QString devAddress;
    quint8 devId[2] = {0, 0};
    QByteArray receiveBuffer;
    QHash<quint32, QByteArray> fleetBuffers; // watched address -> bytes not yet a frame
    QTimer *readMore;   // continues reading on a later turn of the event loop
    QTimer *replyWatch; // runs from a read-all until a report comes
    QTimer *readMoreDevice; // the same for the device's own socket
    bool silent = false;
    int replyMs = ReplyTimeoutMs;
    PortState port = PortState::Bound;
    bool holdsLock = false;
    ReportRelayServer *relayServer = nullptr; // while this object holds the port for the process
    ReportRelayClient *relayClient = nullptr; // while the port is Relayed
    QTimer *retake = nullptr;                 // while another copy holds the port
};

Q_DECLARE_METATYPE(StatusReport)
Q_DECLARE_METATYPE(DeviceSettings::CliEntry)
Q_DECLARE_METATYPE(DeviceSettings::Value)
