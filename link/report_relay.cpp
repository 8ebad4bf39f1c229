/*
 * Carries frames and datagrams between the program that holds the port and the same user's other
 * programs, over a local socket. The free functions turn messages into bytes and back, and check
 * addresses, the folder and the peer; both classes build on them. A client's frame goes through
 * send() to the server's read(), which emits it for sending; a datagram goes through forward() to
 * each client watching its sender, and comes out of the client as part of a batch. Both ends keep
 * unfinished bytes in a pending buffer and take a limited number of messages per turn of the event
 * loop.
 */
#include "report_relay.h"

#include "fourscren.h"
#include "link_logging.h"
#include "vanto7356_workdata.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ReportRelay {

namespace {

constexpr int HeaderSize = 4; // the length
constexpr int MinBody = 5;    // kind and address

// Looks at the raw byte, because the cast to Kind in takeMessages() accepts any value.
bool knownKind(quint8 kind)
{
    return kind == quint8(Kind::Watch) || kind == quint8(Kind::Send) || kind == quint8(Kind::Datagram);
}

} // namespace

QByteArray encode(Kind kind, quint32 address, const QByteArray &payload)
{
    QByteArray out(HeaderSize + MinBody, Qt::Uninitialized);
    // The length leaves out its own four bytes: a payload of 3 gives a length of 8 in a message of
    // 12 bytes.
    qToBigEndian<quint32>(quint32(MinBody + payload.size()), out.data());
    out[HeaderSize] = char(kind);
    qToBigEndian<quint32>(address, out.data() + HeaderSize + 1);
    return out + payload;
}

QByteArray encodeWatch(const QList<quint32> &addresses)
{
    // Addresses past the first MaxWatched are left out without notice; a longer list would make
    // the receiver refuse the message and drop the client.
    QByteArray payload(4 * qMin(int(addresses.size()), MaxWatched), Qt::Uninitialized);
    for (int i = 0; i * 4 < payload.size(); ++i)
        qToBigEndian<quint32>(addresses.at(i), payload.data() + 4 * i);
    return encode(Kind::Watch, 0, payload);
}

QList<quint32> watchedAddresses(const Message &watch)
{
    QList<quint32> out;
    // Leftover bytes short of a whole address are ignored; takeMessages() has already refused a
    // watch that has them.
    for (int at = 0; at + 4 <= watch.payload.size(); at += 4)
        out << qFromBigEndian<quint32>(watch.payload.constData() + at);
    return out;
}

// Messages ahead of a bad one are still delivered in `out` when this returns false, so the caller
// decides whether to use them. `max` limits the size of `out`, including what it held before the
// call.
bool takeMessages(QByteArray &buffer, QVector<Message> *out, int max)
{
    int at = 0;
    bool ok = true;
    while (out->size() < max && buffer.size() - at >= HeaderSize) {
        const quint32 length = qFromBigEndian<quint32>(buffer.constData() + at);
        // Judged from the header alone, so a peer announcing too much is refused without waiting
        // for the bytes; it also keeps the casts to int below in range.
        if (length < quint32(MinBody) || length > quint32(MaxMessageSize)) {
            ok = false;
            break;
        }
        // The body is not all here yet: `at` stays on the header, and the next call starts from it
        // again.
        if (buffer.size() - at - HeaderSize < int(length))
            break;
        const char *body = buffer.constData() + at + HeaderSize;
        Message m;
        m.kind = Kind(quint8(body[0]));
        m.address = qFromBigEndian<quint32>(body + 1);
        m.payload = QByteArray(body + MinBody, int(length) - MinBody);
        // A watch must be whole addresses: a payload of 8 bytes is two of them, one of 6 is
        // refused.
        const bool fits = m.kind != Kind::Watch
                          || (m.payload.size() % 4 == 0 && m.payload.size() / 4 <= MaxWatched);
        if (!knownKind(quint8(body[0])) || !fits) {
            ok = false;
            break;
        }
        *out << m;
        at += HeaderSize + int(length);
    }
    buffer.remove(0, at);
    return ok;
}

