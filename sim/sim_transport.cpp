#include "sim_transport.h"

#include "frame_codec.h"
#include "port_sharing.h"
#include "sim_log.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

#include <utility>

namespace {

// Partial frames are kept per sender; a flood of senders must not grow this
// without bound, so past this many the half-received bytes are given up.
constexpr int MaxSenders = 64;

// A report is split after this many bytes when split reports are on: inside
// the record, so the receiver has to join the two datagrams.
constexpr int SplitAt = 100;

// The junk fault's bytes: a frame start announcing a length no buffer takes,
// then zeros.
const QByteArray JunkStart = QByteArray::fromHex("a56cffff");

// Cuts `frame` into `pieces` datagrams of nearly equal size.
QList<QByteArray> cut(const QByteArray &frame, int pieces)
{
    QList<QByteArray> out;
    pieces = qBound(1, pieces, qMax(1, frame.size()));
    int at = 0;
    for (int i = 0; i < pieces; ++i) {
        const int size = frame.size() / pieces + (i < frame.size() % pieces ? 1 : 0);
        out << frame.mid(at, size);
        at += size;
    }
    return out;
}

// Reads every datagram waiting on `from`. A socket closed on the way (the
// device moved) simply has nothing more pending.
template <class Take, class NotIPv4>
void readFrames(QUdpSocket *from, FrameCollector &collector, Take take, NotIPv4 notIPv4)
{
    while (from->state() == QAbstractSocket::BoundState && from->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = from->receiveDatagram();
        if (!datagram.isValid())
            break;
        // A dual-stack socket reports IPv4 senders as ::ffff:a.b.c.d.
        bool ok = false;
        const quint32 sender = datagram.senderAddress().toIPv4Address(&ok);
        if (!ok) {
            notIPv4(datagram.senderAddress());
            continue;
        }
        const QByteArray data = datagram.data();
        if (data.isEmpty())
            continue;
        for (const QByteArray &frame : collector.add(sender, data))
            take(frame, sender, quint16(datagram.senderPort()));
    }
}

} // namespace

QList<QByteArray> FrameCollector::add(quint32 sender, const QByteArray &data)
{
    if (!buffers.contains(sender) && buffers.size() >= MaxSenders)
        buffers.clear();
    QByteArray &buffer = buffers[sender];
    const QList<QByteArray> frames = FrameCodec::extractFrames(buffer, data.constData(), data.size());
    if (buffer.isEmpty())
        buffers.remove(sender);
    return frames;
}

SimTransport::SimTransport(const SimDeviceOptions &options, QObject *parent)
    : QObject(parent), opts(options), socket(new QUdpSocket(this)), dropRandom(options.faults.dropSeed)
{
    watch(socket);
}

void SimTransport::watch(QUdpSocket *s)
{
    connect(s, &QUdpSocket::readyRead, this, [this, s] {
        readFrames(
            s, collector,
            [this](const QByteArray &frame, quint32 sender, quint16 port) { emit frameArrived(frame, sender, port); },
            [this](const QHostAddress &sender) { emit notIPv4(sender); });
    });
}

bool SimTransport::bind(const QHostAddress &address, quint16 port, QString *error)
{
    // The tool binds port 7000 on every local address the same way. Sharing
    // lets the simulator bind one address (say 127.0.0.2:7000) beside it on
    // one machine, as the same user: unicast goes to the socket bound to the
    // exact address, so the tool's commands reach us and our reports reach it.
    QString why;
    if (bindSharedWithOwnUser(*socket, address, port, &why))
        return true;
    if (error)
        *error = SimLog::cannotBind(address, port, why);
    return false;
}

bool SimTransport::rebind(const QHostAddress &address, QString *error)
{
    auto *moved = new QUdpSocket(this);
    if (!bindSharedWithOwnUser(*moved, address, socket->localPort(), error)) {
        delete moved;
        return false;
    }
    // This may run inside a slot of one of these sockets: closed now, deleted later.
    QList<QUdpSocket *> old{socket};
    if (otherSocket)
        old << otherSocket;
    for (QUdpSocket *s : old) {
        s->disconnect(this);
        s->close();
        s->deleteLater();
    }
    otherSocket = nullptr;
    socket = moved;
    watch(socket);
    return true;
}

void SimTransport::close()
{
    socket->close();
    delete otherSocket;
    otherSocket = nullptr;
    collector.clear();
}

