#pragma once

#include "frame_codec.h"
#include "link_logging.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTimer;
class QUdpSocket;

// One device that answered a discovery request.
struct DevEntry {
    quint32 address;  // IPv4, first dotted part in the most significant byte
    quint8 id[2];     // identification bytes every command to it carries
    char name[22];    // not terminated
    int nameLength;
};

// Finds devices: broadcasts the discovery request and collects the answers
// into a fixed table. The frame builders and the extractor here forward to
// FrameCodec, under the names the rest of the tool has always used.
class FourScren : public QObject
{
    Q_OBJECT

public:
    static constexpr int ScratchSize = FrameCodec::ScratchSize;
    static constexpr int MinFrameSize = FrameCodec::MinFrameSize;
    static constexpr int MaxBufferSize = FrameCodec::MaxBufferSize;
    static constexpr int MaxDevices = 128;
    static constexpr int MaxNameLength = 22;
    // Datagrams read in one turn of the event loop; the rest wait for the
    // next turn, so a stream of datagrams cannot starve the window.
    static constexpr int MaxDatagramsPerTurn = 64;
    static constexpr int MaxDatagramSize = 65535;
    // Discovery requests leave from this port, so that a host firewall can
    // let the answers in with one rule.
    static constexpr quint16 DefaultScanPort = 7001;
    // How long a scan waits for answers before it counts them.
    static constexpr int AnswerWindowMs = 1500;
    // Senders whose unfinished frames are kept during a scan; past this the
    // one heard from longest ago loses its bytes, so a flood from many
    // addresses cannot grow them without end.
    static constexpr int MaxSenders = MaxDevices * 2;
    // Datagrams that waited from before a scan and are thrown away at its
    // start: more than a default receive queue holds.
    static constexpr int MaxStaleDatagrams = 16 * MaxDatagramsPerTurn;

    explicit FourScren(QObject *parent = nullptr);

    // Frame builders (see FrameCodec).
    static quint16 BuildFrame(quint8 *buf, int id4, int id5, int code);
    static quint16 BuildFrame1(quint8 *buf, int id4, int id5, int code, int p1);
    static quint16 BuildFrame2(quint8 *buf, int id4, int id5, int code, int p1, int p2);
    static quint16 BuildBlockFrame(quint8 *buf, int id4, int id5, int code,
                                   const quint8 *block, int n, int capacity = ScratchSize);
    static quint16 BuildFrame1Block(quint8 *buf, int id4, int id5, int code, int p1,
                                    const quint8 *block, int n, int capacity = ScratchSize);
    static quint16 BuildScanFrame(quint8 *buf);

    // FrameCodec::extractFrames.
    static QList<QByteArray> ExtractFrame(QByteArray &buffer, const char *data, int count);

    static bool checksumOk(const QByteArray &frame);

    // Whether an answer is shown to the user: a name containing "5862" is
    // another product's and is left out of every list.
    static bool isListed(const DevEntry &entry);
    // Two answers from one device: the same address and name. The table
    // holds each once.
    static bool sameAnswer(const DevEntry &a, const DevEntry &b);

    // Starts a scan: empties the table, forgets everything received before
    // and sends the discovery request to every target. Answers count while
    // the scan listens (isScanning()); later ones are dropped. False when
    // not one request could be sent.
    bool SendBroadcast();
    int GetDevCount() const { return devCount; }
    const DevEntry &device(int index) const { return devs[index]; }
    // True from a scan's start until its answer window ends.
    bool isScanning() const;
    // How long the next scans listen (default AnswerWindowMs).
    void setAnswerWindow(int ms);

    // Explicit targets replace the defaults: only these are asked.
    void setScanTargets(const QList<QHostAddress> &targets) { scanTargets = targets; }
    // Addresses asked besides the broadcasts (remembered devices, a router's
    // far side); they do not replace the defaults.
    void setAddedTargets(const QList<QHostAddress> &targets) { addedTargets = targets; }
    // The targets of the next scan: the explicit ones, else the limited
    // broadcast, every interface's directed broadcast and the added ones.
    QList<QHostAddress> getScanTargets() const;
    // Directed broadcast addresses of the IPv4 interfaces that are up, not
    // loopback and can broadcast.
    static QList<QHostAddress> interfaceBroadcasts();

    // The local port discovery requests leave from; applies from the next scan.
    void setScanPort(quint16 port);
    quint16 wantedScanPort() const { return wantedPort; }
    // The port the socket holds now (0 before the first scan).
    quint16 scanPort() const;
    // True when the wanted port was taken and a random one serves instead.
    bool scanPortTaken() const { return portTaken; }

signals:
    void sigend_datapack();
    // The answer window of a scan has ended.
    void scanFinished();

private slots:
    void ReceiveDatagram();

protected:
    // Reads the next datagram of a socket; false when there was none (or an
    // error came instead), which ends the reading for this notification.
    static bool readPending(QUdpSocket *socket, QByteArray *datagram, QHostAddress *sender,
                            quint16 *senderPort = nullptr);

private:
    void bindScanPort();
    void discardQueued();
    void readAnswers(bool listening);
    void endScan();
    QByteArray &bufferOf(const QHostAddress &sender, quint16 port);
    void takeAnswer(const QByteArray &frame, const QHostAddress &sender);
    void logReceived(const QHostAddress &sender, const QByteArray &datagram);
    void logSuppressed();

    QUdpSocket *socket;
    // Bytes of frames still on their way, one buffer per sender (address and
    // port): what one sender sends never mixes with another's.
    struct Unfinished {
        QByteArray bytes;
        quint64 lastHeard = 0;
    };
    QHash<quint64, Unfinished> unfinished;
    quint64 datagramsHeard = 0;
    int devCount = 0;
    DevEntry devs[MaxDevices];
    QList<QHostAddress> scanTargets;   // explicit: replace the defaults
    QList<QHostAddress> addedTargets;  // asked besides the defaults
    quint16 wantedPort = DefaultScanPort;
    bool portTaken = false;
    QTimer *answerWindow;
    QTimer *readMore;   // continues reading on a later turn of the event loop
    LogRateLimit receiveLog;
    QElapsedTimer logClock;
    bool suppressedLinePending = false;
};
