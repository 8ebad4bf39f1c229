#pragma once

#include "fourscren.h"

#include <QByteArray>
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
    // A read-all without a report for this long means the device is silent.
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
    // Every frame but a read-all, once it left for the device.
    void commandSent(const QByteArray &frame);
    // The newest status report of a watched device in each batch.
    void reportFrom(quint32 address, const QByteArray &frame);
    // portState() has changed (another copy has ended, or its relay has).
    void portStateChanged();

private slots:
    void ReceiveData();
    void ReceiveDeviceData();

private:
    void send(const quint8 *buf, quint16 length, const char *label);
    void send1(quint8 code, int p1, const char *label);
    void send2(quint8 code, int p1, int p2, const char *label);
    void sendBlock(quint8 code, const quint8 *block, int n, const char *label);
    void bindDataPort();
    void openDeviceSocket();
    void readReports(QUdpSocket *from, QTimer *again);
    void readFleetReports(QTimer *again);
    void replyOverdue();
    // Sharing port 7000 with this user's other programs (report_relay.h).
    void shareOrJoin();
    bool joinHolder();
    // Leaves the port to a copy with its lock in another runtime folder.
    bool stepAsideFromOtherFolder();
    void holderLost();
    void watchThroughHolder();
    void relayDatagram(const QHostAddress &sender, const QByteArray &datagram);
    void takeRelayed(const QVector<QPair<quint32, QByteArray>> &batch);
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
    PortState port = PortState::Bound;
    bool holdsLock = false;
    ReportRelayServer *relayServer = nullptr; // while this object holds the port for the process
    ReportRelayClient *relayClient = nullptr; // while the port is Relayed
    QTimer *retake = nullptr;                 // while another copy holds the port
};