bool sendsTo(quint32 address)
{
    const quint8 first = quint8(address >> 24);
    return first != 0 && first < 224; // not 0.x.x.x, multicast, reserved or 255.255.255.255
}

QString socketPath()
{
    QString path = Vanto7356_workdata::instanceLockPath();
    if (path.isEmpty())
        return path;
    // Relies on the lock's path ending in ".lock"; the last five characters are cut whatever they
    // are.
    path.chop(int(qstrlen(".lock")));
    return path + QStringLiteral(".sock");
}

bool folderIsPrivate(const QString &path)
{
#ifdef Q_OS_LINUX
    struct stat folder = {};
    const QByteArray name = QFile::encodeName(QFileInfo(path).absolutePath());
    // lstat() does not follow a link, so a link in the folder's place fails the directory test.
    // Any permission for group or others fails the mask: 0750 & 077 leaves 050.
    return ::lstat(name.constData(), &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid()
           && (folder.st_mode & 077) == 0;
#else
    Q_UNUSED(path)
    return false;
#endif
}

bool peerIsOwnUser(qintptr descriptor)
{
#ifdef Q_OS_LINUX
    ucred peer = {};
    socklen_t length = sizeof peer;
    // The kernel supplies the peer's user, not the peer itself. If it cannot be learned, the peer
    // counts as a stranger.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
#else
    Q_UNUSED(descriptor)
    return false;
#endif
}

} // namespace ReportRelay

using namespace ReportRelay;

ReportRelayServer::ReportRelayServer(QObject *parent) : QObject(parent), server(new QLocalServer(this))
{
    // Read and write for the owner only; the folder around it is the user's alone.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &ReportRelayServer::accept);
}

ReportRelayServer::~ReportRelayServer()
{
    // The sockets go with the server; none may call back into a half-gone relay.
    for (auto i = clients.cbegin(); i != clients.cend(); ++i)
        i.key()->disconnect(this);
}

bool ReportRelayServer::listen(QString *error)
{
    // The folder is checked before removeServer(), so nothing is deleted in a folder others can
    // write to. `error` must not be null.
    const QString path = socketPath();
    if (path.isEmpty() || !folderIsPrivate(path)) {
        *error = QStringLiteral("no runtime folder that is this user's alone");
        return false;
    }
    // Only the lock's holder gets here: a file in the way is a dead holder's.
    QLocalServer::removeServer(path);
    if (server->listen(path))
        return true;
    *error = server->errorString();
    return false;
}

void ReportRelayServer::accept()
{
    while (QLocalSocket *s = server->nextPendingConnection()) {
        // A refused socket never enters `clients` and has no signals connected, so drop() will not
        // run for it and it is deleted here.
        if (!peerIsOwnUser(s->socketDescriptor())) {
            qCWarning(lcLink) << "refused a connection to the report relay from another user";
            s->abort();
            s->deleteLater();
            continue;
        }
        // Has to come before the first read(), which ignores a socket that is not in the table.
        clients.insert(s, Client());
        connect(s, &QLocalSocket::readyRead, this, [this, s] { read(s); });
        connect(s, &QLocalSocket::disconnected, this, [this, s] { drop(s); });
        read(s); // anything sent before the connection was taken
    }
}

void ReportRelayServer::read(QLocalSocket *s)
{
    const auto client = clients.find(s);
    if (client == clients.end())
        return;
    // Bounded: a message announcing more than MaxMessageSize drops the client.
    client->pending += s->read(2 * MaxMessageSize - client->pending.size());
    QVector<Message> messages;
    // An unfinished message leaves at most 65543 bytes (4 + 65540 - 1) in a buffer that may hold
    // 131080, so the next read has room to complete it.
    const bool ok = takeMessages(client->pending, &messages, FourScren::MaxDatagramsPerTurn);
    for (const Message &m : std::as_const(messages)) {
        if (m.kind == Kind::Watch) {
            // A new watch replaces the earlier set; an empty one stops all forwarding to this
            // client.
            const QList<quint32> addresses = watchedAddresses(m);
            client->watched = QSet<quint32>(addresses.cbegin(), addresses.cend());
        } else if (m.kind == Kind::Send && sendsTo(m.address) && !m.payload.isEmpty()
                   && m.payload.size() <= MaxFrameSize) {
            emit sendRequested(m.address, m.payload);
        }
    }
    if (!ok) {
        qCWarning(lcLink) << "dropped a report relay client that sent what is no message";
        s->abort();
        return;
    }
    // Whole messages may still lie in `pending`, for which no readyRead would come. The zero timer
    // lets other events run first, and with `s` as its context it ends with the socket.
    if (s->bytesAvailable() > 0 || messages.size() == FourScren::MaxDatagramsPerTurn)
        QTimer::singleShot(0, s, [this, s] { read(s); });
}

