#pragma once

// Small pieces several test programs share.

#include "frame_codec.h"
#include "settings_record.h"
#include "value_codes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QMetaMethod>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>
#include <QTest>

#include <vector>

class QWidget;

namespace TestSupport {

// Frames as the tool builds them, for the tests that play the tool.
inline QByteArray bytes(const quint8 *buf, quint16 length)
{
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

inline QByteArray frame0(int code, int id4 = ValueCodes::DeviceId4, int id5 = ValueCodes::DeviceId5)
{
    quint8 buf[FrameCodec::ScratchSize] = {};
    return bytes(buf, FrameCodec::buildFrame(buf, id4, id5, code));
}

inline QByteArray frame1(int code, int p1, int id4 = ValueCodes::DeviceId4, int id5 = ValueCodes::DeviceId5)
{
    quint8 buf[FrameCodec::ScratchSize] = {};
    return bytes(buf, FrameCodec::buildFrame1(buf, id4, id5, code, p1));
}

inline QByteArray frame2(int code, int p1, int p2)
{
    quint8 buf[FrameCodec::ScratchSize] = {};
    return bytes(buf, FrameCodec::buildFrame2(buf, ValueCodes::DeviceId4, ValueCodes::DeviceId5, code, p1, p2));
}

inline QByteArray blockFrame(int code, const QByteArray &block)
{
    quint8 buf[300] = {};
    return bytes(buf, FrameCodec::buildBlockFrame(buf, ValueCodes::DeviceId4, ValueCodes::DeviceId5, code,
                                                  reinterpret_cast<const quint8 *>(block.constData()),
                                                  block.size(), sizeof buf));
}

// Every field of a record that the settings file holds (the device name is
// not in it).
inline void compareFileFields(const SettingsRecord &a, const SettingsRecord &b)
{
    QCOMPARE(a.outputFormat, b.outputFormat);
    QCOMPARE(a.borderColor, b.borderColor);
    QCOMPARE(a.layoutMode, b.layoutMode);
    QCOMPARE(a.borderEnable, b.borderEnable);
    QCOMPARE(a.characterSize, b.characterSize);
    for (size_t i = 0; i < 4; ++i) {
        QCOMPARE(a.umd[i].enable, b.umd[i].enable);
        QCOMPARE(a.umd[i].position, b.umd[i].position);
        QCOMPARE(a.umd[i].textColor, b.umd[i].textColor);
        QCOMPARE(a.umd[i].backgroundColor, b.umd[i].backgroundColor);
        QCOMPARE(a.umd[i].text, b.umd[i].text);
        QCOMPARE(a.meter[i].enable, b.meter[i].enable);
        QCOMPARE(a.meter[i].position, b.meter[i].position);
        QCOMPARE(a.meter[i].channel, b.meter[i].channel);
        QCOMPARE(a.status[i].enable, b.status[i].enable);
        QCOMPARE(a.status[i].position, b.status[i].position);
        QCOMPARE(a.status[i].textColor, b.status[i].textColor);
        QCOMPARE(a.status[i].backgroundColor, b.status[i].backgroundColor);
    }
}

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Sets environment variables for as long as it lives, then puts each back
// as it was (unset again where it was unset).
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment()
    {
        for (auto i = saved.crbegin(); i != saved.crend(); ++i)
            i->wasSet ? qputenv(i->name.constData(), i->value) : qunsetenv(i->name.constData());
    }
    void set(const char *name, const QByteArray &value)
    {
        saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }

private:
    struct Saved {
        QByteArray name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved;
};

// Leaves Qt no runtime folder to give: XDG_RUNTIME_DIR and TMPDIR (where Qt
// looks for one next) both name a plain file in `dir`.
inline bool withoutRuntimeFolder(ScopedEnvironment &environment, const QString &dir)
{
    const QString file = dir + QStringLiteral("/not-a-folder");
    if (!writeBytes(file, QByteArray()))
        return false;
    environment.set("XDG_RUNTIME_DIR", QFile::encodeName(file));
    environment.set("TMPDIR", QFile::encodeName(file));
    return true;
}

struct Datagram {
    QByteArray bytes;
    QHostAddress from;
    quint16 port = 0;
};

// The child of `parent` with this object name; a missing one ends the test
// program at once, since every later step would only fail more obscurely.
template <typename T = QWidget>
T *find(const QObject *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// Runs the event loop until pred() holds or `ms` have passed. It sleeps in
// the event loop, so an arrival (a socket, a timer, a process) wakes it at
// once; a slow tick wakes it to look at the clock. Bounded in count too.
template <class Pred>
bool waitUntil(Pred pred, int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(20);
    for (long i = 0; i < 100L * ms + 1000 && !pred() && !deadline.hasExpired(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return pred();
}

// Handles what is already queued (posted events, zero timers, arrived
// datagrams) without waiting for anything new.
inline void drainEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits up to `ms` for the next datagram on a socket.
inline bool receive(QUdpSocket &socket, Datagram *out, int ms = 3000)
{
    waitUntil([&] { return socket.hasPendingDatagrams(); }, ms);
    if (!socket.hasPendingDatagrams())
        return false;
    out->bytes.resize(int(socket.pendingDatagramSize()));
    const qint64 n = socket.readDatagram(out->bytes.data(), out->bytes.size(), &out->from, &out->port);
    out->bytes.resize(int(qMax<qint64>(n, 0)));
    return n >= 0;
}

// "Nothing is sent": a datagram sent to a socket after an action arrives
// behind everything the action sent there, since loopback delivers during
// sendto and one socket's queue keeps the order. This frame is that marker:
// identification bytes no device answers to, sent from an address of its
// own (the simulator keeps one receive buffer per sender address).
inline const QHostAddress BarrierAddress{QStringLiteral("127.0.0.9")};
inline QByteArray barrierFrame()
{
    quint8 buf[FrameCodec::ScratchSize] = {};
    const quint16 n = FrameCodec::buildFrame1(buf, 0xB0, 0x0C, 0x7E, 0x5A);
    return QByteArray(reinterpret_cast<const char *>(buf), n);
}

// Handles what is queued, sends the marker to `socket` and returns the
// first datagram the socket then holds: the marker itself when nothing was
// sent to it before. The marker is left unread only when it is not first.
inline QByteArray firstBeforeBarrier(QUdpSocket &socket, int ms = 5000)
{
    drainEvents();
    QUdpSocket marker;
    const bool six = socket.localAddress().protocol() == QAbstractSocket::IPv6Protocol;
    marker.bind(six ? QHostAddress(QHostAddress::LocalHostIPv6) : BarrierAddress, 0);
    marker.writeDatagram(barrierFrame(), socket.localAddress(), socket.localPort());
    Datagram first;
    if (!receive(socket, &first, ms))
        return QByteArrayLiteral("(barrier frame lost)");
    return first.bytes;
}

// What a factory-fresh device reports, written out independently of the
// simulator's own factory state.
inline StatusReport factoryReport()
{
    StatusReport r;
    r.firmware[0] = 12;
    r.firmware[1] = 34;
    r.audioSource = 0;
    r.record.deviceName = QStringLiteral("QX7316");
    for (int i = 0; i < 4; ++i) {
        UmdSettings &u = r.record.umd[size_t(i)];
        u.enable = 1;
        u.position = 1;
        u.textColor = 7;
        u.backgroundColor = 15;
        u.text = QStringLiteral("SDI %1").arg(i + 1);
        r.record.meter[size_t(i)] = MeterSettings{1, 0, 0};
        r.record.status[size_t(i)] = StatusSettings{1, 0, 7, 15};
    }
    return r;
}

// Runs the test object's functions; with QX_TEST_SHARD="I/N" in the
// environment only every N-th of them, from the I-th (counting from 0), so
// that CTest can run one long program as N side by side. Each function
// runs with all its rows.
inline int runShard(QObject &test, int argc, char **argv)
{
    const QList<QByteArray> shard = qgetenv("QX_TEST_SHARD").split('/');
    if (shard.size() != 2 || shard.at(1).toInt() < 1)
        return QTest::qExec(&test, argc, argv);
    const int index = shard.at(0).toInt();
    const int count = shard.at(1).toInt();
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QMetaObject *meta = test.metaObject();
    const QByteArrayList fixtures{"initTestCase", "cleanupTestCase", "init", "cleanup"};
    int n = 0;
    bool any = false;
    for (int m = meta->methodOffset(); m < meta->methodCount(); ++m) {
        const QMetaMethod method = meta->method(m);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0 || name.endsWith("_data") || fixtures.contains(name))
            continue;
        if (n++ % count == index) {
            args << QString::fromLatin1(name);
            any = true;
        }
    }
    return any ? QTest::qExec(&test, args) : 0;
}

} // namespace TestSupport
