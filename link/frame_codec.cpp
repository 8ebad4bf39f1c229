/*
 * Builds command frames and cuts received bytes back into whole ones. Each builder first places
 * the identification bytes, code and parameters, then lets finishFrame add the fixed bytes,
 * length, sum and end byte. In the other direction extractFrames scans a buffer that the caller
 * keeps between calls and returns the frames checksumOk accepts. No state is held here, so the
 * caller must use a separate buffer for each stream.
 */
#include "frame_codec.h"

#include "value_codes.h"

#include <cstring>

namespace FrameCodec {

namespace {

constexpr quint8 Start0 = 0xA5;
constexpr quint8 Start1 = 0x6C;
constexpr quint8 End = 0xAE;
constexpr int CodeAt = 16;
constexpr int ParamsAt = 17;

// Must run last, since the sum covers bytes 0 to length - 4, parameters included. A frame without
// parameters has length 20 (14 00 in bytes 2 and 3); its sum covers bytes 0 to 16 and lands in 17
// and 18, and AE goes in 19.
quint16 finishFrame(quint8 *buf, int length)
{
    buf[0] = Start0;
    buf[1] = Start1;
    buf[2] = quint8(length & 0xFF);
    buf[3] = quint8((length >> 8) & 0xFF);
    buf[6] = 0x01;
    std::memset(buf + 7, 0, 9);
    quint16 sum = 0;
    for (int i = 0; i < length - 3; ++i)
        sum = quint16(sum + buf[i]);
    buf[length - 3] = quint8(sum & 0xFF);
    buf[length - 2] = quint8(sum >> 8);
    buf[length - 1] = End;
    return quint16(length);
}

void head(quint8 *buf, int id4, int id5, int code)
{
    buf[4] = quint8(id4);
    buf[5] = quint8(id5);
    buf[CodeAt] = quint8(code);
}

} // namespace

quint16 buildFrame(quint8 *buf, int id4, int id5, int code)
{
    head(buf, id4, id5, code);
    return finishFrame(buf, MinFrameSize);
}

quint16 buildFrame1(quint8 *buf, int id4, int id5, int code, int p1)
{
    head(buf, id4, id5, code);
    buf[ParamsAt] = quint8(p1);
    return finishFrame(buf, MinFrameSize + 1);
}

quint16 buildFrame2(quint8 *buf, int id4, int id5, int code, int p1, int p2)
{
    head(buf, id4, id5, code);
    buf[ParamsAt] = quint8(p1);
    buf[ParamsAt + 1] = quint8(p2);
    return finishFrame(buf, MinFrameSize + 2);
}

quint16 buildBlockFrame(quint8 *buf, int id4, int id5, int code, const quint8 *block, int n, int capacity)
{
    // Tested before head writes, so a refused block leaves buf untouched. With the default
    // capacity of 128 the largest block is 108 bytes.
    if (n < 0 || n + MinFrameSize > capacity)
        return 0;
    head(buf, id4, id5, code);
    if (n > 0)
        std::memcpy(buf + ParamsAt, block, size_t(n));
    return finishFrame(buf, n + MinFrameSize);
}

quint16 buildFrame1Block(quint8 *buf, int id4, int id5, int code, int p1, const quint8 *block, int n,
                         int capacity)
{
    if (n < 0 || n + MinFrameSize + 1 > capacity)
        return 0;
    head(buf, id4, id5, code);
    buf[ParamsAt] = quint8(p1);
    if (n > 0)
        std::memcpy(buf + ParamsAt + 1, block, size_t(n));
    return finishFrame(buf, n + MinFrameSize + 1);
}

quint16 buildScanFrame(quint8 *buf)
{
    return buildFrame(buf, ValueCodes::ScanId4, ValueCodes::ScanId5, ValueCodes::Discovery);
}

bool checksumOk(const QByteArray &frame)
{
    const int m = frame.size();
    if (m < MinFrameSize)
        return false;
    // Sixteen bits wide like the builder's sum, so both wrap at 65536 alike.
    quint16 sum = 0;
    for (int i = 0; i < m - 3; ++i)
        sum = quint16(sum + quint8(frame.at(i)));
    return sum == quint16(quint8(frame.at(m - 3)) | (quint8(frame.at(m - 2)) << 8));
}

QList<QByteArray> extractFrames(QByteArray &buffer, const char *data, int count)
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
    // Unsigned, because a plain char may be signed and A5 would then never equal Start0.
    auto byte = [&](int i) { return quint8(buffer.at(i)); };
    int i = 0;
    while (i < size - 3) {
        if (byte(i) != Start0 || byte(i + 1) != Start1) {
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
        // A length under 20, even 0, fails here before the end byte is read, and the scan moves on
        // by one byte.
        if (length >= MinFrameSize && byte(i + length - 1) == End) {
            const QByteArray frame = buffer.mid(i, length);
            if (checksumOk(frame))
                frames << frame;
            // The end byte fits, so the whole span is stepped over even when its sum is wrong.
            i += length;
            continue;
        }
        ++i;
    }
    buffer.clear();
    return frames;
}

} // namespace FrameCodec
