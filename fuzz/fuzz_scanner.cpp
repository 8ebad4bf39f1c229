// The scanner's receive path: datagrams arrive on its real socket from
// loopback senders after a scan. Its table must never hold more than 128
// devices or a name over 22 bytes, and every entry must come from an
// accepted answer of the address that sent it.

#include "fourscren.h"
#include "fuzz_support.h"

#include <memory>

using FuzzSupport::Chunk;

namespace {

// Flag bit 0 picks the second sender, so entries must keep each one's address.
const char *const Senders[] = {"127.0.0.2", "127.0.0.3"};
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
    // A fresh scanner per input, so that an input found alone reproduces alone.
    auto scanner = std::make_unique<FourScren>();
    scanner->setScanTargets({QHostAddress(QHostAddress::LocalHost)});
    scanner->SendBroadcast(); // binds its socket to a port the system picks
    QUdpSocket *socket = scanner->findChild<QUdpSocket *>();
    FUZZ_CHECK(socket && socket->localPort() != 0);

    int signals_ = 0;
    QObject::connect(scanner.get(), &FourScren::sigend_datapack, [&] { ++signals_; });

    const QVector<Chunk> input = FuzzSupport::chunks(data, size, true);
    for (const Chunk &c : input) {
        // Bit 1 starts a new scan first, which must empty the table.
        if (c.flags & 2) {
            scanner->SendBroadcast();
            FUZZ_CHECK(scanner->GetDevCount() == 0);
        }
        const int before = scanner->GetDevCount();
        const int signalsBefore = signals_;
        senders[c.flags & 1]->writeDatagram(c.bytes, QHostAddress::LocalHost, socket->localPort());
        FuzzSupport::deliver(socket, 1);

        const int count = scanner->GetDevCount();
        FUZZ_CHECK(count >= before && count <= FourScren::MaxDevices);
        FUZZ_CHECK(signals_ - signalsBefore == count - before);
        const quint32 from = QHostAddress(QString::fromLatin1(Senders[c.flags & 1])).toIPv4Address();
        for (int i = before; i < count; ++i) {
            const DevEntry &e = scanner->device(i);
            FUZZ_CHECK(e.nameLength >= 0 && e.nameLength <= FourScren::MaxNameLength);
            FUZZ_CHECK(e.id[0] == 0xA3 && e.id[1] == 0xFF);
            FUZZ_CHECK(e.address == from);
        }
    }
    return 0;
}
