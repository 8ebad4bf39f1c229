#include "simdevice.h"

#include "device_settings.h"
#include "fourscren.h"
#include "port_sharing.h"
#include "value_codes.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

using namespace ValueCodes;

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

QString ipText(quint32 ip)
{
    return QHostAddress(ip).toString();
}

QString hexByte(int value)
{
    return QStringLiteral("0x%1").arg(value & 0xFF, 2, 16, QLatin1Char('0'));
}

template <size_t N>
QString named(int value, const char *const (&names)[N])
{
    if (value >= 0 && size_t(value) < N)
        return QStringLiteral("%1 (%2)").arg(value).arg(QString::fromUtf8(names[value]));
    return QString::number(value);
}

template <size_t N>
QString nameOnly(int value, const char *const (&names)[N])
{
    if (value >= 0 && size_t(value) < N)
        return QString::fromUtf8(names[value]);
    return QString::number(value);
}

QString onOff(int value)
{
    return value == 0 ? QStringLiteral("off") : value == 1 ? QStringLiteral("on") : QString::number(value);
}

QString meterPositionText(int wire)
{
    const int index = meterPositionFromReport(quint8(wire));
    return index < 0 ? QString::number(wire) : QString::fromUtf8(TwoPositions[index]);
}

QHostAddress addressFrom(const QByteArray &bytes, int at)
{
    return QHostAddress(quint32(quint8(bytes.at(at))) << 24 | quint32(quint8(bytes.at(at + 1))) << 16
                        | quint32(quint8(bytes.at(at + 2))) << 8 | quint32(quint8(bytes.at(at + 3))));
}

} // namespace

SimDevice::SimDevice(const SimDeviceOptions &options, QObject *parent)
    : QObject(parent), opts(options), socket(new QUdpSocket(this)), dropRandom(options.faults.dropSeed),
      current(factoryRecord())
{
    bool ok = false;
    const quint32 bound = opts.bindAddress.toIPv4Address(&ok);
    netAddress = QHostAddress(ok ? bound : 0u);
    current.deviceName = reportedName();
    watch(socket);
}

void SimDevice::watch(QUdpSocket *s)
{
    connect(s, &QUdpSocket::readyRead, this, [this, s] { readPending(s); });
}

void SimDevice::setDropPercent(int percent, quint32 seed)
{
    opts.faults.dropPercent = qBound(0, percent, 100);
    opts.faults.dropSeed = seed;
    dropRandom.seed(seed);
}

void SimDevice::setFaults(const SimFaults &faults)
{
    setDropPercent(faults.dropPercent, faults.dropSeed);
    setDuplicateAnswers(faults.duplicateAnswers);
    setCorruptAnswers(faults.corruptAnswers);
    setReportPieces(faults.reportPieces);
    setJunkBytes(faults.junkBytes);
    setAnswerDelay(faults.delayMs);
    setDiscoveryTwice(faults.discoveryTwice);
    setOtherSourcePort(faults.otherSourcePort);
    setStopAfterReports(faults.stopAfterReports);
    setIgnoreCommands(faults.ignoreCommands);
}

SettingsRecord SimDevice::factoryRecord()
{
    // The same state the tool's "Load Defaults" writes.
    return DeviceSettings::defaultsRecord();
}

bool SimDevice::start(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString &name = opts.name;
    if (name.isEmpty() || name.size() > MaxNameLength)
        return fail(QStringLiteral("device name must have 1 to %1 characters").arg(MaxNameLength));
    // The tool reads the name up to the first '-' of the discovery answer.
    if (name.contains(QLatin1Char('-')))
        return fail(QStringLiteral("device name must not contain '-'"));
    if (QString::fromLatin1(name.toLatin1()) != name)
        return fail(QStringLiteral("device name must be Latin-1 text"));

    if (isListening())
        return true;
    // The tool binds port 7000 on every local address the same way. Sharing
    // lets the simulator bind one address (say 127.0.0.2:7000) beside it on
    // one machine, as the same user: unicast goes to the socket bound to the
    // exact address, so the tool's commands reach us and our reports reach it.
    QString why;
    if (!bindSharedWithOwnUser(*socket, opts.bindAddress, opts.port, &why))
        return fail(QStringLiteral("cannot bind %1:%2: %3")
                        .arg(opts.bindAddress.toString())
                        .arg(opts.port)
                        .arg(why));
    if (!listenForBroadcasts(error)) {
        stop();
        return false;
    }
    return true;
}

