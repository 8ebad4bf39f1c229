// The simulator's command handling: datagrams reach a real SimDevice on
// 127.0.0.2 (or where a network command moved it) from two loopback senders. Half the chunks are wrapped into a
// frame with a valid checksum (first byte the code, the rest its parameters)
// so that every command's code path is reached. Every checked frame must be
// counted exactly once, and the frames the device would send must stay valid
// and carry its state.

#include "frame_codec.h"
#include "fuzz_support.h"
#include "simdevice.h"
#include "value_codes.h"

#include <memory>

using FuzzSupport::Chunk;

namespace {

// Flag bit 0 wraps the chunk into a frame, bit 1 picks the sender, bit 2
// gives the wrapped frame the discovery request's identification bytes.
const char *const Senders[] = {"127.0.0.1", "127.0.0.3"};
QUdpSocket *senders[2];

QByteArray wrap(const Chunk &c)
{
    const bool scan = c.flags & 4;
    const int code = c.bytes.isEmpty() ? ValueCodes::ReadAll : quint8(c.bytes.at(0));
    const QByteArray block = c.bytes.mid(1);
    quint8 buf[512] = {};
    const quint16 length = FrameCodec::buildBlockFrame(
        buf, scan ? ValueCodes::ScanId4 : ValueCodes::DeviceId4, scan ? ValueCodes::ScanId5 : ValueCodes::DeviceId5,
        code, reinterpret_cast<const quint8 *>(block.constData()), block.size(), sizeof buf);
    FUZZ_CHECK(length == block.size() + FrameCodec::MinFrameSize);
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

// The socket the device listens on now: a network command with another
// loopback address moves it there, and its old socket is closed.
QUdpSocket *listening(const SimDevice &device)
{
    const auto sockets = device.findChildren<QUdpSocket *>();
    for (QUdpSocket *s : sockets)
        if (s->state() == QAbstractSocket::BoundState && s->localAddress() == device.localAddress()
            && s->localPort() == device.localPort())
            return s;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication(false);
    for (int i = 0; i < 2; ++i)
        senders[i] = FuzzSupport::loopbackSender(Senders[i]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SimDeviceOptions options;
    options.bindAddress = QHostAddress(QStringLiteral("127.0.0.2"));
    auto device = std::make_unique<SimDevice>(options);
    FUZZ_CHECK(device->start());

    int received = 0;
    QObject::connect(device.get(), &SimDevice::frameReceived, [&](const QByteArray &frame) {
        FUZZ_CHECK(FrameCodec::checksumOk(frame));
        ++received;
    });

    for (const Chunk &c : FuzzSupport::chunks(data, size, true)) {
        const QByteArray datagram = (c.flags & 1) ? wrap(c) : c.bytes;
        QUdpSocket *socket = listening(*device);
        FUZZ_CHECK(socket);
        senders[(c.flags >> 1) & 1]->writeDatagram(datagram, device->localAddress(), device->localPort());
        FuzzSupport::deliver(socket, 1);
    }
    for (QUdpSocket *s : senders)
        FuzzSupport::drain(s);

    // Each checked frame is a discovery request, a read-all, a command or ignored.
    FUZZ_CHECK(received == device->discoveryRequests() + device->readAllRequests()
                               + device->commandsApplied() + device->framesIgnored());
    FUZZ_CHECK(device->customName().size() <= SimDevice::ReportNameLength);

    const QByteArray report = device->statusReportFrame();
    FUZZ_CHECK(report.size() == SimDevice::ReportFrameSize);
    FUZZ_CHECK(FrameCodec::checksumOk(report));
    const std::optional<StatusReport> decoded = StatusReport::fromFrame(report);
    FUZZ_CHECK(decoded);
    const SettingsRecord &now = device->record();
    const SettingsRecord &sent = decoded->record;
    FUZZ_CHECK(quint8(sent.outputFormat) == quint8(now.outputFormat));
    FUZZ_CHECK(quint8(sent.layoutMode) == quint8(now.layoutMode));
    FUZZ_CHECK(quint8(decoded->audioSource + 1) == quint8(device->audioSource()));
    for (size_t i = 0; i < 4; ++i) {
        FUZZ_CHECK(quint8(sent.umd[i].textColor) == quint8(now.umd[i].textColor));
        FUZZ_CHECK(quint8(sent.meter[i].position) == quint8(now.meter[i].position));
        FUZZ_CHECK(quint8(sent.status[i].backgroundColor) == quint8(now.status[i].backgroundColor));
    }
    FUZZ_CHECK(FrameCodec::checksumOk(device->discoveryAnswerFrame()));
    return 0;
}
