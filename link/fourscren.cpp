#include "fourscren.h"

#include "frame_codec.h"
#include "value_codes.h"

#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <cstring>

FourScren::FourScren(QObject *parent)
    : QObject(parent), socket(new QUdpSocket(this)), answerWindow(new QTimer(this)),
      readMore(new QTimer(this))
{
    std::memset(devs, 0, sizeof devs);
    logClock.start();
    connect(socket, &QUdpSocket::readyRead, this, &FourScren::ReceiveDatagram);
    // A timer rather than a queued call: it runs after the socket
    // notifications of its turn, so it never empties the socket between a
    // notification and its readyRead, which would leave Qt waiting for a
    // read that never comes.
    readMore->setSingleShot(true);
    readMore->setInterval(0);
    connect(readMore, &QTimer::timeout, this, &FourScren::ReceiveDatagram);
    answerWindow->setSingleShot(true);
    answerWindow->setInterval(AnswerWindowMs);
    connect(answerWindow, &QTimer::timeout, this, &FourScren::endScan);
}

quint16 FourScren::BuildFrame(quint8 *buf, int id4, int id5, int code)
{
    return FrameCodec::buildFrame(buf, id4, id5, code);
}

quint16 FourScren::BuildFrame1(quint8 *buf, int id4, int id5, int code, int p1)
{
    return FrameCodec::buildFrame1(buf, id4, id5, code, p1);
}

quint16 FourScren::BuildFrame2(quint8 *buf, int id4, int id5, int code, int p1, int p2)
{
    return FrameCodec::buildFrame2(buf, id4, id5, code, p1, p2);
}

quint16 FourScren::BuildBlockFrame(quint8 *buf, int id4, int id5, int code,
                                   const quint8 *block, int n, int capacity)
{
    return FrameCodec::buildBlockFrame(buf, id4, id5, code, block, n, capacity);
}

quint16 FourScren::BuildFrame1Block(quint8 *buf, int id4, int id5, int code, int p1,
                                    const quint8 *block, int n, int capacity)
{
    return FrameCodec::buildFrame1Block(buf, id4, id5, code, p1, block, n, capacity);
}

quint16 FourScren::BuildScanFrame(quint8 *buf)
{
    return FrameCodec::buildScanFrame(buf);
}

bool FourScren::checksumOk(const QByteArray &frame)
{
    return FrameCodec::checksumOk(frame);
}

QList<QByteArray> FourScren::ExtractFrame(QByteArray &buffer, const char *data, int count)
{
    return FrameCodec::extractFrames(buffer, data, count);
}

bool FourScren::isListed(const DevEntry &entry)
{
    // The window has always left this product line's sibling out.
    return !QByteArray::fromRawData(entry.name, entry.nameLength).contains("5862");
}

bool FourScren::sameAnswer(const DevEntry &a, const DevEntry &b)
{
    return a.address == b.address && a.nameLength == b.nameLength
           && std::memcmp(a.name, b.name, size_t(a.nameLength)) == 0;
}

bool FourScren::isScanning() const
{
    return answerWindow->isActive();
}

void FourScren::setAnswerWindow(int ms)
{
    answerWindow->setInterval(qMax(0, ms));
}

QList<QHostAddress> FourScren::interfaceBroadcasts()
{
    QList<QHostAddress> found;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)
            || !(flags & QNetworkInterface::CanBroadcast))
            continue;
        const auto entries = i.addressEntries();
        for (const QNetworkAddressEntry &e : entries) {
            const QHostAddress b = e.broadcast();
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !b.isNull() && !found.contains(b))
                found << b;
        }
    }
    return found;
}

QList<QHostAddress> FourScren::getScanTargets() const
{
    if (!scanTargets.isEmpty())
        return scanTargets;
    QList<QHostAddress> targets{QHostAddress(QHostAddress::Broadcast)};
    for (const QHostAddress &a : interfaceBroadcasts() + addedTargets)
        if (!targets.contains(a))
            targets << a;
    return targets;
}

void FourScren::setScanPort(quint16 port)
{
    if (port == wantedPort)
        return;
    wantedPort = port;
    socket->close(); // bound anew at the next scan
    portTaken = false;
}

quint16 FourScren::scanPort() const
{
    return socket->state() == QAbstractSocket::BoundState ? socket->localPort() : 0;
}

void FourScren::bindScanPort()
{
    if (socket->state() == QAbstractSocket::BoundState)
        return;
    // No sharing: a second scanner on the same port would take our answers.
    if (socket->bind(QHostAddress::AnyIPv4, wantedPort)) {
        portTaken = false;
        return;
    }
    qCWarning(lcScan).noquote() << QStringLiteral("scan port %1 is taken (%2): scanning from a random port; "
                                                  "a firewall may block the answers")
                                       .arg(wantedPort).arg(socket->errorString());
    portTaken = true;
    socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
}

