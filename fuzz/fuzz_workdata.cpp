// The data object's receive path up to its report signal: datagrams reach
// its real socket on port 7000 from the selected device (127.0.0.1) or from
// another address. Only checked status reports made of the selected device's
// bytes may come out.

#include "frame_codec.h"
#include "fuzz_support.h"
#include "vanto7356_workdata.h"

#include <memory>

using FuzzSupport::Chunk;

namespace {

// Flag bit 0 sends from the address that is not selected; bit 1 joins the
// chunk to the next one, so that a datagram can be longer than one chunk.
const char *const Senders[] = {"127.0.0.1", "127.0.0.2"};
QUdpSocket *senders[2];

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
    auto link = std::make_unique<Vanto7356_workdata>();
    FUZZ_CHECK(link->isBound());
    link->select_device(QString::fromLatin1(Senders[0]), 0xA3, 0xFF);
    QUdpSocket *socket = nullptr;
    for (QUdpSocket *s : link->findChildren<QUdpSocket *>())
        if (s->localPort() == 7000)
            socket = s;
    FUZZ_CHECK(socket);

    QByteArray fromSelected; // every byte the selected device sent, in order
    QList<QByteArray> reports;
    QObject::connect(link.get(), &Vanto7356_workdata::on_signals_7356Data,
                     [&](const QByteArray &frame) { reports << frame; });

    const QVector<Chunk> input = FuzzSupport::chunks(data, size, true);
    QByteArray datagram;
    for (int i = 0; i < input.size(); ++i) {
        const Chunk &c = input.at(i);
        datagram += c.bytes;
        if ((c.flags & 2) && i + 1 < input.size())
            continue;
        const int sender = c.flags & 1;
        if (sender == 0)
            fromSelected += datagram;
        senders[sender]->writeDatagram(datagram, QHostAddress::LocalHost, 7000);
        datagram.clear();
        FuzzSupport::deliver(socket, 1);
    }

    for (const QByteArray &frame : reports) {
        FUZZ_CHECK(frame.size() >= FrameCodec::MinFrameSize);
        FUZZ_CHECK(FrameCodec::checksumOk(frame));
        FUZZ_CHECK(quint8(frame.at(4)) == 0xA3 && quint8(frame.at(5)) == 0xFF);
        FUZZ_CHECK(quint8(frame.at(16)) == 0x90);
        FUZZ_CHECK(fromSelected.contains(frame));
    }
    return 0;
}
