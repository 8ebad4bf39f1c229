#include "fourscren.h"

#include "value_codes.h"

#include <QTimer>
#include <QUdpSocket>
#include <cstring>

namespace {

quint16 finishFrame(quint8 *buf, int length)
{
    buf[0] = 0xA5;
    buf[1] = 0x6C;
    buf[2] = quint8(length & 0xFF);
    buf[3] = quint8((length >> 8) & 0xFF);
    buf[6] = 0x01;
    std::memset(buf + 7, 0, 9);
    quint16 sum = 0;
    for (int i = 0; i < length - 3; ++i)
        sum = quint16(sum + buf[i]);
    buf[length - 3] = quint8(sum & 0xFF);
    buf[length - 2] = quint8(sum >> 8);
    buf[length - 1] = 0xAE;
    return quint16(length);
}

void head(quint8 *buf, int id4, int id5, int code)
{
    buf[4] = quint8(id4);
    buf[5] = quint8(id5);
    buf[16] = quint8(code);
}

} // namespace

FourScren::FourScren(QObject *parent)
    : QObject(parent), socket(new QUdpSocket(this)), readMore(new QTimer(this))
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
}

quint16 FourScren::BuildFrame(quint8 *buf, int id4, int id5, int code)
{
    head(buf, id4, id5, code);
    return finishFrame(buf, 20);
}

quint16 FourScren::BuildFrame1(quint8 *buf, int id4, int id5, int code, int p1)
{
    head(buf, id4, id5, code);
    buf[17] = quint8(p1);
    return finishFrame(buf, 21);
}

quint16 FourScren::BuildFrame2(quint8 *buf, int id4, int id5, int code, int p1, int p2)
{
    head(buf, id4, id5, code);
    buf[17] = quint8(p1);
    buf[18] = quint8(p2);
    return finishFrame(buf, 22);
}

quint16 FourScren::BuildBlockFrame(quint8 *buf, int id4, int id5, int code,
                                   const quint8 *block, int n, int capacity)
{
    if (n < 0 || n + 20 > capacity)
        return 0;
    head(buf, id4, id5, code);
    if (n > 0)
        std::memcpy(buf + 17, block, size_t(n));
    return finishFrame(buf, n + 20);
}

quint16 FourScren::BuildFrame1Block(quint8 *buf, int id4, int id5, int code, int p1,
                                    const quint8 *block, int n, int capacity)
{
    if (n < 0 || n + 21 > capacity)
        return 0;
    head(buf, id4, id5, code);
    buf[17] = quint8(p1);
    if (n > 0)
        std::memcpy(buf + 18, block, size_t(n));
    return finishFrame(buf, n + 21);
}

quint16 FourScren::BuildScanFrame(quint8 *buf)
{
    return BuildFrame(buf, ValueCodes::ScanId4, ValueCodes::ScanId5, ValueCodes::Discovery);
}

bool FourScren::checksumOk(const QByteArray &frame)
{
    const int m = frame.size();
    if (m < MinFrameSize)
        return false;
    quint16 sum = 0;
    for (int i = 0; i < m - 3; ++i)
        sum = quint16(sum + quint8(frame.at(i)));
    return sum == quint16(quint8(frame.at(m - 3)) | (quint8(frame.at(m - 2)) << 8));
}

QList<QByteArray> FourScren::ExtractFrame(QByteArray &buffer, const char *data, int count)
{
    QList<QByteArray> frames;
    if (count > 0)
        buffer.append(data, count);
    if (buffer.size() < MinFrameSize)
        return frames;
    if (buffer.size() > MaxBufferSize) {
        buffer.clear();
        return frames;
    }

    const int size = buffer.size();
    auto byte = [&](int i) { return quint8(buffer.at(i)); };
    int i = 0;
    while (i < size - 3) {
        if (byte(i) != 0xA5 || byte(i + 1) != 0x6C) {
            ++i;
            continue;
        }
        const int length = byte(i + 2) | (byte(i + 3) << 8);
        // Such a start would hold the buffer until the size limit empties it,
        // swallowing every good frame behind it.
        if (length > MaxBufferSize) {
            ++i;
            continue;
        }
        if (i + length > size) {
            // The rest of this frame is still on its way: keep it and wait.
            buffer.remove(0, i);
            return frames;
        }
        if (length >= MinFrameSize && byte(i + length - 1) == 0xAE) {
            const QByteArray frame = buffer.mid(i, length);
            if (checksumOk(frame))
                frames << frame;
            i += length;
            continue;
        }
        ++i;
    }
    buffer.clear();
    return frames;
}

void FourScren::SendBroadcast()
{
    quint8 buf[ScratchSize] = {};
    const quint16 length = BuildScanFrame(buf);
    if (length == 0)
        return;
    const QByteArray frame(reinterpret_cast<const char *>(buf), length);

    devCount = 0;
    std::memset(devs, 0, sizeof devs);

    bool sent = false;
    for (const QHostAddress &target : qAsConst(scanTargets)) {
        if (socket->writeDatagram(frame, target, ValueCodes::DevicePort) >= 0) {
            sent = true;
            continue;
        }
        const QString why = sendFailure(*socket);
        qCWarning(lcScan).noquote() << "SendBroadcast: send to"
                                    << QStringLiteral("%1:%2").arg(target.toString()).arg(ValueCodes::DevicePort)
                                    << "failed:" << why;
    }
    if (sent)
        qCDebug(lcScan) << "SendBroadcastBuf" << frame.toHex(' ');
}

bool FourScren::readPending(QUdpSocket *socket, QByteArray *datagram, QHostAddress *sender)
{
    datagram->resize(int(qMax<qint64>(socket->pendingDatagramSize(), 0)));
    const qint64 read = socket->readDatagram(datagram->data(), datagram->size(), sender);
    if (read == 0)
        return false;
    datagram->resize(int(qMax<qint64>(read, 0))); // a failed read passes no bytes on
    return true;
}

void FourScren::ReceiveDatagram()
{
    QByteArray datagram;
    QHostAddress sender;
    for (int n = 0; n < MaxDatagramsPerTurn && socket->hasPendingDatagrams(); ++n) {
        if (!readPending(socket, &datagram, &sender))
            break;
        logReceived(sender, datagram);
        const QList<QByteArray> frames = ExtractFrame(receiveBuffer, datagram.constData(), datagram.size());
        for (const QByteArray &frame : frames)
            takeAnswer(frame, sender);
    }
    // readyRead does not come again for datagrams that were already waiting.
    if (socket->hasPendingDatagrams())
        readMore->start();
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

    DevEntry &entry = devs[devCount];
    entry.address = sender.toIPv4Address();
    entry.id[0] = quint8(frame.at(4));
    entry.id[1] = quint8(frame.at(5));
    const int dash = frame.indexOf('-');
    const int nameLength = qBound(0, dash - 18, MaxNameLength);
    std::memcpy(entry.name, frame.constData() + 18, size_t(nameLength));
    entry.nameLength = nameLength;
    ++devCount;

    emit sigend_datapack();
    qCDebug(lcScan) << "addrIP:" << QHostAddress(entry.address).toString();
}