bool FourScren::SendBroadcast()
{
    quint8 buf[ScratchSize] = {};
    const quint16 length = BuildScanFrame(buf);
    if (length == 0)
        return false;
    const QByteArray frame(reinterpret_cast<const char *>(buf), length);

    devCount = 0;
    std::memset(devs, 0, sizeof devs);
    bindScanPort();
    discardQueued();
    unfinished.clear();

    // One failing target (a network without a route, say) must not keep the
    // request from the others.
    bool sent = false;
    QString limitedFailure;
    const QList<QHostAddress> targets = getScanTargets();
    for (const QHostAddress &target : targets) {
        if (socket->writeDatagram(frame, target, ValueCodes::DevicePort) >= 0) {
            sent = true;
            continue;
        }
        const QString line = QStringLiteral("SendBroadcast: send to %1:%2 failed: %3")
                                 .arg(target.toString())
                                 .arg(ValueCodes::DevicePort)
                                 .arg(sendFailure(*socket));
        // On a control network without a default route 255.255.255.255 has
        // no way out, while the directed broadcasts reach the devices: only
        // worth a warning when nothing went out at all.
        if (target == QHostAddress(QHostAddress::Broadcast))
            limitedFailure = line;
        else
            qCWarning(lcScan).noquote() << line;
    }
    if (!limitedFailure.isEmpty()) {
        if (sent)
            qCDebug(lcScan).noquote() << limitedFailure;
        else
            qCWarning(lcScan).noquote() << limitedFailure;
    }
    if (!sent) {
        answerWindow->stop();
        return false;
    }
    qCDebug(lcScan) << "SendBroadcastBuf" << frame.toHex(' ');
    answerWindow->start();
    return true;
}

bool FourScren::readPending(QUdpSocket *socket, QByteArray *datagram, QHostAddress *sender, quint16 *senderPort)
{
    // One read per datagram into room for the largest, without asking first:
    // a notification that brings an error instead (a device that is off
    // answers "port unreachable") is consumed too, and Qt notifies again
    // only after a read.
    datagram->resize(MaxDatagramSize);
    const qint64 read = socket->readDatagram(datagram->data(), datagram->size(), sender, senderPort);
    datagram->resize(int(qMax<qint64>(read, 0)));
    return read >= 0;
}

void FourScren::discardQueued()
{
    if (socket->state() != QAbstractSocket::BoundState)
        return;
    QByteArray datagram;
    QHostAddress sender;
    for (int n = 0; n < MaxStaleDatagrams && socket->hasPendingDatagrams(); ++n)
        readPending(socket, &datagram, &sender);
}

void FourScren::ReceiveDatagram()
{
    readAnswers(isScanning());
}

void FourScren::endScan()
{
    // Answers that came in time and still wait unread count all the same.
    readAnswers(true);
    unfinished.clear();
    emit scanFinished();
}

void FourScren::readAnswers(bool listening)
{
    if (socket->state() != QAbstractSocket::BoundState)
        return;
    QByteArray datagram;
    QHostAddress sender;
    quint16 port = 0;
    for (int n = 0; n < MaxDatagramsPerTurn; ++n) {
        if (!readPending(socket, &datagram, &sender, &port))
            break;
        logReceived(sender, datagram);
        // Outside a scan nobody asked: read only to keep the queue empty.
        if (!listening)
            continue;
        QByteArray &buffer = bufferOf(sender, port);
        const QList<QByteArray> frames = ExtractFrame(buffer, datagram.constData(), datagram.size());
        if (buffer.isEmpty())
            unfinished.remove(quint64(sender.toIPv4Address()) << 16 | port);
        for (const QByteArray &frame : frames)
            takeAnswer(frame, sender);
    }
    // readyRead does not come again for datagrams that were already waiting.
    if (socket->hasPendingDatagrams())
        readMore->start();
}

QByteArray &FourScren::bufferOf(const QHostAddress &sender, quint16 port)
{
    const quint64 key = quint64(sender.toIPv4Address()) << 16 | port;
    if (!unfinished.contains(key) && unfinished.size() >= MaxSenders) {
        auto oldest = unfinished.begin();
        for (auto i = unfinished.begin(); i != unfinished.end(); ++i)
            if (i->lastHeard < oldest->lastHeard)
                oldest = i;
        unfinished.erase(oldest);
    }
    Unfinished &u = unfinished[key];
    u.lastHeard = ++datagramsHeard;
    return u.bytes;
}

void FourScren::logReceived(const QHostAddress &sender, const QByteArray &datagram)
{
    if (!lcScan().isDebugEnabled())
        return;
    const qint64 now = logClock.elapsed();
    if (receiveLog.allow(now)) {
        qCDebug(lcScan) << "IP:" << QHostAddress(sender.toIPv4Address()).toString();
        qCDebug(lcScan) << "ReceiveDatagram:" << datagram.toHex(' ');
        return;
    }
    if (!suppressedLinePending) {
        suppressedLinePending = true;
        QTimer::singleShot(int(receiveLog.remaining(now)) + 1, this, &FourScren::logSuppressed);
    }
}

void FourScren::logSuppressed()
{
    suppressedLinePending = false;
    const int n = receiveLog.takeSuppressed();
    if (n > 0)
        qCDebug(lcScan, "ReceiveDatagram: %d more datagrams not logged", n);
}

void FourScren::takeAnswer(const QByteArray &frame, const QHostAddress &sender)
{
    if (quint8(frame.at(4)) != ValueCodes::DeviceId4 || quint8(frame.at(5)) != ValueCodes::DeviceId5)
        return;
    if (frame.count('-') < 2)
        return;
    // A full table takes no more answers rather than writing past its end.
    if (devCount >= MaxDevices)
        return;
    // A device that heard two requests of one scan (the limited and the
    // directed broadcast, say) answers twice alike: list it once.
    DevEntry entry = {};
    entry.address = sender.toIPv4Address();
    entry.id[0] = quint8(frame.at(4));
    entry.id[1] = quint8(frame.at(5));
    entry.nameLength = qBound(0, frame.indexOf('-') - 18, MaxNameLength);
    std::memcpy(entry.name, frame.constData() + 18, size_t(entry.nameLength));
    for (int i = 0; i < devCount; ++i)
        if (sameAnswer(devs[i], entry))
            return;

    devs[devCount++] = entry;

    emit sigend_datapack();
    qCDebug(lcScan) << "addrIP:" << QHostAddress(entry.address).toString();
}
