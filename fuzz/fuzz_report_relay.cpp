// The holder's side of the local socket that shares port 7000: bytes from a
// peer arrive in pieces of any size and are cut into messages. Every message
// taken is exactly the bytes it came from, in order; bytes that cannot be a
// message stop the cutting there; and what waits for more never outgrows
// one message.

#include "fuzz_support.h"
#include "report_relay.h"

using FuzzSupport::Chunk;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace ReportRelay;
    // Each chunk is what one read returns; its flags byte is how many whole
    // messages that read may take (0: as many as the holder takes a turn).
    QByteArray sent, taken, pending;
    for (const Chunk &c : FuzzSupport::chunks(data, size, true)) {
        sent += c.bytes;
        pending += c.bytes;
        const int max = c.flags == 0 ? 64 : c.flags;
        QVector<Message> messages;
        const bool ok = takeMessages(pending, &messages, max);
        FUZZ_CHECK(messages.size() <= max);
        for (const Message &m : messages) {
            FUZZ_CHECK(m.kind == Kind::Watch || m.kind == Kind::Send || m.kind == Kind::Datagram);
            if (m.kind == Kind::Watch) {
                FUZZ_CHECK(watchedAddresses(m).size() * 4 == m.payload.size());
                FUZZ_CHECK(encodeWatch(watchedAddresses(m)) == encode(m.kind, 0, m.payload));
            }
            taken += encode(m.kind, m.address, m.payload);
        }
        FUZZ_CHECK(sent.startsWith(taken));
        FUZZ_CHECK(taken + pending == sent);
        if (!ok)
            return 0; // the holder drops this peer
        // Without a bound on taking, the rest is a part of one message.
        if (messages.size() < max)
            FUZZ_CHECK(pending.size() <= 4 + MaxMessageSize);
    }
    return 0;
}
