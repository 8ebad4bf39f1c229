// The frame codec: builders, checksum test and the receive-side frame
// extraction, and the scanner's members that forward to it. Pure byte work,
// no sockets.

#include "fourscren.h"
#include "frame_codec.h"

#include <QTest>

#include <functional>

namespace {

// fromHex() skips characters that are not hex digits, so the spaces between the bytes are
// harmless.
QByteArray hx(const char *hex) { return QByteArray::fromHex(hex); }

// Room for the largest scratch buffer plus a guard zone that no builder may touch.
constexpr int GuardSize = 16;
// Differs from the zeros of the scratch area, so a builder that clears or pads too far is noticed.
constexpr quint8 GuardByte = 0x55;

using Builder = std::function<quint16(quint8 *)>;

// What one builder call left behind, as gathered by build(): the frame itself and whether the
// bytes around it were respected.
struct Built {
    quint16 length = 0;
    QByteArray frame;   // the first `length` bytes
    bool guardIntact = true;
    bool untouched = true; // scratch area still all zero (only meaningful when refused)
};

// Runs a builder on `capacity` zero bytes followed directly by the guard zone, then inspects both
// parts. The guard begins where the room ends, so even a single byte written too far shows.
Built build(int capacity, const Builder &builder)
{
    QVector<quint8> buf(capacity + GuardSize, 0);
    std::fill(buf.begin() + capacity, buf.end(), GuardByte);
    Built b;
    b.length = builder(buf.data());
    // A copy, as the scratch buffer is gone when this returns. A refused build has length 0 and
    // gives an empty frame.
    b.frame = QByteArray(reinterpret_cast<const char *>(buf.constData()), b.length);
    for (int i = capacity; i < buf.size(); ++i)
        b.guardIntact = b.guardIntact && buf[i] == GuardByte;
    // A frame that was built makes this false, as its start bytes are not zero. For a refusal it
    // must stay true.
    for (int i = 0; i < capacity; ++i)
        b.untouched = b.untouched && buf[i] == 0;
    return b;
}

// Test bytes that show a shift or a loss: 37 is odd, so 256 bytes in a row are all different. Seed
// 1 gives 1, 38, 75 and so on; another seed gives a different sequence.
QByteArray pattern(int n, int seed = 1)
{
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = char((i * 37 + seed) & 0xFF);
    return out;
}

// The pointer is good only while the array lives and is not changed.
const quint8 *bytes(const QByteArray &a) { return reinterpret_cast<const quint8 *>(a.constData()); }

// A valid block frame of any size, for feeding the extractor.
QByteArray blockFrame(const QByteArray &block, int code = 0x90)
{
    // A block frame is 20 bytes longer than its block, so 40 spare bytes are enough. A 40-byte
    // block gives a 60-byte frame.
    QVector<quint8> buf(block.size() + 40, 0);
    // The real buffer size is passed as the room, because the default of 128 bytes would refuse a
    // block of more than 108.
    const quint16 length = FrameCodec::buildBlockFrame(buf.data(), 0xA3, 0xFF, code, bytes(block),
                                                       block.size(), buf.size());
    return QByteArray(reinterpret_cast<const char *>(buf.constData()), length);
}

// Takes the frame by value, so the caller's stays whole. Flipping the lowest bit changes the byte
// by exactly one, the smallest error a checksum must notice. `at` must lie inside the frame.
QByteArray corrupted(QByteArray frame, int at)
{
    frame[at] = char(frame.at(at) ^ 0x01);
    return frame;
}

} // namespace

// Qt Test runs the slots in pairs: the one ending in _data fills a table, and its partner runs
// once for each row of it. The builder tests fix the bytes of a frame, the extraction tests cut
// frames out of a stream of datagrams, and the last pair holds the scanner's members to the
// codec's results.
class TestFrame : public QObject
{
    Q_OBJECT

private slots:
    void builders_data();
    void builders();
    void blockSizes_data();
    void blockSizes();
    void extract_data();
    void extract();
    void checksum_data();
    void checksum();
    void forwarders_data();
    void forwarders();
};

// Lets a Builder travel through a table column, which stores its values as QVariant. It has to
// stand outside any namespace and ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Builder)

