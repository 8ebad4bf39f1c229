#pragma once

// Pieces the fuzz targets share: the Qt application they need, the way an
// input is cut into datagrams, loopback senders, and a check that stops the
// fuzzer with a message when an invariant breaks.

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>
#include <QUdpSocket>
#include <QVector>
#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

// Stops the run so libFuzzer keeps the input that broke an invariant.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #condition, __FILE__, \
                         __LINE__);                                                        \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// The link and the window write a debug line per datagram; at thousands of
// inputs a second that is only noise.
inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Qt may keep pointers to argc/argv, so they live as long as the program.
// The application and the objects a target keeps for the whole run are never
// deleted: Qt's font caches outlive a QApplication deleted at exit.
inline void startApplication(bool widgets)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    qInstallMessageHandler(quietMessages);
    if (widgets) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
}

// One datagram of a fuzz input: a flags byte for the target's choices, then
// a length byte and that many bytes (fewer at the end of the input).
struct Chunk {
    quint8 flags = 0;
    QByteArray bytes;
};

inline QVector<Chunk> chunks(const uint8_t *data, size_t size, bool withFlags)
{
    QVector<Chunk> out;
    size_t pos = 0;
    while (pos < size) {
        Chunk c;
        if (withFlags)
            c.flags = data[pos++];
        if (pos >= size)
            break;
        const size_t announced = data[pos++];
        const size_t length = qMin(announced, size - pos);
        c.bytes = QByteArray(reinterpret_cast<const char *>(data + pos), int(length));
        pos += length;
        out << c;
    }
    return out;
}

// A UDP socket on a loopback address of its own, to send from.
inline QUdpSocket *loopbackSender(const char *address)
{
    auto *socket = new QUdpSocket;
    if (!socket->bind(QHostAddress(QString::fromLatin1(address)), 0))
        std::fprintf(stderr, "cannot bind %s: %s\n", address, qPrintable(socket->errorString()));
    FUZZ_CHECK(socket->state() == QAbstractSocket::BoundState);
    return socket;
}

// Runs the receiver's reading, as the socket's notification would, until the
// socket is drained. An empty datagram ends one run of the reading (as it
// ends one notification), so it may take a few; the count is bounded by the
// datagrams sent.
inline void deliver(QUdpSocket *socket, int datagrams)
{
    for (int i = 0; i <= datagrams && socket->hasPendingDatagrams(); ++i)
        emit socket->readyRead();
    QCoreApplication::processEvents();
}

inline void drain(QUdpSocket *socket)
{
    for (int i = 0; i < 10000 && socket->hasPendingDatagrams(); ++i) {
        QByteArray sink(int(qMax<qint64>(socket->pendingDatagramSize(), 1)), '\0');
        socket->readDatagram(sink.data(), sink.size());
    }
}

} // namespace FuzzSupport