bool SimTransport::isBound() const
{
    return socket->state() == QAbstractSocket::BoundState;
}

QHostAddress SimTransport::localAddress() const
{
    return socket->localAddress();
}

quint16 SimTransport::localPort() const
{
    return socket->localPort();
}

quint16 SimTransport::otherSourcePort() const
{
    return otherSocket ? otherSocket->localPort() : 0;
}

void SimTransport::send(const QByteArray &frame, const QHostAddress &to, quint16 port, bool isReport)
{
    const SimFaults &f = opts.faults;
    QByteArray sent = frame;
    if (f.corruptAnswers) {
        const int at = sent.size() / 2; // inside the body: the checksum no longer fits
        sent[at] = char(sent.at(at) ^ 0x5A);
    }
    QList<QByteArray> datagrams;
    if (isReport && f.junkBytes > 0) {
        QByteArray junk = JunkStart.left(f.junkBytes);
        junk += QByteArray(f.junkBytes - junk.size(), '\0');
        datagrams << junk;
    }
    if (isReport && f.reportPieces > 1)
        datagrams += cut(sent, f.reportPieces);
    else if (isReport && opts.splitReports)
        datagrams << sent.left(SplitAt) << sent.mid(SplitAt);
    else
        datagrams << sent;
    if (f.duplicateAnswers)
        datagrams += datagrams;

    if (f.delayMs > 0)
        QTimer::singleShot(f.delayMs, this, [this, datagrams, to, port] { sendDatagrams(datagrams, to, port); });
    else
        sendDatagrams(datagrams, to, port);
}

void SimTransport::sendDatagrams(const QList<QByteArray> &datagrams, const QHostAddress &to, quint16 port)
{
    QUdpSocket *from = socket;
    if (opts.faults.otherSourcePort) {
        if (!otherSocket) {
            otherSocket = new QUdpSocket(this);
            if (!otherSocket->bind(socket->localAddress(), 0))
                emit problem(SimLog::secondSocketFailed(otherSocket->errorString()));
        }
        from = otherSocket;
    }
    for (const QByteArray &d : datagrams) {
        if (opts.faults.dropPercent > 0 && int(dropRandom.bounded(100)) < opts.faults.dropPercent) {
            ++dropped;
            continue;
        }
        if (from->writeDatagram(d, to, port) < 0)
            emit problem(SimLog::sendFailed(from->errorString()));
    }
}

SimBroadcastListener::SimBroadcastListener(QObject *parent) : QObject(parent) {}

QList<QHostAddress> SimBroadcastListener::broadcastsFor(const QHostAddress &own)
{
    // A socket bound to one unicast address hears no broadcasts. A device on
    // that address would: to 255.255.255.255 and to its subnet's broadcast.
    bool ok = false;
    const quint32 ip = own.toIPv4Address(&ok);
    if (!ok || ip == 0 || own.isLoopback())
        return {};
    QList<QHostAddress> out{QHostAddress(QHostAddress::Broadcast)};
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        for (const QNetworkAddressEntry &entry : i.addressEntries()) {
            if (entry.ip().toIPv4Address() == ip && !entry.broadcast().isNull() && !out.contains(entry.broadcast()))
                out << entry.broadcast();
        }
    }
    return out;
}

bool SimBroadcastListener::listen(const QList<QHostAddress> &addresses, quint16 port, QString *error)
{
    for (const QHostAddress &address : addresses) {
        bool open = false;
        for (const QUdpSocket *s : std::as_const(sockets))
            open = open || (s->localAddress() == address && s->localPort() == port);
        if (open)
            continue;
        // Not 0.0.0.0: on one machine that socket would also take unicast
        // datagrams meant for the tool, which shares port 7000.
        auto *listener = new QUdpSocket(this);
        QString why;
        if (!bindSharedWithOwnUser(*listener, address, port, &why)) {
            if (error)
                *error = SimLog::cannotListenForBroadcasts(address, port, why);
            delete listener;
            return false;
        }
        connect(listener, &QUdpSocket::readyRead, this, [this, listener] {
            const QHostAddress on = listener->localAddress();
            const quint16 onPort = listener->localPort();
            readFrames(
                listener, collector,
                [&](const QByteArray &frame, quint32 sender, quint16 senderPort) {
                    emit frameHeard(on, onPort, frame, sender, senderPort);
                },
                [this](const QHostAddress &sender) { emit notIPv4(sender); });
        });
        sockets << listener;
    }
    return true;
}
