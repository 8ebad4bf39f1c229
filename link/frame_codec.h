#pragma once

#include <QByteArray>
#include <QList>

// The packet frame: built, checked and cut out of received bytes. Pure byte
// work, shared by the tool, the simulator, the fuzz targets and the tests.
//
// A frame: A5 6C, its length (low byte first), two identification bytes,
// 01 and nine zeros, the command code, the parameters, a 16-bit sum of every
// byte before it (low byte first) and AE.
namespace FrameCodec {

// Room every command frame fits in; the settings record needs more.
constexpr int ScratchSize = 128;
// A frame without parameters.
constexpr int MinFrameSize = 20;
// A receive buffer is emptied past this: no frame is longer.
constexpr int MaxBufferSize = 1056;

// Builders. Each writes one frame at the start of buf, whose room is
// `capacity` bytes, and returns its length; 0 when it would not fit (and
// then buf is left alone). Only the low byte of every value is stored.
quint16 buildFrame(quint8 *buf, int id4, int id5, int code);
quint16 buildFrame1(quint8 *buf, int id4, int id5, int code, int p1);
quint16 buildFrame2(quint8 *buf, int id4, int id5, int code, int p1, int p2);
quint16 buildBlockFrame(quint8 *buf, int id4, int id5, int code, const quint8 *block, int n,
                        int capacity = ScratchSize);
quint16 buildFrame1Block(quint8 *buf, int id4, int id5, int code, int p1, const quint8 *block, int n,
                         int capacity = ScratchSize);
// The discovery request.
quint16 buildScanFrame(quint8 *buf);

// True when the frame is at least MinFrameSize bytes and its sum matches;
// neither the start nor the end byte is looked at.
bool checksumOk(const QByteArray &frame);

// Adds one datagram to a receiver's buffer and returns every complete frame
// it now holds that passes the checksum test, in order. A start announcing
// more than MaxBufferSize bytes can never complete and is skipped like any
// other non-start.
QList<QByteArray> extractFrames(QByteArray &buffer, const char *data, int count);

} // namespace FrameCodec