void TestFrame::builders_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<QByteArray>("expected");

    // The layout shared by all rows: start a5 6c, length with the low byte first, bytes 4 and 5
    // from the arguments, 01, nine zeros, the code at byte 16, then parameters or block, the sum
    // with its low byte first, and the end byte ae. The length counts the whole frame, here 0x14 =
    // 20.
    QTest::newRow("discovery request") << Builder([](quint8 *b) { return FrameCodec::buildScanFrame(b); })
        << hx("a5 6c 14 00 81 ff 01 00 00 00 00 00 00 00 00 00 ff a5 03 ae");
    // The sum covers everything ahead of it: a5 + 6c + 14 + a3 + ff + 01 + 90 = 0x358, stored as
    // 58 03.
    QTest::newRow("read-all, bare") << Builder([](quint8 *b) { return FrameCodec::buildFrame(b, 0xA3, 0xFF, 0x90); })
        << hx("a5 6c 14 00 a3 ff 01 00 00 00 00 00 00 00 00 00 90 58 03 ae");
    // A parameter adds one byte, so the length becomes 0x15. Against the bare frame the sum grows
    // by 1 for the length, 3 for the code and 1 for the value: 0x35D.
    QTest::newRow("border colour 1") << Builder([](quint8 *b) { return FrameCodec::buildFrame1(b, 0xA3, 0xFF, 0x93, 1); })
        << hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 93 01 5d 03 ae");
    QTest::newRow("output format 1") << Builder([](quint8 *b) { return FrameCodec::buildFrame1(b, 0xA3, 0xFF, 0x92, 1); })
        << hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 92 01 5c 03 ae");
    QTest::newRow("layout mode 2") << Builder([](quint8 *b) { return FrameCodec::buildFrame1(b, 0xA3, 0xFF, 0x94, 2); })
        << hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 94 02 5f 03 ae");
    // Inputs are counted from 0 in the frame, so input 2 travels as 1.
    QTest::newRow("UMD position input 2 Right") << Builder([](quint8 *b) { return FrameCodec::buildFrame2(b, 0xA3, 0xFF, 0x96, 1, 2); })
        << hx("a5 6c 16 00 a3 ff 01 00 00 00 00 00 00 00 00 00 96 01 02 63 03 ae");
    QTest::newRow("meter position input 1 Right") << Builder([](quint8 *b) { return FrameCodec::buildFrame2(b, 0xA3, 0xFF, 0x9B, 0, 2); })
        << hx("a5 6c 16 00 a3 ff 01 00 00 00 00 00 00 00 00 00 9b 00 02 67 03 ae");
    // Each character takes two bytes, low byte first. Four block bytes behind a parameter make 21
    // + 4 = 25 bytes, 0x19.
    QTest::newRow("UMD text AB input 1") << Builder([](quint8 *b) {
        static const quint8 ab[] = {0x41, 0x00, 0x42, 0x00};
        return FrameCodec::buildFrame1Block(b, 0xA3, 0xFF, 0x99, 0, ab, 4);
    }) << hx("a5 6c 19 00 a3 ff 01 00 00 00 00 00 00 00 00 00 99 00 41 00 42 00 e9 03 ae");
    // Unlike the input numbers above, the source is counted from 1: SDI3 travels as 3.
    QTest::newRow("audio source SDI3") << Builder([](quint8 *b) { return FrameCodec::buildFrame1(b, 0xA3, 0xFF, 0x39, 3); })
        << hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 39 03 05 03 ae");
    // The code here has the same value as byte 4; the two are separate fields.
    QTest::newRow("save to slot 2") << Builder([](quint8 *b) { return FrameCodec::buildFrame1(b, 0xA3, 0xFF, 0xA3, 2); })
        << hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 a3 02 6e 03 ae");
    // Address, mask and gateway follow each other as four bytes each, in reading order. The length
    // is 20 + 12 = 32, 0x20, and the sum is 0x692.
    QTest::newRow("network address block") << Builder([](quint8 *b) {
        static const quint8 net[] = {10, 0, 0, 5, 255, 255, 255, 0, 10, 0, 0, 1};
        return FrameCodec::buildBlockFrame(b, 0xA3, 0xFF, 0xA7, net, 12);
    }) << hx("a5 6c 20 00 a3 ff 01 00 00 00 00 00 00 00 00 00 a7"
             " 0a 00 00 05 ff ff ff 00 0a 00 00 01 92 06 ae");
    // Only the low byte of every value argument is stored.
    QTest::newRow("values cut to their low byte") << Builder([](quint8 *b) { return FrameCodec::buildFrame2(b, 0x1A3, 0x2FF, 0x396, 0x401, 0x502); })
        << hx("a5 6c 16 00 a3 ff 01 00 00 00 00 00 00 00 00 00 96 01 02 63 03 ae");
}

