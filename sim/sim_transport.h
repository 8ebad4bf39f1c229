#pragma once

#include "sim_options.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>

class QUdpSocket;

// Bytes of frames still on their way, one buffer per sender, so that what
// two tools send never mixes.
class FrameCollector
{
public:
    // Adds one datagram from `sender`; returns every complete, checked frame.
    QList<QByteArray> add(quint32 sender, const QByteArray &data);
    void clear() { buffers.clear(); }

private:
    QHash<quint32, QByteArray> buffers;
};

// A device's sockets and its way of sending: the socket bound to its
// address, the per-sender buffers, and every fault that changes what goes
// out (drop, duplicate, corrupt, pieces, split, junk, delay, other source
// port). It knows nothing of commands: complete frames go out as a signal.
class SimTransport : public QObject
{
    Q_OBJECT

public:
    // `options` belong to the device and outlive the transport; faults are
    // read from them at every send.
    explicit SimTransport(const SimDeviceOptions &options, QObject *parent = nullptr);

    bool bind(const QHostAddress &address, quint16 port, QString *error);
    // Answers from `address` from now on, on the same port; the old socket
    // closes. False, and nothing changed, when the address cannot be bound.
    bool rebind(const QHostAddress &address, QString *error);
    void close();
    bool isBound() const;
    QHostAddress localAddress() const;
    quint16 localPort() const;
    quint16 otherSourcePort() const; // 0 until the other-source-port fault used it

    void reseed(quint32 seed) { dropRandom.seed(seed); }
    int datagramsDropped() const { return dropped; }

    // Sends one answer as the faults make it: a report may go in pieces or
    // behind junk; any answer may be corrupted, doubled, late, lost or come
    // from another port.
    void send(const QByteArray &frame, const QHostAddress &to, quint16 port, bool isReport);

signals:
    void frameArrived(const QByteArray &frame, quint32 sender, quint16 senderPort);
    void notIPv4(const QHostAddress &sender);
    void problem(const QString &line);

private:
    void watch(QUdpSocket *s);
    void sendDatagrams(const QList<QByteArray> &datagrams, const QHostAddress &to, quint16 port);

    const SimDeviceOptions &opts;
    QUdpSocket *socket;
    QUdpSocket *otherSocket = nullptr;
    QRandomGenerator dropRandom;
    FrameCollector collector;
    int dropped = 0;
};

// Hears broadcasts to port 7000 for any number of devices: one socket per
// broadcast address and port, however many devices listen there. Each
// device picks the frames heard on its own broadcast addresses.
class SimBroadcastListener : public QObject
{
    Q_OBJECT

public:
    explicit SimBroadcastListener(QObject *parent = nullptr);

    // Opens a socket for every address not yet heard on at `port`.
    bool listen(const QList<QHostAddress> &addresses, quint16 port, QString *error);
    int socketCount() const { return sockets.size(); }

    // The broadcasts a device bound to `own` would hear: the limited
    // broadcast and its subnet's. None for loopback, which has no
    // broadcast, or for all addresses, whose socket hears them already.
    static QList<QHostAddress> broadcastsFor(const QHostAddress &own);

signals:
    void frameHeard(const QHostAddress &on, quint16 port, const QByteArray &frame, quint32 sender,
                    quint16 senderPort);
    void notIPv4(const QHostAddress &sender);

private:
    QList<QUdpSocket *> sockets;
    FrameCollector collector;
};