QList<QHostAddress> SimDevice::broadcastAddresses() const
{
    // A socket bound to one unicast address hears no broadcasts. A device on
    // that address would: to 255.255.255.255 and to its subnet's broadcast.
    // Loopback has no broadcast, and Any already hears them all.
    bool ok = false;
    const quint32 own = opts.bindAddress.toIPv4Address(&ok);
    if (!ok || own == 0 || opts.bindAddress.isLoopback())
        return {};
    QList<QHostAddress> out{QHostAddress(QHostAddress::Broadcast)};
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        for (const QNetworkAddressEntry &entry : i.addressEntries()) {
            if (entry.ip().toIPv4Address() == own && !entry.broadcast().isNull()
                && !out.contains(entry.broadcast()))
                out << entry.broadcast();
        }
    }
    return out;
}

bool SimDevice::listenForBroadcasts(QString *error)
{
    // Not 0.0.0.0: on one machine that socket would also take unicast
    // datagrams meant for the tool, which shares port 7000.
    const QList<QHostAddress> addresses = broadcastAddresses();
    for (const QHostAddress &address : addresses) {
        auto *listener = new QUdpSocket(this);
        QString why;
        if (!bindSharedWithOwnUser(*listener, address, socket->localPort(), &why)) {
            if (error)
                *error = QStringLiteral("cannot listen for broadcasts on %1:%2: %3")
                             .arg(address.toString())
                             .arg(socket->localPort())
                             .arg(why);
            delete listener;
            return false;
        }
        watch(listener);
        broadcastSockets << listener;
    }
    return true;
}

void SimDevice::stop()
{
    socket->close();
    qDeleteAll(broadcastSockets);
    broadcastSockets.clear();
    delete otherSocket;
    otherSocket = nullptr;
    receiveBuffers.clear();
}

bool SimDevice::moveTo(const QHostAddress &address, QString *why)
{
    const QString kept = opts.bindAddress.toString();
    bool ok = false;
    const quint32 own = opts.bindAddress.toIPv4Address(&ok);
    if (!ok || own == 0) {
        *why = QStringLiteral("listening on every address: keeping them");
        return false;
    }
    // A device given a new address answers from it. The simulator can take
    // only an address this host has; all of 127/8 is this host's.
    const bool onHost = (opts.bindAddress.isLoopback() && address.isLoopback())
                        || QNetworkInterface::allAddresses().contains(address);
    if (!onHost) {
        *why = QStringLiteral("network address %1 not on this host: keeping %2").arg(address.toString(), kept);
        return false;
    }
    auto *moved = new QUdpSocket(this);
    QString bindError;
    if (!bindSharedWithOwnUser(*moved, address, socket->localPort(), &bindError)) {
        *why = QStringLiteral("cannot bind %1: %2: keeping %3").arg(address.toString(), bindError, kept);
        delete moved;
        return false;
    }
    // This may run inside a slot of one of these sockets: closed now, deleted later.
    QList<QUdpSocket *> old = broadcastSockets;
    old << socket;
    if (otherSocket)
        old << otherSocket;
    for (QUdpSocket *s : old) {
        s->disconnect(this);
        s->close();
        s->deleteLater();
    }
    broadcastSockets.clear();
    otherSocket = nullptr;
    socket = moved;
    watch(socket);
    opts.bindAddress = address;
    QString error;
    if (!listenForBroadcasts(&error))
        emit logLine(error);
    return true;
}

quint16 SimDevice::otherSourcePort() const
{
    return otherSocket ? otherSocket->localPort() : 0;
}

bool SimDevice::isListening() const
{
    return socket->state() == QAbstractSocket::BoundState;
}

QHostAddress SimDevice::localAddress() const
{
    return socket->localAddress();
}

quint16 SimDevice::localPort() const
{
    return socket->localPort();
}

SimDevice::PresetSlot SimDevice::preset(int slot) const
{
    if (slot < 1 || slot > PresetCount)
        return PresetSlot();
    return presets[slot - 1];
}

QString SimDevice::currentName() const
{
    return custom.isEmpty() ? opts.name : custom;
}

QString SimDevice::reportedName() const
{
    return currentName().left(ReportNameLength);
}