void TestFrame::builders()
{
    QFETCH(Builder, builder);
    QFETCH(QByteArray, expected);

    // A dirty scratch buffer must not leak into the fixed header bytes.
    QVector<quint8> dirty(FrameCodec::ScratchSize, 0xEE);
    const quint16 dirtyLength = builder(dirty.data());
    // Only the bytes of the frame are compared; the rest of the buffer still holds 0xEE.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(dirty.constData()), dirtyLength), expected);

    // The second run starts from zeros and adds the guard zone, which the dirty run does not have.
    const Built b = build(FrameCodec::ScratchSize, builder);
    QCOMPARE(int(b.length), expected.size());
    // Compared as hex text, so that a failure prints readable bytes.
    QCOMPARE(b.frame.toHex(' '), expected.toHex(' '));
    QVERIFY(b.guardIntact);
}

// The fixed part is 20 bytes, or 21 with a parameter. Each limit is tested from both sides: the
// largest block that fits exactly, and one byte more, which must be refused and not cut short.
void TestFrame::blockSizes_data()
{
    QTest::addColumn<bool>("withParameter");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("expectedLength"); // 0: refused

    QTest::newRow("empty block") << false << 0 << 128 << 20;
    QTest::newRow("100-byte block") << false << 100 << 128 << 120;
    // 108 + 20 = 128, no byte to spare.
    QTest::newRow("108-byte block fills the buffer") << false << 108 << 128 << 128;
    QTest::newRow("109-byte block refused") << false << 109 << 128 << 0;
    QTest::newRow("empty UMD text") << true << 0 << 128 << 21;
    // 16 characters of two bytes are 32, and 21 more make 53.
    QTest::newRow("16-char UMD text") << true << 32 << 128 << 53;
    QTest::newRow("107 bytes behind a parameter") << true << 107 << 128 << 128;
    QTest::newRow("108 bytes behind a parameter refused") << true << 108 << 128 << 0;
    // 235 + 20 = 255. The room has to be given here, since the default would refuse this size.
    QTest::newRow("settings record frame") << false << 235 << 255 << 255;
    QTest::newRow("record one byte too long refused") << false << 236 << 255 << 0;
}

void TestFrame::blockSizes()
{
    QFETCH(bool, withParameter);
    QFETCH(int, blockSize);
    QFETCH(int, capacity);
    QFETCH(int, expectedLength);

    const QByteArray block = pattern(blockSize);
    // The builder is told the same capacity at which build() puts the guard zone, so its own limit
    // is what gets tested.
    const Built b = build(capacity, [&](quint8 *buf) {
        return withParameter
            ? FrameCodec::buildFrame1Block(buf, 0xA3, 0xFF, 0x99, 2, bytes(block), block.size(), capacity)
            : FrameCodec::buildBlockFrame(buf, 0xA3, 0xFF, 0xA6, bytes(block), block.size(), capacity);
    });

    // Checked ahead of the refusal branch, because a refused block must not spill over either.
    QVERIFY(b.guardIntact);
    QCOMPARE(int(b.length), expectedLength);
    if (expectedLength == 0) {
        // A refusal must come before the first write: no half-built header may stay in the
        // caller's buffer.
        QVERIFY(b.untouched);
        // The checks below count back from the end of the frame and need one to exist.
        return;
    }
    const QByteArray &f = b.frame;
    QCOMPARE(quint8(f.at(2)), quint8(expectedLength & 0xFF));
    QCOMPARE(quint8(f.at(3)), quint8(expectedLength >> 8));
    // The code is byte 16. The block follows it at 17, or at 18 when a parameter takes byte 17.
    const int blockStart = withParameter ? 18 : 17;
    if (withParameter)
        QCOMPARE(quint8(f.at(17)), quint8(2));
    QCOMPARE(f.mid(blockStart, blockSize), block);
    // Worked out here independently of the codec, over all but the last three bytes. The casts
    // matter: where char is signed, bytes from 0x80 up would be subtracted.
    quint32 sum = 0;
    for (int i = 0; i < expectedLength - 3; ++i)
        sum += quint8(f.at(i));
    QCOMPARE(quint8(f.at(expectedLength - 3)), quint8(sum & 0xFF));
    QCOMPARE(quint8(f.at(expectedLength - 2)), quint8((sum >> 8) & 0xFF));
    QCOMPARE(quint8(f.at(expectedLength - 1)), quint8(0xAE));
}

