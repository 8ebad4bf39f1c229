#pragma once

// Small pieces several test programs share.

#include "settings_record.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QUdpSocket>
#include <QtTest>

namespace TestSupport {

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

// Waits up to `ms` for the next datagram on a socket.
inline bool receive(QUdpSocket &socket, Datagram *out, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!socket.hasPendingDatagrams() && !deadline.hasExpired())
        QTest::qWait(10);
    if (!socket.hasPendingDatagrams())
        return false;
    out->bytes.resize(int(socket.pendingDatagramSize()));
    const qint64 n = socket.readDatagram(out->bytes.data(), out->bytes.size(), &out->from, &out->port);
    out->bytes.resize(int(qMax<qint64>(n, 0)));
    return n >= 0;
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

} // namespace TestSupport