void ReportRelayServer::drop(QLocalSocket *s)
{
    clients.remove(s);
    // Deleted later, because abort() inside read() can lead here while that socket's call is still
    // running.
    s->deleteLater();
}

void ReportRelayServer::forward(quint32 from, const QByteArray &datagram)
{
    QByteArray message;
    for (auto i = clients.cbegin(); i != clients.cend(); ++i) {
        // The limit is tested before the write, so a queue just under it can still grow past it by
        // one message.
        if (!i->watched.contains(from) || i.key()->bytesToWrite() > MaxQueued)
            continue;
        // Encoded when the first watching client is found, then reused for the others; with no
        // watcher nothing is built.
        if (message.isEmpty())
            message = encode(Kind::Datagram, from, datagram);
        i.key()->write(message);
    }
}

ReportRelayClient::ReportRelayClient(QObject *parent)
    : QObject(parent), socket(new QLocalSocket(this)), readMore(new QTimer(this))
{
    // Starting a timer that is already running only restarts it, so at most one continued read is
    // waiting.
    readMore->setSingleShot(true);
    readMore->setInterval(0);
    connect(readMore, &QTimer::timeout, this, &ReportRelayClient::read);
    connect(socket, &QLocalSocket::readyRead, this, &ReportRelayClient::read);
    connect(socket, &QLocalSocket::disconnected, this, &ReportRelayClient::lost);
}

bool ReportRelayClient::open()
{
    const QString path = socketPath();
    if (path.isEmpty() || !folderIsPrivate(path))
        return false;
    // A local connection is made or refused at once.
    socket->connectToServer(path);
    // The listener's user is checked before anything is sent to it.
    if (socket->state() != QLocalSocket::ConnectedState || !peerIsOwnUser(socket->socketDescriptor())) {
        socket->abort();
        return false;
    }
    return true;
}

bool ReportRelayClient::isOpen() const
{
    return socket->state() == QLocalSocket::ConnectedState;
}

// Does nothing while unconnected. The holder forgets the set when the connection ends, so it has
// to be sent again after a new open().
void ReportRelayClient::watch(const QList<quint32> &addresses)
{
    if (isOpen())
        socket->write(encodeWatch(addresses));
}

bool ReportRelayClient::send(quint32 to, const QByteArray &frame)
{
    // The same limits as the holder's, which would ignore such a frame without an answer.
    if (!isOpen() || !sendsTo(to) || frame.size() > MaxFrameSize)
        return false;
    // True means the message was queued on the local socket, not that the holder has sent the
    // frame.
    return socket->write(encode(Kind::Send, to, frame)) > 0;
}

void ReportRelayClient::read()
{
    pending += socket->read(2 * MaxMessageSize - pending.size());
    QVector<Message> messages;
    const bool ok = takeMessages(pending, &messages, FourScren::MaxDatagramsPerTurn);
    QVector<QPair<quint32, QByteArray>> batch;
    for (const Message &m : std::as_const(messages))
        if (m.kind == Kind::Datagram)
            batch << qMakePair(m.address, m.payload);
    // Checked before the batch is emitted, so datagrams read in the same turn as bad bytes are
    // discarded with them.
    if (!ok) {
        socket->abort(); // emits lost()
        return;
    }
    if (!batch.isEmpty())
        emit datagrams(batch);
    if (socket->bytesAvailable() > 0 || messages.size() == FourScren::MaxDatagramsPerTurn)
        readMore->start();
}