void TestFrame::extract_data()
{
    QTest::addColumn<QByteArrayList>("datagrams");
    QTest::addColumn<QByteArrayList>("expected"); // frames returned, in order
    QTest::addColumn<QList<int>>("returnedBy");   // index of the datagram that returned each
    QTest::addColumn<int>("leftOver");            // receive buffer size at the end

    // f1 is 60 bytes long and f2 32. They differ in content, size and code, so neither can pass
    // for the other in the rows below.
    const QByteArray f1 = blockFrame(pattern(40, 3));
    const QByteArray f2 = blockFrame(pattern(12, 9), 0x91);
    const QByteArray umd = blockFrame(pattern(33, 5)); // 53 bytes
    // Rows below are named and cut for this size. If it is wrong, the function returns before
    // adding a row.
    QCOMPARE(umd.size(), 53);
    const QByteArray junk3 = hx("01 02 03");
    // Its last a5 stands directly before the a5 of the real start, so a search that skips two
    // bytes after a failed match would miss the frame.
    const QByteArray nearMiss = hx("a5 00 a5"); // start byte without its partner

    QTest::newRow("whole frame") << QByteArrayList{f1} << QByteArrayList{f1} << QList<int>{0} << 0;
    QTest::newRow("split, first part under 20 bytes")
        << QByteArrayList{f1.left(10), f1.mid(10)} << QByteArrayList{f1} << QList<int>{1} << 0;
    // 20 bytes are as long as the shortest frame, so the extractor has to wait for the announced
    // 53 and not just for the minimum.
    QTest::newRow("split, first part 20 bytes of 53")
        << QByteArrayList{umd.left(20), umd.mid(20)} << QByteArrayList{umd} << QList<int>{1} << 0;
    QTest::newRow("split in three")
        << QByteArrayList{umd.left(4), umd.mid(4, 30), umd.mid(34)} << QByteArrayList{umd} << QList<int>{2} << 0;
    QTest::newRow("three junk bytes in front")
        << QByteArrayList{junk3 + f1} << QByteArrayList{f1} << QList<int>{0} << 0;
    QTest::newRow("lone start bytes in front")
        << QByteArrayList{nearMiss + f1} << QByteArrayList{f1} << QList<int>{0} << 0;
    // The junk must not stay in front of the frame or hinder its two parts from joining. The third
    // datagram, index 2, returns it.
    QTest::newRow("junk datagram, then a split frame")
        << QByteArrayList{junk3, f1.left(30), f1.mid(30)} << QByteArrayList{f1} << QList<int>{2} << 0;

    // Two header bytes, the code, and the first and last byte of the block, all covered by the
    // sum. The frame is taken out of the buffer although it is not returned, so nothing is left
    // over.
    for (int at : {4, 5, 16, 17, int(f1.size()) - 4}) {
        QTest::addRow("byte %d changed: dropped", at)
            << QByteArrayList{corrupted(f1, at)} << QByteArrayList{} << QList<int>{} << 0;
    }

    // Announces 24 bytes, but byte 23 is not the terminator.
    const QByteArray falseStart = hx("a5 6c 18 00") + QByteArray(20, '\x11');
    // The search must go on inside the rejected bytes. The good frame begins right after them, at
    // byte 24.
    QTest::newRow("false start, then a good frame")
        << QByteArrayList{falseStart + f1} << QByteArrayList{f1} << QList<int>{0} << 0;
    // Length 0 is below the 20 bytes of the shortest frame. Taken at its word, it would move the
    // search on by nothing.
    QTest::newRow("start announcing length 0, then a good frame")
        << QByteArrayList{hx("a5 6c 00 00") + f1} << QByteArrayList{f1} << QList<int>{0} << 0;

    // A start pattern inside a frame's own block is not a frame of its own,
    // even when it announces more bytes than the buffer holds.
    const QByteArray inner = blockFrame(hx("a5 6c ff 03 00 00"));
    // The inner pattern announces 0x03FF = 1023 bytes, a length the extractor would otherwise wait
    // for. The 26-byte outer frame has to be taken as a whole.
    QTest::newRow("start pattern inside a block")
        << QByteArrayList{inner} << QByteArrayList{inner} << QList<int>{0} << 0;

    QTest::newRow("two frames in one datagram")
        << QByteArrayList{f1 + f2} << QByteArrayList{f1, f2} << QList<int>{0, 0} << 0;
    // Byte 20 lies in the block, so the length and end byte still fit and only the sum is wrong.
    // The search must then carry on to the second frame.
    QTest::newRow("bad frame, then a good one")
        << QByteArrayList{corrupted(f1, 20) + f2} << QByteArrayList{f2} << QList<int>{0} << 0;
    // Taking out the first frame must leave the ten bytes of the second in the buffer for the next
    // datagram to complete.
    QTest::newRow("good frame, then the first part of the next")
        << QByteArrayList{f1 + f2.left(10), f2.mid(10)} << QByteArrayList{f1, f2} << QList<int>{0, 1} << 0;

    // Sums past 65535 wrap; the largest frames get there.
    const QByteArray heavy = blockFrame(QByteArray(1000, '\xff'));
    // The bytes ahead of the sum add up to 256091. Less three times 65536 that is 59483, 0xE85B,
    // which is what the frame stores.
    QTest::newRow("checksum wraps past 16 bits")
        << QByteArrayList{heavy} << QByteArrayList{heavy} << QList<int>{0} << 0;

    // A start that announces more than ever arrives keeps the buffer growing
    // until the size limit gives it up. It announces the largest length a
    // buffer can take, one byte into the buffer, so that it stays incomplete
    // right up to the limit.
    const QByteArray hang = hx("22 a5 6c 20 04") + QByteArray(995, '\x22'); // 1000 bytes
    // The start is at byte 1 and announces 0x0420 = 1056, so it needs 1057 bytes in all. After
    // 1000 + 56 it is one short; the byte ahead of it is dropped and 1055 remain.
    QTest::newRow("1056 bytes waiting are kept from the start on")
        << QByteArrayList{hang, QByteArray(56, '\x22')} << QByteArrayList{} << QList<int>{} << 1055;
    // One byte more than the row above. The announced 1056 bytes are now in as well, but the last
    // is 0x22 and not the end byte, so there is no frame to return.
    QTest::newRow("1057 bytes are emptied")
        << QByteArrayList{hang, QByteArray(57, '\x22')} << QByteArrayList{} << QList<int>{} << 0;
    QTest::newRow("after emptying, the next frame is found")
        << QByteArrayList{hang, QByteArray(57, '\x22'), f1} << QByteArrayList{f1} << QList<int>{2} << 0;
    // The frame counts as content of the one announced, so it is held and not returned: 999 bytes
    // from the start on, plus its 32.
    QTest::newRow("below the limit, the hung start holds back a frame")
        << QByteArrayList{hang, f2} << QByteArrayList{} << QList<int>{} << 999 + f2.size();
    // A start announcing more than a buffer ever holds can never complete:
    // it is no start, and must not hold back what follows it.
    const QByteArray endless = hx("a5 6c ff ff") + QByteArray(16, '\0');
    // 20 bytes, enough for a shortest frame, so the start is judged by the length it announces and
    // not merely left waiting for more bytes.
    QTest::newRow("start announcing 65535 bytes, alone")
        << QByteArrayList{endless} << QByteArrayList{} << QList<int>{} << 0;
    QTest::newRow("start announcing 65535 bytes, then a frame")
        << QByteArrayList{endless, f1} << QByteArrayList{f1} << QList<int>{1} << 0;
    // 0x0421 = 1057 is one more than the largest length accepted. Together with the 1056-byte row
    // below it marks the limit from both sides.
    QTest::newRow("start announcing 1057 bytes in front of a frame")
        << QByteArrayList{hx("a5 6c 21 04") + f1} << QByteArrayList{f1} << QList<int>{0} << 0;
    // Giving up the false start must not throw away the 30 bytes of the real frame behind it.
    QTest::newRow("start announcing 65535 bytes, then a split frame")
        << QByteArrayList{endless + f1.left(30), f1.mid(30)} << QByteArrayList{f1} << QList<int>{1} << 0;
    QTest::newRow("start announcing 1056 bytes still waits")
        << QByteArrayList{hx("a5 6c 20 04") + QByteArray(16, '\0')} << QByteArrayList{} << QList<int>{} << 20;

    // The size limit comes before the search: f1 is whole at the front, yet it goes with the 997
    // bytes of filler behind it.
    QTest::newRow("1057 bytes emptied even with a frame in them")
        << QByteArrayList{f1 + QByteArray(1057 - f1.size(), '\x22')} << QByteArrayList{} << QList<int>{} << 0;
}

