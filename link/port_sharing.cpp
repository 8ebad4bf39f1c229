/*
 * Binds a UDP socket to a port that the same user's other sockets may bind too, and names the
 * folder for that port's lock file. On Linux it makes the socket itself, sets the options, binds
 * it and only then hands the descriptor to the QUdpSocket; on other systems Qt does the bind.
 * Failures return false, with the reason if the caller gave a place for it.
 */
#include "port_sharing.h"

#include <QStandardPaths>
#include <QUdpSocket>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool bindSharedWithOwnUser(QUdpSocket &socket, const QHostAddress &address, quint16 port, QString *error)
{
#ifdef Q_OS_LINUX
    // The option has to be on the socket before bind(), which Qt's bind()
    // does not offer: the socket is made here and handed to Qt bound.
    sockaddr_in v4 = {};
    sockaddr_in6 v6 = {};
    const sockaddr *where = nullptr;
    socklen_t length = 0;
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(address.toIPv4Address());
        where = reinterpret_cast<const sockaddr *>(&v4);
        length = sizeof v4;
        break;
    case QAbstractSocket::IPv6Protocol:
    case QAbstractSocket::AnyIPProtocol: { // QHostAddress::Any: both, as Qt binds it
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        std::memcpy(v6.sin6_addr.s6_addr, bytes.c, sizeof bytes.c);
        where = reinterpret_cast<const sockaddr *>(&v6);
        length = sizeof v6;
        break;
    }
    default:
        return fail(error, QStringLiteral("not an IP address: %1").arg(address.toString()));
    }

    const int fd = ::socket(where->sa_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(error, qt_error_string(errno));
    const int on = 1, off = 0;
    bool ok = ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) == 0;
    // With V6ONLY off, the one IPv6 socket takes IPv4 traffic too, whatever the system's default;
    // it has to be set before bind().
    if (ok && address.protocol() == QAbstractSocket::AnyIPProtocol)
        ok = ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0;
    ok = ok && ::bind(fd, where, length) == 0;
    if (!ok) {
        // The && chain stops at the first call that fails, so errno is that call's. Its text is
        // taken before close(), which may change errno.
        const QString why = qt_error_string(errno);
        ::close(fd);
        return fail(error, why);
    }
    // Once accepted, the descriptor belongs to the QUdpSocket; until then each failure path has to
    // close it.
    if (!socket.setSocketDescriptor(fd, QAbstractSocket::BoundState)) {
        ::close(fd);
        return fail(error, socket.errorString());
    }
    return true;
#else
    if (socket.bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return true;
    return fail(error, socket.errorString());
#endif
}

QString portLockFolder()
{
    // Qt makes it, or accepts it, only with mode 0700 and the user as owner.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

const char *portLockPlace()
{
    return QT_TRANSLATE_NOOP("PortLock", "the user's runtime folder (XDG_RUNTIME_DIR)");
}
