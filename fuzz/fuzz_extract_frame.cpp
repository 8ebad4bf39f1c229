// The frame extractor fed one receive buffer with the input cut into
// datagrams: every frame it returns must be whole, checked and no longer
// than the buffer may grow, and the buffer must stay within its limit.

#include "frame_codec.h"
#include "fuzz_support.h"

using FuzzSupport::Chunk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray buffer;
    QByteArray received; // every byte handed to the extractor, in order
    for (const Chunk &c : FuzzSupport::chunks(data, size, false)) {
        received += c.bytes;
        const QList<QByteArray> frames = FrameCodec::extractFrames(buffer, c.bytes.constData(), c.bytes.size());
        FUZZ_CHECK(buffer.size() <= FrameCodec::MaxBufferSize);
        for (const QByteArray &frame : frames) {
            const int length = quint8(frame.at(2)) | quint8(frame.at(3)) << 8;
            FUZZ_CHECK(frame.size() >= FrameCodec::MinFrameSize);
            FUZZ_CHECK(frame.size() <= FrameCodec::MaxBufferSize);
            FUZZ_CHECK(length == frame.size());
            FUZZ_CHECK(quint8(frame.at(0)) == 0xA5 && quint8(frame.at(1)) == 0x6C);
            FUZZ_CHECK(quint8(frame.at(frame.size() - 1)) == 0xAE);
            FUZZ_CHECK(FrameCodec::checksumOk(frame));
            // A frame is made of received bytes, never of anything else.
            FUZZ_CHECK(received.contains(frame));
        }
    }
    return 0;
}