void TestFrame::extract()
{
    QFETCH(QByteArrayList, datagrams);
    QFETCH(QByteArrayList, expected);
    QFETCH(QList<int>, returnedBy);
    QFETCH(int, leftOver);

    // Lives across the datagrams of a row. The extractor adds each one to it, takes out what is
    // finished and keeps an unfinished start for the next call.
    QByteArray buffer;
    QByteArray scannerBuffer; // the same datagrams through the scanner's member
    QByteArrayList got;
    QList<int> gotBy;
    for (int i = 0; i < datagrams.size(); ++i) {
        const QByteArray &d = datagrams.at(i);
        const QList<QByteArray> frames = FrameCodec::extractFrames(buffer, d.constData(), d.size());
        for (const QByteArray &f : frames) {
            got << f;
            gotBy << i;
        }
        // Compared after each datagram, frames and buffer both, so a difference shows at the
        // datagram that causes it and not just at the end.
        QCOMPARE(FourScren::ExtractFrame(scannerBuffer, d.constData(), d.size()), frames);
        QCOMPARE(scannerBuffer, buffer);
    }
    QCOMPARE(got, expected);
    // Two frames from one datagram give its index twice. A frame returned too early or too late
    // fails here even if its bytes are right.
    QCOMPARE(gotBy, returnedBy);
    QCOMPARE(buffer.size(), leftOver);
}

