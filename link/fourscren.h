#pragma once

#include "link_logging.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTimer;
class QUdpSocket;

// One device that answered a discovery request.
struct DevEntry {
    quint32 address;  // IPv4, first dotted part in the most significant byte
    quint8 id[2];     // identification bytes every command to it carries
    char name[22];    // not terminated
    int nameLength;
};

// Finds devices: broadcasts the discovery request and collects the answers
// into a fixed table. Also home of the packet frame builders.
class FourScren : public QObject
{
    Q_OBJECT

public:
    static constexpr int ScratchSize = 128;
    static constexpr int MinFrameSize = 20;
    static constexpr int MaxBufferSize = 1056;
    static constexpr int MaxDevices = 128;
    static constexpr int MaxNameLength = 22;
    // Datagrams read in one turn of the event loop; the rest wait for the
    // next turn, so a stream of datagrams cannot starve the window.
    static constexpr int MaxDatagramsPerTurn = 64;

    explicit FourScren(QObject *parent = nullptr);

    // Frame builders. Each writes one frame at the start of buf, whose room
    // is `capacity` bytes, and returns its length; 0 when it would not fit.
    static quint16 BuildFrame(quint8 *buf, int id4, int id5, int code);
    static quint16 BuildFrame1(quint8 *buf, int id4, int id5, int code, int p1);
    static quint16 BuildFrame2(quint8 *buf, int id4, int id5, int code, int p1, int p2);
    static quint16 BuildBlockFrame(quint8 *buf, int id4, int id5, int code,
                                   const quint8 *block, int n, int capacity = ScratchSize);
    static quint16 BuildFrame1Block(quint8 *buf, int id4, int id5, int code, int p1,
                                    const quint8 *block, int n, int capacity = ScratchSize);
    static quint16 BuildScanFrame(quint8 *buf);

    // Adds one datagram to a receiver's buffer and returns every complete
    // frame it now holds that passes the checksum test, in order. A start
    // announcing more than MaxBufferSize bytes can never complete and is
    // skipped like any other non-start.
    static QList<QByteArray> ExtractFrame(QByteArray &buffer, const char *data, int count);

    static bool checksumOk(const QByteArray &frame);

    // Starts a scan: empties the table and sends the discovery request.
    void SendBroadcast();
    int GetDevCount() const { return devCount; }
    const DevEntry &device(int index) const { return devs[index]; }

    // Where discovery requests go; the broadcast address unless set.
    void setScanTargets(const QList<QHostAddress> &targets) { scanTargets = targets; }
    QList<QHostAddress> getScanTargets() const { return scanTargets; }

signals:
    void sigend_datapack();

private slots:
    void ReceiveDatagram();

protected:
    // Reads the next datagram of a socket; false when the read gave nothing,
    // which ends the reading for this notification.
    static bool readPending(QUdpSocket *socket, QByteArray *datagram, QHostAddress *sender);

private:
    void takeAnswer(const QByteArray &frame, const QHostAddress &sender);
    void logReceived(const QHostAddress &sender, const QByteArray &datagram);
    void logSuppressed();

    QUdpSocket *socket;
    QByteArray receiveBuffer;
    int devCount = 0;
    DevEntry devs[MaxDevices];
    QList<QHostAddress> scanTargets{QHostAddress(QHostAddress::Broadcast)};
    QTimer *readMore;   // continues reading on a later turn of the event loop
    LogRateLimit receiveLog;
    QElapsedTimer logClock;
    bool suppressedLinePending = false;
};
