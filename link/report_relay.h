#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

class QLocalServer;
class QLocalSocket;
class QTimer;

// Port 7000 shared among one user's programs on this host. The program that
// holds the port (the window, or a qx7316ctl) listens on a local socket
// beside its lock, in the user's runtime folder; another program of the same
// user (a qx7316ctl, a second window) sends its frames through it and gets
// the datagrams of the devices it names. Nobody else can connect: the folder
// is the user's alone, the socket file is the owner's only, and the holder
// checks the peer's user of every connection.
namespace ReportRelay {

// A message on the local socket: its length (of what follows, 4 bytes, most
// significant first), its kind, an IPv4 address and the payload.
enum class Kind : quint8 {
    Watch = 'W',    // client: the addresses whose datagrams it wants; payload: the addresses
    Send = 'S',     // client: send the payload to the address, port 7000
    Datagram = 'D', // holder: the payload came from the address
};

struct Message {
    Kind kind = Kind::Datagram;
    quint32 address = 0;
    QByteArray payload;
};

// Limits a peer cannot go past without being dropped.
constexpr int MaxFrameSize = 1024;   // a command frame the holder sends
constexpr int MaxWatched = 4096;     // addresses a client watches
constexpr int MaxMessageSize = 5 + 65535; // a datagram with kind and address
// Bytes waiting for a slow client; past this its datagrams are dropped.
constexpr qint64 MaxQueued = 4 << 20;

QByteArray encode(Kind kind, quint32 address, const QByteArray &payload = QByteArray());
QByteArray encodeWatch(const QList<quint32> &addresses);
QList<quint32> watchedAddresses(const Message &watch);

// Takes up to `max` whole messages off the front of `buffer`. False when the
// bytes cannot be messages (unknown kind, too long, a malformed watch): the
// peer is dropped.
bool takeMessages(QByteArray &buffer, QVector<Message> *out, int max);

// Whether the holder sends a client's frame to this address: one device,
// never 0.0.0.0, a group or the limited broadcast.
bool sendsTo(quint32 address);

// The local socket's path: beside the port's lock, in the user's runtime
// folder. Empty when there is none.
QString socketPath();

// Whether the folder holding `path` is this user's alone (owner, mode 0700):
// the holder listens and a client connects only there.
bool folderIsPrivate(const QString &path);

// Whether the process at the other end of a connected local socket runs as
// this process's effective user (Linux: SO_PEERCRED). False elsewhere.
bool peerIsOwnUser(qintptr descriptor);

} // namespace ReportRelay

// The holder's side: one per process, on the data object that holds port 7000.
class ReportRelayServer : public QObject
{
    Q_OBJECT

public:
    explicit ReportRelayServer(QObject *parent = nullptr);
    ~ReportRelayServer() override;

    // Listens at ReportRelay::socketPath(), replacing a socket file left by
    // a holder that has ended (only the lock's holder calls this). False
    // with the reason in `error`.
    bool listen(QString *error);
    // A datagram that came to port 7000: to every client that watches `from`.
    void forward(quint32 from, const QByteArray &datagram);
    int clientCount() const { return clients.size(); }

signals:
    // A client asks for this frame to go to this address, port 7000.
    void sendRequested(quint32 to, const QByteArray &frame);

private:
    struct Client {
        QByteArray pending; // bytes not yet a whole message
        QSet<quint32> watched;
    };
    void accept();
    void read(QLocalSocket *socket);
    void drop(QLocalSocket *socket);

    QLocalServer *server;
    QHash<QLocalSocket *, Client> clients;
};

// The other program's side: sends through the holder and hears what it forwards.
class ReportRelayClient : public QObject
{
    Q_OBJECT

public:
    explicit ReportRelayClient(QObject *parent = nullptr);

    // Connects to the holder's socket; false when nothing listens there or
    // the listener is not this user's.
    bool open();
    bool isOpen() const;
    void watch(const QList<quint32> &addresses);
    // False when the holder is gone.
    bool send(quint32 to, const QByteArray &frame);

signals:
    // The datagrams read in one turn, in order: (sender, bytes).
    void datagrams(const QVector<QPair<quint32, QByteArray>> &batch);
    // The holder has ended or dropped this client.
    void lost();

private:
    void read();

    QLocalSocket *socket;
    QByteArray pending;
    QTimer *readMore; // continues reading on a later turn of the event loop
};