void TestFrame::checksum_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("ok");

    const QByteArray readAll = hx("a5 6c 14 00 a3 ff 01 00 00 00 00 00 00 00 00 00 90 58 03 ae");
    const QByteArray heavy = blockFrame(QByteArray(1000, '\xff'));
    // The stored sum is 0x0358, with the low byte 58 at 17 and the high byte 03 at 18.
    QTest::newRow("read-all") << readAll << true;
    QTest::newRow("low sum byte off by one") << corrupted(readAll, 17) << false;
    QTest::newRow("high sum byte off by one") << corrupted(readAll, 18) << false;
    // Both bytes are present but in the wrong order and read as 0x5803, so adding them up or
    // comparing them as a set would not do.
    QTest::newRow("sum bytes swapped") << hx("a5 6c 14 00 a3 ff 01 00 00 00 00 00 00 00 00 00 90 03 58 ae") << false;
    QTest::newRow("a summed byte changed") << corrupted(readAll, 4) << false;
    // The extractor checks the start and the end; the sum covers neither the
    // sum itself nor the end byte.
    QTest::newRow("end byte not looked at") << corrupted(readAll, 19) << true;
    // One byte short of the smallest frame. This and the empty array must give false, as there are
    // not enough bytes to find a sum in.
    QTest::newRow("19 bytes") << readAll.left(19) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("sum wraps past 16 bits") << heavy << true;
    // Changes the stored e8 to e9, so the high byte has to be compared after wrapping too.
    QTest::newRow("wrapped sum, high byte changed") << corrupted(heavy, heavy.size() - 2) << false;
}

void TestFrame::checksum()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, ok);
    QCOMPARE(FrameCodec::checksumOk(frame), ok);
    QCOMPARE(FourScren::checksumOk(frame), ok);
}