QByteArray SimDevice::discoveryAnswerFrame() const
{
    bool ok = false;
    quint32 id = opts.bindAddress.toIPv4Address(&ok);
    if (!ok || id == 0)
        id = qHash(opts.name);
    const quint8 a = opts.firmware[0], b = opts.firmware[1];

    QByteArray block(1, '\0'); // byte 17, not read by the tool
    // The name as it is now: a custom-name command renames the device.
    block += currentName().toLatin1();
    block += QStringLiteral("-V%1.%2.%3.%4-02:51:58:%5:%6:%7")
                 .arg(a / 10).arg(a % 10).arg(b / 10).arg(b % 10)
                 .arg((id >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                 .arg((id >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                 .arg(id & 0xFF, 2, 16, QLatin1Char('0'))
                 .toLatin1();
    // The tool cuts the name at the first 0x2D of the whole frame, so the
    // length field must not be one: lengthen the tail instead.
    auto lengthHasDash = [&block] {
        const int length = block.size() + FourScren::MinFrameSize;
        return (length & 0xFF) == 0x2D || ((length >> 8) & 0xFF) == 0x2D;
    };
    while (lengthHasDash())
        block += ' ';

    quint8 buf[FourScren::ScratchSize] = {};
    const quint16 length = FourScren::BuildBlockFrame(buf, DeviceId4, DeviceId5, Discovery,
                                                      reinterpret_cast<const quint8 *>(block.constData()),
                                                      block.size(), sizeof buf);
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

QByteArray SimDevice::statusReportFrame() const
{
    StatusReport report;
    report.firmware[0] = opts.firmware[0];
    report.firmware[1] = opts.firmware[1];
    report.record = current;
    report.record.deviceName = reportedName();
    report.audioSource = source - 1; // the report field is the list index

    QByteArray block(1, '\0'); // byte 17, not read by the tool
    block += report.body();
    quint8 buf[ReportFrameSize] = {};
    const quint16 length = FourScren::BuildBlockFrame(buf, DeviceId4, DeviceId5, ReadAll,
                                                      reinterpret_cast<const quint8 *>(block.constData()),
                                                      block.size(), sizeof buf);
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

void SimDevice::readPending(QUdpSocket *from)
{
    while (from->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = from->receiveDatagram();
        if (!datagram.isValid())
            break;
        // A dual-stack socket reports IPv4 senders as ::ffff:a.b.c.d.
        bool ok = false;
        const quint32 sender = datagram.senderAddress().toIPv4Address(&ok);
        if (!ok) {
            ++ignoredCount;
            emit logLine(QStringLiteral("ignored datagram from %1: not IPv4")
                             .arg(datagram.senderAddress().toString()));
            continue;
        }
        const QByteArray data = datagram.data();
        if (data.isEmpty())
            continue;

        if (!receiveBuffers.contains(sender) && receiveBuffers.size() >= MaxSenders)
            receiveBuffers.clear();
        QByteArray &buffer = receiveBuffers[sender];
        const QList<QByteArray> frames = FourScren::ExtractFrame(buffer, data.constData(), data.size());
        if (buffer.isEmpty())
            receiveBuffers.remove(sender);
        for (const QByteArray &frame : frames)
            takeFrame(frame, sender, quint16(datagram.senderPort()));
    }
}

void SimDevice::ignore(const QByteArray &frame, quint32 sender, const QString &reason)
{
    ++ignoredCount;
    emit logLine(QStringLiteral("ignored frame code %1 from %2: %3")
                     .arg(hexByte(quint8(frame.at(16))), ipText(sender), reason));
}

void SimDevice::takeFrame(const QByteArray &frame, quint32 sender, quint16 senderPort)
{
    emit frameReceived(frame);
    const quint8 id4 = quint8(frame.at(4)), id5 = quint8(frame.at(5)), code = quint8(frame.at(16));
    const QString muted = opts.mute ? QStringLiteral(" (muted)")
                          : silent()  ? QStringLiteral(" (stopped)")
                                      : QString();

    if (id4 == ScanId4 && id5 == ScanId5 && code == Discovery) {
        ++discoveryCount;
        emit logLine(QStringLiteral("discovery request from %1:%2%3").arg(ipText(sender)).arg(senderPort).arg(muted));
        if (!silent()) {
            const QByteArray frame = discoveryAnswerFrame();
            for (int i = 0; i < (opts.faults.discoveryTwice ? 2 : 1); ++i)
                answer(frame, QHostAddress(sender), senderPort, false);
        }
        return;
    }
    if (id4 != DeviceId4 || id5 != DeviceId5) {
        ignore(frame, sender, QStringLiteral("id bytes %1").arg(QString::fromLatin1(frame.mid(4, 2).toHex(' '))));
        return;
    }
    if (code == ReadAll) {
        // Only the bare request; a longer 0x90 frame is a status report,
        // possibly our own coming back when we share a port with the asker.
        if (frame.size() != FourScren::MinFrameSize) {
            ignore(frame, sender, QStringLiteral("status report, not a request"));
            return;
        }
        ++readAllCount;
        emit logLine(QStringLiteral("read-all from %1%2").arg(ipText(sender), muted));
        if (!silent())
            sendReport(sender);
        return;
    }

    if (opts.faults.ignoreCommands) {
        ignore(frame, sender, QStringLiteral("commands are ignored (fault)"));
        return;
    }
    QString line, reason;
    if (!applyCommand(frame, &line, &reason)) {
        ignore(frame, sender, reason);
        return;
    }
    ++commandCount;
    emit logLine(line);
    emit settingsChanged();
}

bool SimDevice::silent() const
{
    const int stopAfter = opts.faults.stopAfterReports;
    return opts.mute || (stopAfter >= 0 && reportsSent >= stopAfter);
}

void SimDevice::sendReport(quint32 to)
{
    // Always to the tool's report port, never the request's source port:
    // the tool listens for reports on one socket only.
    ++reportsSent;
    answer(statusReportFrame(), QHostAddress(to), opts.reportPort, true);
}

void SimDevice::answer(const QByteArray &frame, const QHostAddress &to, quint16 port, bool isReport)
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

void SimDevice::sendDatagrams(const QList<QByteArray> &datagrams, const QHostAddress &to, quint16 port)
{
    QUdpSocket *from = socket;
    if (opts.faults.otherSourcePort) {
        if (!otherSocket) {
            otherSocket = new QUdpSocket(this);
            if (!otherSocket->bind(socket->localAddress(), 0))
                emit logLine(QStringLiteral("second socket: %1").arg(otherSocket->errorString()));
        }
        from = otherSocket;
    }
    for (const QByteArray &d : datagrams) {
        if (opts.faults.dropPercent > 0 && int(dropRandom.bounded(100)) < opts.faults.dropPercent) {
            ++droppedCount;
            continue;
        }
        if (from->writeDatagram(d, to, port) < 0)
            emit logLine(QStringLiteral("send failed: %1").arg(from->errorString()));
    }
}

bool SimDevice::applyCommand(const QByteArray &frame, QString *line, QString *reason)
{
    const quint8 code = quint8(frame.at(16));
    // Parameter and block bytes: 17 up to the checksum.
    const QByteArray payload = frame.mid(17, frame.size() - FourScren::MinFrameSize);
    auto p = [&payload](int i) { return int(quint8(payload.at(i))); };

    auto tooShort = [&](int needed) {
        if (payload.size() >= needed)
            return false;
        *reason = QStringLiteral("frame too short");
        return true;
    };
    // Per-input commands: p1 is the input 0..3, p2 the value.
    auto perInput = [&](const char *what, auto apply, auto text) {
        if (tooShort(2))
            return false;
        const int input = p(0), value = p(1);
        if (input >= InputCount) {
            *reason = QStringLiteral("input %1 out of range").arg(input + 1);
            return false;
        }
        apply(size_t(input), value);
        *line = QStringLiteral("%1 input %2 %3").arg(QLatin1String(what)).arg(input + 1).arg(text(value));
        return true;
    };
    auto colourText = [](int v) { return named(v, Colors); };
    auto positionText = [](int v) { return nameOnly(v, ThreePositions); };

    switch (code) {
    case CustomName: {
        if (tooShort(1))
            return false;
        const int end = payload.indexOf('\0');
        custom = QString::fromLatin1(payload.left(end < 0 ? payload.size() : end).left(ReportNameLength));
        current.deviceName = reportedName();
        *line = QStringLiteral("custom name \"%1\"").arg(custom);
        return true;
    }
    case OutputFormat:
        if (tooShort(1))
            return false;
        current.outputFormat = p(0);
        *line = QStringLiteral("output format %1").arg(named(p(0), OutputFormats));
        return true;
    case BorderColor:
        if (tooShort(1))
            return false;
        current.borderColor = p(0);
        *line = QStringLiteral("border colour %1").arg(named(p(0), BorderColors));
        return true;
    case LayoutMode:
        if (tooShort(1))
            return false;
        current.layoutMode = p(0);
        *line = QStringLiteral("layout mode %1").arg(p(0));
        return true;
    case BorderEnable:
        if (tooShort(1))
            return false;
        current.borderEnable = p(0);
        *line = QStringLiteral("border %1").arg(onOff(p(0)));
        return true;
    case CharacterSize:
        if (tooShort(1))
            return false;
        current.characterSize = p(0);
        *line = QStringLiteral("character size %1").arg(named(p(0), CharacterSizes));
        return true;
    case AudioSource:
        if (tooShort(1))
            return false;
        source = p(0);
        *line = QStringLiteral("audio source input %1").arg(p(0));
        return true;

    case UmdEnable:
        return perInput("UMD enable", [this](size_t i, int v) { current.umd[i].enable = v; }, onOff);
    case UmdPosition:
        return perInput("UMD position", [this](size_t i, int v) { current.umd[i].position = v; }, positionText);
    case UmdTextColor:
        return perInput("UMD text colour", [this](size_t i, int v) { current.umd[i].textColor = v; }, colourText);
    case UmdBackgroundColor:
        return perInput("UMD background colour",
                        [this](size_t i, int v) { current.umd[i].backgroundColor = v; }, colourText);
    case MeterEnable:
        return perInput("audio meter enable", [this](size_t i, int v) { current.meter[i].enable = v; }, onOff);
    case MeterPosition:
        // Kept as on the wire (0 Left, 2 Right), so reports carry 2 for Right.
        return perInput("audio meter position", [this](size_t i, int v) { current.meter[i].position = v; },
                        meterPositionText);
    case MeterChannel:
        return perInput("audio meter channel", [this](size_t i, int v) { current.meter[i].channel = v; },
                        [](int v) { return named(v, Channels); });
    case StatusEnable:
        return perInput("source status enable", [this](size_t i, int v) { current.status[i].enable = v; },
                        onOff);
    case StatusTextColor:
        return perInput("source status text colour",
                        [this](size_t i, int v) { current.status[i].textColor = v; }, colourText);
    case StatusBackgroundColor:
        return perInput("source status background colour",
                        [this](size_t i, int v) { current.status[i].backgroundColor = v; }, colourText);
    case StatusPosition:
        return perInput("source status position", [this](size_t i, int v) { current.status[i].position = v; },
                        positionText);

    case UmdText: {
        if (tooShort(1))
            return false;
        const int input = p(0);
        if (input >= InputCount) {
            *reason = QStringLiteral("input %1 out of range").arg(input + 1);
            return false;
        }
        // UTF-16 little-endian, no terminator; a zero unit ends it all the same.
        QString text;
        for (int at = 1; at + 1 < payload.size() && text.size() < UmdTextMaxChars; at += 2) {
            const ushort unit = ushort(p(at) | (p(at + 1) << 8));
            if (unit == 0)
                break;
            text += QChar(unit);
        }
        current.umd[size_t(input)].text = text;
        *line = QStringLiteral("UMD text input %1 \"%2\"").arg(input + 1).arg(text);
        return true;
    }
    case SaveToCustom: {
        if (tooShort(1))
            return false;
        const int slot = p(0);
        if (slot < 1 || slot > PresetCount) {
            *reason = QStringLiteral("no preset slot %1").arg(slot);
            return false;
        }
        presets[slot - 1] = PresetSlot{true, current, source};
        *line = QStringLiteral("save to preset %1").arg(slot);
        return true;
    }
    case WholeRecord: {
        if (tooShort(SettingsRecord::Size))
            return false;
        const QByteArray bytes = payload.left(SettingsRecord::Size);
        SettingsRecord record = SettingsRecord::decode(bytes);
        // The tool always sends the factory name here; the device keeps its own.
        record.deviceName = current.deviceName;
        current = record;
        *line = QStringLiteral("whole settings record");
        return true;
    }
    case NetworkAddress: {
        if (tooShort(12))
            return false;
        netAddress = addressFrom(payload, 0);
        netMask = addressFrom(payload, 4);
        netGateway = addressFrom(payload, 8);
        *line = QStringLiteral("network %1 %2 %3")
                    .arg(netAddress.toString(), netMask.toString(), netGateway.toString());
        // The same address again changes only the mask and the gateway.
        if (netAddress.toIPv4Address() != opts.bindAddress.toIPv4Address()) {
            QString why;
            *line += moveTo(netAddress, &why) ? QStringLiteral("; now answering on %1").arg(netAddress.toString())
                                              : QStringLiteral("; ") + why;
        }
        return true;
    }
    default:
        *reason = QStringLiteral("unknown command");
        return false;
    }
}