// The scanner's members keep their old names and defaults: each must give
// exactly the codec's bytes, refusals included.
void TestFrame::forwarders_data()
{
    QTest::addColumn<Builder>("codec");
    QTest::addColumn<Builder>("scanner");
    QTest::addColumn<int>("expectedLength"); // 0: refused

    // Distinct values everywhere, so that a swapped argument shows.
    static const QByteArray block = pattern(120, 7);
    // Static because the lambdas below use it without a capture, and because they run in
    // forwarders(), after this function has returned. The block it points into is static for the
    // same reason.
    static const quint8 *b = bytes(block);
    QTest::newRow("bare") << Builder([](quint8 *o) { return FrameCodec::buildFrame(o, 0x11, 0x22, 0x33); })
        << Builder([](quint8 *o) { return FourScren::BuildFrame(o, 0x11, 0x22, 0x33); }) << 20;
    QTest::newRow("one parameter") << Builder([](quint8 *o) { return FrameCodec::buildFrame1(o, 0x11, 0x22, 0x33, 0x44); })
        << Builder([](quint8 *o) { return FourScren::BuildFrame1(o, 0x11, 0x22, 0x33, 0x44); }) << 21;
    QTest::newRow("two parameters")
        << Builder([](quint8 *o) { return FrameCodec::buildFrame2(o, 0x11, 0x22, 0x33, 0x44, 0x55); })
        << Builder([](quint8 *o) { return FourScren::BuildFrame2(o, 0x11, 0x22, 0x33, 0x44, 0x55); }) << 22;
    QTest::newRow("discovery request") << Builder([](quint8 *o) { return FrameCodec::buildScanFrame(o); })
        << Builder([](quint8 *o) { return FourScren::BuildScanFrame(o); }) << 20;
    // 108 + 20 = 128 fills the default room exactly. With the refused row below it shows that both
    // sides have the same default.
    QTest::newRow("block, default room, full")
        << Builder([](quint8 *o) { return FrameCodec::buildBlockFrame(o, 0x11, 0x22, 0x33, b, 108); })
        << Builder([](quint8 *o) { return FourScren::BuildBlockFrame(o, 0x11, 0x22, 0x33, b, 108); }) << 128;
    QTest::newRow("block, default room, refused")
        << Builder([](quint8 *o) { return FrameCodec::buildBlockFrame(o, 0x11, 0x22, 0x33, b, 109); })
        << Builder([](quint8 *o) { return FourScren::BuildBlockFrame(o, 0x11, 0x22, 0x33, b, 109); }) << 0;
    // 120 + 20 = 140 is over the default, so this succeeds only if the scanner's member passes the
    // given room on.
    QTest::newRow("block, room given")
        << Builder([](quint8 *o) { return FrameCodec::buildBlockFrame(o, 0x11, 0x22, 0x33, b, 120, 140); })
        << Builder([](quint8 *o) { return FourScren::BuildBlockFrame(o, 0x11, 0x22, 0x33, b, 120, 140); }) << 140;
    QTest::newRow("parameter and block, default room, full")
        << Builder([](quint8 *o) { return FrameCodec::buildFrame1Block(o, 0x11, 0x22, 0x33, 0x44, b, 107); })
        << Builder([](quint8 *o) { return FourScren::BuildFrame1Block(o, 0x11, 0x22, 0x33, 0x44, b, 107); }) << 128;
    QTest::newRow("parameter and block, default room, refused")
        << Builder([](quint8 *o) { return FrameCodec::buildFrame1Block(o, 0x11, 0x22, 0x33, 0x44, b, 108); })
        << Builder([](quint8 *o) { return FourScren::BuildFrame1Block(o, 0x11, 0x22, 0x33, 0x44, b, 108); }) << 0;
    // The parameter costs one byte more, so the same block needs 141.
    QTest::newRow("parameter and block, room given")
        << Builder([](quint8 *o) { return FrameCodec::buildFrame1Block(o, 0x11, 0x22, 0x33, 0x44, b, 120, 141); })
        << Builder([](quint8 *o) { return FourScren::BuildFrame1Block(o, 0x11, 0x22, 0x33, 0x44, b, 120, 141); })
        << 141;
}

void TestFrame::forwarders()
{
    QFETCH(Builder, codec);
    QFETCH(Builder, scanner);
    QFETCH(int, expectedLength);

    constexpr int Room = 200; // more than any row asks for: only a builder's own limit refuses
    const Built fromCodec = build(Room, codec);
    const Built fromScanner = build(Room, scanner);
    // Both lengths are held to a fixed number as well as to each other, so two equal mistakes do
    // not pass.
    QCOMPARE(int(fromCodec.length), expectedLength);
    QCOMPARE(int(fromScanner.length), expectedLength);
    QCOMPARE(fromScanner.frame.toHex(' '), fromCodec.frame.toHex(' '));
    QVERIFY(fromCodec.guardIntact && fromScanner.guardIntact);
    // A refused build has an empty frame, for which checksumOk() gives false.
    if (expectedLength > 0)
        QVERIFY(FrameCodec::checksumOk(fromCodec.frame));
}

// The guiless form runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFrame)
#include "tst_frame.moc"
