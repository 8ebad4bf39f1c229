// Discovery and the report path on loopback. Plain UDP sockets on
// 127.0.0.2 and 127.0.0.3, port 7000, play the devices. Scans go to those
// addresses only, never to the broadcast address.

#include "fourscren.h"
#include "link_logging.h"
#include "port_sharing.h"
#include "test_support.h"
#include "settings_record.h"
#include "vanto7356_workdata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QNetworkInterface>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr quint16 Port = 7000;
const QHostAddress Dev2(QStringLiteral("127.0.0.2"));
const QHostAddress Dev3(QStringLiteral("127.0.0.3"));
const QHostAddress Tool(QStringLiteral("127.0.0.1"));
// Inside the test's own network namespace only loopback is up, so there is
// no route here: a send fails at once and nothing leaves the machine.
const QString Unreachable = QStringLiteral("10.255.255.1");

// A datagram that starts like a frame but announces 65535 bytes.
const QByteArray EndlessStart = QByteArray::fromHex("a56cffff") + QByteArray(16, '\0');

QByteArray hx(const char *hex) { return QByteArray::fromHex(hex); }

const QByteArray ScanRequest = hx("a5 6c 14 00 81 ff 01 00 00 00 00 00 00 00 00 00 ff a5 03 ae");

// A checked frame with `content` from byte 17 on. The unused byte 17 is
// chosen so that the checksum adds no "-" of its own: answers must hold
// exactly the dashes the test put in. Empty if the length byte itself would
// be a "-" (45 bytes).
QByteArray frameWith(quint8 id4, quint8 id5, quint8 code, const QByteArray &content)
{
    const int wanted = content.count('-') + (code == '-' ? 1 : 0);
    for (int spare = 0; spare < 256; ++spare) {
        QByteArray block = content;
        block[0] = char(spare);
        if (block.count('-') != content.count('-'))
            continue;
        QVector<quint8> buf(block.size() + 20, 0);
        const quint16 length = FourScren::BuildBlockFrame(
            buf.data(), id4, id5, code, reinterpret_cast<const quint8 *>(block.constData()),
            block.size(), buf.size());
        const QByteArray frame(reinterpret_cast<const char *>(buf.constData()), length);
        if (frame.count('-') == wanted)
            return frame;
    }
    return QByteArray();
}

// A discovery answer: the name from frame byte 18, then whatever follows.
QByteArray answer(const QByteArray &name, const QByteArray &rest = "-10.0.0.5-V1.2.3.4",
                  quint8 id4 = 0xA3, quint8 id5 = 0xFF)
{
    const QByteArray frame = frameWith(id4, id5, 0xFF, QByteArray(1, '\0') + name + rest);
    // The text after the last "-" is not read: lengthen it past an unlucky length.
    return frame.isEmpty() ? frameWith(id4, id5, 0xFF, QByteArray(1, '\0') + name + rest + '.') : frame;
}

QByteArray report(int marker, quint8 id4 = 0xA3, quint8 id5 = 0xFF, quint8 code = 0x90)
{
    StatusReport r;
    r.firmware[0] = quint8(marker);
    r.firmware[1] = 34;
    r.record.deviceName = QStringLiteral("QX7316");
    r.record.outputFormat = 1;
    r.audioSource = 2;
    return frameWith(id4, id5, code, QByteArray(1, '\0') + r.body());
}

QByteArray corrupted(QByteArray frame, int at)
{
    frame[at] = char(frame.at(at) ^ 0x01);
    return frame;
}

using TestSupport::Datagram;
using TestSupport::receive;
using TestSupport::barrierFrame;
using TestSupport::drainEvents;
using TestSupport::firstBeforeBarrier;

QByteArray nameOf(const DevEntry &e) { return QByteArray(e.name, e.nameLength); }

// ---- capturing the link's log lines

struct LogLine {
    QtMsgType type;
    QString category;
    QString text;
    bool operator==(const LogLine &o) const { return type == o.type && category == o.category && text == o.text; }
};

QList<LogLine> captured;

void captureLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    captured << LogLine{type, QString::fromLatin1(context.category), text};
}

// The tests run with qx7316 debug lines off (QT_LOGGING_RULES). Where a case
// needs them on or off, this filter, which has the last word, says so.
enum class LinkDebug { AsRulesSay, On, Off };
LinkDebug linkDebug = LinkDebug::AsRulesSay;
QLoggingCategory::CategoryFilter rulesFilter = nullptr;

void linkFilter(QLoggingCategory *category)
{
    if (rulesFilter)
        rulesFilter(category);
    if (linkDebug != LinkDebug::AsRulesSay && qstrncmp(category->categoryName(), "qx7316.", 7) == 0)
        category->setEnabled(QtDebugMsg, linkDebug == LinkDebug::On);
}

void setLinkDebug(LinkDebug state)
{
    linkDebug = state;
    // Installing runs the filter over every category again.
    const QLoggingCategory::CategoryFilter previous = QLoggingCategory::installFilter(linkFilter);
    if (previous != linkFilter)
        rulesFilter = previous;
}

// Captures every message while it lives.
class LogCapture
{
public:
    LogCapture() : previous(qInstallMessageHandler(captureLine)) { captured.clear(); }
    ~LogCapture() { qInstallMessageHandler(previous); }

private:
    QtMessageHandler previous;
};

QList<LogLine> linesIn(const char *category)
{
    QList<LogLine> out;
    for (const LogLine &l : std::as_const(captured))
        if (l.category == QLatin1String(category))
            out << l;
    return out;
}

QByteArray describe(const QList<LogLine> &lines)
{
    QStringList out;
    for (const LogLine &l : lines)
        out << QStringLiteral("[%1 %2] %3").arg(l.type).arg(l.category, l.text);
    return out.join(QLatin1String(" | ")).toLocal8Bit();
}

LogLine debugLine(const char *category, const QString &text) { return {QtDebugMsg, QLatin1String(category), text}; }
LogLine warningLine(const char *category, const QString &text) { return {QtWarningMsg, QLatin1String(category), text}; }

// The debug stream's form of a label and a frame: a command's label is
// text and quoted, the scanner's labels are plain.
QString quoted(const QString &label, const QByteArray &frame)
{
    return QStringLiteral("\"%1\" \"%2\"").arg(label, QString::fromLatin1(frame.toHex(' ')));
}

QString plain(const QString &label, const QByteArray &frame)
{
    return QStringLiteral("%1 \"%2\"").arg(label, QString::fromLatin1(frame.toHex(' ')));
}

// ---- what a scan takes in

// One thing that happens around a scan.
struct ScanEvent {
    enum Kind { Scan, Send, WindowEnds };
    enum From {
        Device,        // 127.0.0.2:7000
        OtherAddress,  // 127.0.0.3:7000
        DeviceElsewhere, // 127.0.0.2, another port
        ManySenders,   // 127.0.0.3, from more ports than the scanner keeps buffers for
    };
    Kind kind = Scan;
    QByteArray bytes; // Send: to the port the last scan came from
    From from = Device;
    bool readNow = true; // Send: the scanner reads it before the next event
};

ScanEvent scanNow() { return ScanEvent(); }

ScanEvent windowEnds()
{
    ScanEvent e;
    e.kind = ScanEvent::WindowEnds;
    return e;
}

ScanEvent send(ScanEvent::From from, const QByteArray &bytes, bool readNow = true)
{
    ScanEvent e;
    e.kind = ScanEvent::Send;
    e.from = from;
    e.bytes = bytes;
    e.readNow = readNow;
    return e;
}

// 20 bytes that start a frame of 1024: whoever shares a buffer with them
// waits in vain for the rest.
const QByteArray LongFrameStart = QByteArray::fromHex("a56c0004") + QByteArray(16, '\0');

// ---- the lock that keeps port 7000 to one copy of the tool

// The places a row prepares, all inside one temporary folder: the runtime
// folder (XDG_RUNTIME_DIR) and the temporary folder (TMPDIR), which held the
// lock before and where Qt looks for a runtime folder when the first is no
// good.
struct LockPlaces {
    QString runtime;
    QString temp;
    QString oldLock; // the lock's old place: the temporary folder, open to every user
    QString mounted; // a read-only file system mounted here, if any
    std::unique_ptr<QLockFile> held; // a live copy's lock
};
using LockSetup = std::function<bool(LockPlaces &)>;

constexpr uid_t OtherUser = 65534;

// A process id that was in use a moment ago and is no longer.
qint64 deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A file as another user would leave it.
bool plant(const QString &path, const QByteArray &content)
{
    return TestSupport::writeBytes(path, content) && ::chown(QFile::encodeName(path).constData(), OtherUser, OtherUser) == 0;
}

// The lock file this process would write, with another process id in it.
QByteArray lockContentOf(qint64 pid, const QString &folder)
{
    QLockFile probe(QDir(folder).filePath(QStringLiteral("probe.lock")));
    if (!probe.tryLock(0))
        return QByteArray();
    QByteArray content = TestSupport::readBytes(QDir(folder).filePath(QStringLiteral("probe.lock")));
    return QByteArray::number(pid) + content.mid(content.indexOf('\n'));
}

// Mounts an empty read-only file system on `path`, in a mount namespace of
// this process's own, so the machine never sees it.
bool mountReadOnly(const QString &path)
{
    static const bool ownNamespace =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ownNamespace
           && ::mount("qx7316-test", QFile::encodeName(path).constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                      "mode=0700") == 0;
}

} // namespace

class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Scanner
    void scanSendsOneRequest();
    void scanEmptiesTheTable();
    void answers_data();
    void answers();
    void answersFromTwoDevices();
    void fullTable();
    void scannerReadsInBatches();
    void scanHearsOnlyItsAnswers_data();
    void scanHearsOnlyItsAnswers();

    // Data object
    void reportFilter_data();
    void reportFilter();
    void reportAssembly_data();
    void reportAssembly();
    void reportsReadInBatches();
    void shortReportDoesNotHideAFullOne();
    void reportPastAFullQueue();
    void reportsAfterAnUnreachablePort();
    void reportBytesFromElsewhereComeDecoded();

    // The port's lock
    void portLock_data();
    void portLock();

    // Log lines
    void logLines_data();
    void logLines();
    void receivedLinesAreCapped();

private:
    // Scans and returns the request as the device at .2 got it.
    bool scan(Datagram *request);
    // Answers a request from the device socket, to where the request came from.
    void reply(QUdpSocket &device, const Datagram &request, const QByteArray &bytes);

    std::unique_ptr<QUdpSocket> device2, device3;
    std::unique_ptr<FourScren> scanner;
};

void TestLink::init()
{
    setLinkDebug(LinkDebug::AsRulesSay);
    device2 = std::make_unique<QUdpSocket>();
    device3 = std::make_unique<QUdpSocket>();
    QVERIFY(bindSharedWithOwnUser(*device2, Dev2, Port));
    QVERIFY(bindSharedWithOwnUser(*device3, Dev3, Port));
    scanner = std::make_unique<FourScren>();
    scanner->setScanTargets({Dev2});
}

void TestLink::cleanup()
{
    scanner.reset();
    device2.reset();
    device3.reset();
}

bool TestLink::scan(Datagram *request)
{
    scanner->SendBroadcast();
    return receive(*device2, request) && request->bytes == ScanRequest;
}

void TestLink::reply(QUdpSocket &device, const Datagram &request, const QByteArray &bytes)
{
    QVERIFY(!bytes.isEmpty());
    QVERIFY(request.from.isLoopback());
    QCOMPARE(device.writeDatagram(bytes, request.from, request.port), qint64(bytes.size()));
}

void TestLink::scanSendsOneRequest()
{
    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    scanner->SendBroadcast();

    Datagram request;
    QVERIFY(receive(*device2, &request));
    QCOMPARE(request.bytes.toHex(' '), ScanRequest.toHex(' '));
    QVERIFY(request.port != 0);
    QCOMPARE(firstBeforeBarrier(*device2), barrierFrame());
    QCOMPARE(firstBeforeBarrier(*device3), barrierFrame()); // not a scan target
    QCOMPARE(scanner->GetDevCount(), 0);
    QCOMPARE(spy.count(), 0);
}

void TestLink::scanEmptiesTheTable()
{
    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    Datagram request;
    QVERIFY(scan(&request));
    reply(*device2, request, answer("QX7316"));
    QTRY_COMPARE_WITH_TIMEOUT(scanner->GetDevCount(), 1, 3000);

    // The second scan empties the table at once, though nobody answers it.
    QVERIFY(scan(&request));
    QCOMPARE(scanner->GetDevCount(), 0);
    const DevEntry &e = scanner->device(0);
    QCOMPARE(e.address, quint32(0));
    QCOMPARE(e.nameLength, 0);
    QCOMPARE(int(e.id[0]), 0);
    drainEvents();
    QCOMPARE(scanner->GetDevCount(), 0);
    QCOMPARE(spy.count(), 1);
}

void TestLink::answers_data()
{
    QTest::addColumn<QByteArrayList>("datagrams"); // from 127.0.0.2, in this order
    QTest::addColumn<QByteArrayList>("names");     // the entries they should add

    const QByteArray qx = answer("QX7316");
    QTest::newRow("one answer") << QByteArrayList{answer("QX7316", "-192.168.1.100-V1.2")}
                                << QByteArrayList{"QX7316"};
    QTest::newRow("one dash only") << QByteArrayList{answer("QX7316", "-no second")} << QByteArrayList{};
    QTest::newRow("no dash") << QByteArrayList{answer("QX7316", " plain")} << QByteArrayList{};
    // It heard two requests of one scan: it is listed once.
    QTest::newRow("same device twice") << QByteArrayList{qx, qx} << QByteArrayList{"QX7316"};
    QTest::newRow("two answers in one datagram") << QByteArrayList{qx + answer("Studio B")}
                                                 << QByteArrayList{"QX7316", "Studio B"};
    QTest::newRow("damaged answer, then a good one, in one datagram")
        << QByteArrayList{corrupted(qx, 19) + answer("Studio B")} << QByteArrayList{"Studio B"};
    QTest::newRow("answer split over two datagrams") << QByteArrayList{qx.left(12), qx.mid(12)}
                                                     << QByteArrayList{"QX7316"};
    QTest::newRow("name of 22 bytes") << QByteArrayList{answer("ABCDEFGHIJKLMNOPQRSTUV")}
                                      << QByteArrayList{"ABCDEFGHIJKLMNOPQRSTUV"};
    QTest::newRow("longer name keeps its first 22 bytes")
        << QByteArrayList{answer("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123")} << QByteArrayList{"ABCDEFGHIJKLMNOPQRSTUV"};
    QTest::newRow("dash at byte 18: empty name") << QByteArrayList{answer("", "-x-y")} << QByteArrayList{""};
    QTest::newRow("dash before byte 18: empty name")
        << QByteArrayList{frameWith(0xA3, 0xFF, '-', QByteArray("\0QX7316-x", 9))}
        << QByteArrayList{""};
    QTest::newRow("other id bytes A3 FE") << QByteArrayList{answer("QX7316", "-a-b", 0xA3, 0xFE)} << QByteArrayList{};
    QTest::newRow("other id bytes 81 FF") << QByteArrayList{answer("QX7316", "-a-b", 0x81, 0xFF)} << QByteArrayList{};

    // A start that announces more than a buffer holds must not swallow the
    // answers behind it.
    QByteArrayList thirty, thirtyNames;
    for (int i = 0; i < 30; ++i) {
        thirtyNames << QByteArray("A") + QByteArray::number(i).rightJustified(2, '0');
        thirty << answer(thirtyNames.last());
    }
    QTest::newRow("false start, then thirty answers") << (QByteArrayList{EndlessStart} + thirty) << thirtyNames;
}

void TestLink::answers()
{
    QFETCH(QByteArrayList, datagrams);
    QFETCH(QByteArrayList, names);

    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    Datagram request;
    QVERIFY(scan(&request));
    for (const QByteArray &d : std::as_const(datagrams))
        reply(*device2, request, d);
    // A last good answer marks the end: everything before it has been read.
    reply(*device2, request, answer("END"));
    names << "END";

    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), names.size(), 3000);
    QCOMPARE(scanner->GetDevCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const DevEntry &e = scanner->device(i);
        QCOMPARE(nameOf(e), names.at(i));
        QCOMPARE(e.address, Dev2.toIPv4Address());
        QCOMPARE(int(e.id[0]), 0xA3);
        QCOMPARE(int(e.id[1]), 0xFF);
    }
}

void TestLink::answersFromTwoDevices()
{
    scanner->setScanTargets({Dev2, Dev3});
    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    scanner->SendBroadcast();

    Datagram r2, r3;
    QVERIFY(receive(*device2, &r2));
    QVERIFY(receive(*device3, &r3));
    QCOMPARE(r2.bytes, ScanRequest);
    QCOMPARE(r3.bytes, ScanRequest);

    reply(*device2, r2, answer("QX7316"));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 3000);
    reply(*device3, r3, answer("Studio C", "-10.0.0.6-V2"));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 3000);

    QCOMPARE(scanner->GetDevCount(), 2);
    QCOMPARE(scanner->device(0).address, quint32(0x7F000002));
    QCOMPARE(nameOf(scanner->device(0)), QByteArray("QX7316"));
    QCOMPARE(scanner->device(0).nameLength, 6);
    QCOMPARE(scanner->device(1).address, quint32(0x7F000003));
    QCOMPARE(nameOf(scanner->device(1)), QByteArray("Studio C"));
    QVERIFY(!device2->hasPendingDatagrams());
    QVERIFY(!device3->hasPendingDatagrams());
}

void TestLink::fullTable()
{
    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    Datagram request;
    QVERIFY(scan(&request));

    // In batches, so that the scanner's socket never has to queue them all.
    const int total = FourScren::MaxDevices + 1;
    for (int i = 0; i < total; ++i) {
        reply(*device2, request, answer(QByteArray("D") + QByteArray::number(i).rightJustified(3, '0')));
        if (i % 32 == 31)
            QTRY_COMPARE_WITH_TIMEOUT(spy.count(), i + 1, 3000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), FourScren::MaxDevices, 3000);
    QTest::qWait(200);
    QCOMPARE(spy.count(), FourScren::MaxDevices);
    QCOMPARE(scanner->GetDevCount(), FourScren::MaxDevices);
    QCOMPARE(nameOf(scanner->device(FourScren::MaxDevices - 1)), QByteArray("D127"));

    // The members behind the table are intact: the next scan still goes
    // where it should and empties the table.
    QCOMPARE(scanner->getScanTargets(), QList<QHostAddress>{Dev2});
    QVERIFY(scan(&request));
    QCOMPARE(scanner->GetDevCount(), 0);
}

Q_DECLARE_METATYPE(QList<ScanEvent>)

void TestLink::scanHearsOnlyItsAnswers_data()
{
    QTest::addColumn<QList<ScanEvent>>("events");
    QTest::addColumn<QByteArrayList>("names"); // listed at the end
    using E = ScanEvent;
    const QByteArray qx = answer("QX7316");

    QTest::newRow("answer") << QList<E>{scanNow(), send(E::Device, qx)} << QByteArrayList{"QX7316"};
    QTest::newRow("a long frame's start from another address before the scan")
        << QList<E>{scanNow(), send(E::OtherAddress, LongFrameStart), scanNow(), send(E::Device, qx)}
        << QByteArrayList{"QX7316"};
    QTest::newRow("a long frame's start from another address while scanning")
        << QList<E>{scanNow(), send(E::OtherAddress, LongFrameStart), send(E::Device, qx)}
        << QByteArrayList{"QX7316"};
    QTest::newRow("a long frame's start from the device's address, another port")
        << QList<E>{scanNow(), send(E::DeviceElsewhere, LongFrameStart), send(E::Device, qx)}
        << QByteArrayList{"QX7316"};
    QTest::newRow("long frames' starts from more senders than are kept")
        << QList<E>{scanNow(), send(E::ManySenders, LongFrameStart), send(E::Device, qx)}
        << QByteArrayList{"QX7316"};
    QTest::newRow("an answer split around another sender's bytes")
        << QList<E>{scanNow(), send(E::Device, qx.left(10)), send(E::OtherAddress, LongFrameStart),
                    send(E::Device, qx.mid(10))}
        << QByteArrayList{"QX7316"};
    QTest::newRow("an answer queued before the scan")
        << QList<E>{scanNow(), send(E::Device, answer("OLD"), false), scanNow(), send(E::Device, answer("NEW"))}
        << QByteArrayList{"NEW"};
    QTest::newRow("an answer after the window") << QList<E>{scanNow(), windowEnds(), send(E::Device, qx)}
                                                << QByteArrayList{};
}

void TestLink::scanHearsOnlyItsAnswers()
{
    QFETCH(QList<ScanEvent>, events);
    QFETCH(QByteArrayList, names);

    auto *socket = scanner->findChild<QUdpSocket *>();
    QVERIFY(socket);
    auto allRead = [socket] { return socket->state() != QAbstractSocket::BoundState || !socket->hasPendingDatagrams(); };
    QUdpSocket elsewhere;
    QVERIFY(elsewhere.bind(Dev2, 0));
    QSignalSpy finished(scanner.get(), &FourScren::scanFinished);
    Datagram request;
    for (const ScanEvent &e : std::as_const(events)) {
        switch (e.kind) {
        case ScanEvent::Scan:
            QVERIFY(scan(&request));
            break;
        case ScanEvent::WindowEnds:
            QVERIFY(finished.wait(5000));
            break;
        case ScanEvent::Send:
            if (e.from == ScanEvent::ManySenders) {
                // Each from a port of its own, in batches, so that the
                // scanner's queue never overflows.
                std::vector<std::unique_ptr<QUdpSocket>> others;
                for (int i = 0; i < FourScren::MaxSenders + 44; ++i) {
                    others.push_back(std::make_unique<QUdpSocket>());
                    QVERIFY(others.back()->bind(Dev3, 0));
                    others.back()->writeDatagram(e.bytes, request.from, request.port);
                    if (i % 32 == 31)
                        QVERIFY(TestSupport::waitUntil(allRead, 3000));
                }
            } else {
                QUdpSocket &from = e.from == ScanEvent::Device ? *device2
                                   : e.from == ScanEvent::OtherAddress ? *device3 : elsewhere;
                QCOMPARE(from.writeDatagram(e.bytes, request.from, request.port), qint64(e.bytes.size()));
            }
            if (e.readNow)
                QVERIFY(TestSupport::waitUntil(allRead, 3000));
            break;
        }
    }
    // Everything sent has been read, and taken or dropped.
    QVERIFY(TestSupport::waitUntil(allRead, 3000));
    drainEvents();
    QByteArrayList listed;
    for (int i = 0; i < scanner->GetDevCount(); ++i)
        listed << nameOf(scanner->device(i));
    QCOMPARE(listed, names);
}

void TestLink::reportFilter_data()
{
    QTest::addColumn<QString>("selected"); // empty: no device selected
    QTest::addColumn<int>("from");         // last number of the sender's address
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("passed");

    const QString two = QStringLiteral("127.0.0.2");
    QTest::newRow("from the selected device") << two << 2 << report(1) << true;
    QTest::newRow("from another address") << two << 3 << report(1) << false;
    QTest::newRow("no device selected") << QString() << 2 << report(1) << false;
    QTest::newRow("code 0xFF") << two << 2 << report(1, 0xA3, 0xFF, 0xFF) << false;
    QTest::newRow("id bytes A3 FE") << two << 2 << report(1, 0xA3, 0xFE) << false;
    QTest::newRow("id bytes 81 FF") << two << 2 << report(1, 0x81, 0xFF) << false;
    QTest::newRow("damaged report") << two << 2 << corrupted(report(1), 100) << false;
}

void TestLink::reportFilter()
{
    QFETCH(QString, selected);
    QFETCH(int, from);
    QFETCH(QByteArray, frame);
    QFETCH(bool, passed);

    Vanto7356_workdata data;
    QVERIFY(data.isBound());
    if (!selected.isEmpty())
        data.select_device(selected, 0xA3, 0xFF);
    QSignalSpy spy(&data, &Vanto7356_workdata::on_signals_7356Data);

    QCOMPARE(frame.size(), 259);
    QUdpSocket &sender = from == 2 ? *device2 : *device3;
    QCOMPARE(sender.writeDatagram(frame, Tool, Port), qint64(frame.size()));

    if (passed) {
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 3000);
        QCOMPARE(spy.at(0).at(0).toByteArray(), frame);
    } else if (!selected.isEmpty()) {
        // A good report from the selected device behind it marks the end.
        const QByteArray marker = report(99);
        device2->writeDatagram(marker, Tool, Port);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 3000);
        QCOMPARE(spy.at(0).at(0).toByteArray(), marker);
    } else {
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
    }
}

// Bytes put on the raw signal by someone else (a benchmark replaying
// reports) come decoded as well; bytes too short for a report do not.
void TestLink::reportBytesFromElsewhereComeDecoded()
{
    Vanto7356_workdata data;
    QSignalSpy typed(&data, &Vanto7356_workdata::statusReport);
    emit data.on_signals_7356Data(report(7));
    emit data.on_signals_7356Data(report(8).left(200));
    QCOMPARE(typed.count(), 1);
    QCOMPARE(typed.at(0).at(0).value<StatusReport>().body(), StatusReport::fromFrame(report(7))->body());
}

void TestLink::reportAssembly_data()
{
    QTest::addColumn<QList<int>>("senders"); // last number of each datagram's sender
    QTest::addColumn<QByteArrayList>("datagrams");
    QTest::addColumn<QByteArrayList>("reports"); // what should be passed on, in order

    const QByteArray r1 = report(1), r2 = report(2);
    const QByteArray command = frameWith(0xA3, 0xFF, 0x91, QByteArray("\0QX7316", 7));
    // A start that announces far more bytes than follow: in the receive
    // buffer it would hold back everything behind it.
    const QByteArray hang = hx("a5 6c 00 04") + QByteArray(20, '\x33');

    QTest::newRow("whole") << QList<int>{2} << QByteArrayList{r1} << QByteArrayList{r1};
    QTest::newRow("split 100 + 159") << QList<int>{2, 2} << QByteArrayList{r1.left(100), r1.mid(100)}
                                     << QByteArrayList{r1};
    QTest::newRow("split 10 + 249") << QList<int>{2, 2} << QByteArrayList{r1.left(10), r1.mid(10)}
                                    << QByteArrayList{r1};
    // Read in one go, the newer report supersedes the older.
    QTest::newRow("two reports in one datagram: the newer") << QList<int>{2} << QByteArrayList{r1 + r2}
                                                            << QByteArrayList{r2};
    QTest::newRow("false start, then a report") << QList<int>{2, 2} << QByteArrayList{EndlessStart, r1}
                                                << QByteArrayList{r1};
    QTest::newRow("false start, then five reports")
        << QList<int>{2, 2, 2, 2, 2, 2} << QByteArrayList{EndlessStart, r1, r2, r1, r2, r1}
        << QByteArrayList{r1, r2, r1, r2, r1};
    QTest::newRow("other frame, then a report") << QList<int>{2} << QByteArrayList{command + r1}
                                                << QByteArrayList{r1};
    QTest::newRow("foreign bytes stay out of the buffer") << QList<int>{3, 2} << QByteArrayList{hang, r1}
                                                          << QByteArrayList{r1};
    QTest::newRow("foreign bytes between the parts")
        << QList<int>{2, 3, 2} << QByteArrayList{r1.left(100), QByteArray(50, '\x44'), r1.mid(100)}
        << QByteArrayList{r1};
}

void TestLink::reportAssembly()
{
    QFETCH(QList<int>, senders);
    QFETCH(QByteArrayList, datagrams);
    QFETCH(QByteArrayList, reports);

    Vanto7356_workdata data;
    QVERIFY(data.isBound());
    data.select_device(QStringLiteral("127.0.0.2"), 0xA3, 0xFF);
    QSignalSpy spy(&data, &Vanto7356_workdata::on_signals_7356Data);
    QSignalSpy typed(&data, &Vanto7356_workdata::statusReport);

    for (int i = 0; i < datagrams.size(); ++i) {
        QUdpSocket &sender = senders.at(i) == 2 ? *device2 : *device3;
        sender.writeDatagram(datagrams.at(i), Tool, Port);
        // Let each datagram be read on its own, as separate arrivals would be.
        drainEvents();
    }
    // A last report marks the end, and shows that the buffer was left clean.
    const QByteArray marker = report(99);
    device2->writeDatagram(marker, Tool, Port);
    reports << marker;

    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), reports.size(), 3000);
    QByteArrayList got;
    for (const QList<QVariant> &args : std::as_const(spy))
        got << args.at(0).toByteArray();
    QCOMPARE(got, reports);
    // Each report also comes decoded, once, beside its bytes.
    QCOMPARE(typed.count(), reports.size());
    for (int i = 0; i < reports.size(); ++i)
        QCOMPARE(typed.at(i).at(0).value<StatusReport>().body(), StatusReport::fromFrame(reports.at(i))->body());
}

void TestLink::reportsReadInBatches()
{
    // Every report waits in the socket before the event loop runs again.
    // A reader that drains them all in one go keeps the window from
    // painting or taking a click until the stream ends; a bounded batch per
    // turn lets a timer that is due run in between. 128 fit in the
    // system's default receive buffer, so none is lost on the way.
    constexpr int Count = 2 * FourScren::MaxDatagramsPerTurn;
    Vanto7356_workdata data;
    QVERIFY(data.isBound());
    data.select_device(QStringLiteral("127.0.0.2"), 0xA3, 0xFF);
    QSignalSpy spy(&data, &Vanto7356_workdata::on_signals_7356Data);

    QByteArrayList sent;
    for (int i = 0; i < Count; ++i) {
        sent << report(i);
        QCOMPARE(device2->writeDatagram(sent.last(), Tool, Port), qint64(sent.last().size()));
    }
    int appliedWhenTimerRan = -1;
    QTimer zero;
    zero.setSingleShot(true);
    zero.setInterval(0);
    connect(&zero, &QTimer::timeout, [&] { appliedWhenTimerRan = spy.count(); });
    zero.start();

    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty() && spy.last().at(0).toByteArray() == sent.last(), 5000);
    QVERIFY2(appliedWhenTimerRan >= 0, "the timer never ran");
    // The timer ran while reports were still waiting.
    QVERIFY(appliedWhenTimerRan < spy.count());
    QCOMPARE(spy.count(), Count / FourScren::MaxDatagramsPerTurn);
    // Each batch passes on its newest report: the last of the batch.
    for (int b = 0; b < spy.count(); ++b)
        QCOMPARE(spy.at(b).at(0).toByteArray(), sent.at((b + 1) * FourScren::MaxDatagramsPerTurn - 1));
}

// A full report and then a short 0x90 frame in one batch: the full one is
// passed on, not the short one (which the window would refuse whole).
void TestLink::shortReportDoesNotHideAFullOne()
{
    Vanto7356_workdata data;
    QVERIFY(data.isBound());
    data.select_device(QStringLiteral("127.0.0.2"), 0xA3, 0xFF);
    QSignalSpy spy(&data, &Vanto7356_workdata::on_signals_7356Data);
    quint8 buf[FourScren::ScratchSize] = {};
    const QByteArray shortReport(reinterpret_cast<const char *>(buf), FourScren::BuildFrame(buf, 0xA3, 0xFF, 0x90));
    const QByteArray full = report(1);
    QCOMPARE(device2->writeDatagram(full, Tool, Port), qint64(full.size()));
    QCOMPARE(device2->writeDatagram(shortReport, Tool, Port), qint64(shortReport.size()));
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 5000);
    QTest::qWait(100);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toByteArray(), full);
}

void TestLink::reportPastAFullQueue()
{
    // Another host floods port 7000 while the window is busy: the queue that
    // every sender shares is full when the device's report comes. The
    // report must not be dropped with the flood.
    Vanto7356_workdata data;
    QVERIFY(data.isBound());
    data.select_device(QStringLiteral("127.0.0.2"), 0xA3, 0xFF);
    QSignalSpy spy(&data, &Vanto7356_workdata::on_signals_7356Data);

    // Far more than any default receive buffer holds; none is read meanwhile.
    const QByteArray junk(1000, '\x55');
    for (int i = 0; i < 4000; ++i)
        device3->writeDatagram(junk, Tool, Port);
    const QByteArray r = report(7);
    QCOMPARE(device2->writeDatagram(r, Tool, Port), qint64(r.size()));

    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 5000);
    QCOMPARE(spy.last().at(0).toByteArray(), r);
}

#ifdef Q_OS_LINUX
// What a host answers when nothing listens at the port a datagram went to:
// ICMP "port unreachable" quoting that datagram's IP and UDP headers. Sent
// through a raw socket (root, in the test's own namespace) as if 127.0.0.2
// had answered a datagram from 127.0.0.1:7000 to 127.0.0.2:7000.
bool sendPortUnreachable()
{
    const int s = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (s < 0)
        return false;
    quint8 packet[8 + 20 + 8] = {};
    packet[0] = 3; // destination unreachable
    packet[1] = 3; // port unreachable
    quint8 *ip = packet + 8;
    ip[0] = 0x45;
    ip[3] = 28; // total length
    ip[8] = 64;
    ip[9] = IPPROTO_UDP;
    const quint8 tool[4] = {127, 0, 0, 1}, device[4] = {127, 0, 0, 2};
    std::memcpy(ip + 12, tool, 4);
    std::memcpy(ip + 16, device, 4);
    quint8 *udp = ip + 20;
    udp[0] = Port >> 8, udp[1] = Port & 0xFF, udp[2] = Port >> 8, udp[3] = Port & 0xFF;
    udp[5] = 8;
    auto sum = [](const quint8 *p, int n) {
        quint32 acc = 0;
        for (int i = 0; i + 1 < n; i += 2)
            acc += quint32(p[i] << 8 | p[i + 1]);
        while (acc >> 16)
            acc = (acc & 0xFFFF) + (acc >> 16);
        return quint16(~acc);
    };
    const quint16 ipSum = sum(ip, 20);
    ip[10] = quint8(ipSum >> 8), ip[11] = quint8(ipSum);
    const quint16 icmpSum = sum(packet, sizeof packet);
    packet[2] = quint8(icmpSum >> 8), packet[3] = quint8(icmpSum);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool sent = ::sendto(s, packet, sizeof packet, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to)
                      == qint64(sizeof packet);
    ::close(s);
    return sent;
}
#endif

void TestLink::reportsAfterAnUnreachablePort()
{
#ifndef Q_OS_LINUX
    QSKIP("needs a raw socket");
#else
    // A device that is off answers a command with "port unreachable", which
    // the system hands to the socket that talks to it as an error. Its
    // reports must still be read when it is back.
    Vanto7356_workdata data;
    QVERIFY(data.isBound());
    data.select_device(QStringLiteral("127.0.0.2"), 0xA3, 0xFF);
    QSignalSpy spy(&data, &Vanto7356_workdata::on_signals_7356Data);
    if (::geteuid() != 0)
        QSKIP("a raw socket needs root");
    for (int i = 0; i < 3; ++i) {
        QVERIFY(sendPortUnreachable());
        QTest::qWait(20);
    }
    for (int i = 0; i < 3; ++i) {
        const QByteArray r = report(10 + i);
        QCOMPARE(device2->writeDatagram(r, Tool, Port), qint64(r.size()));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), i + 1, 3000);
        QCOMPARE(spy.last().at(0).toByteArray(), r);
    }
#endif
}

void TestLink::scannerReadsInBatches()
{
    // Every answer counts, however many wait at once; only the number read
    // per turn of the event loop is bounded.
    constexpr int Count = 100;
    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    Datagram request;
    QVERIFY(scan(&request));
    for (int i = 0; i < Count; ++i)
        reply(*device2, request, answer(QByteArray("D") + QByteArray::number(i).rightJustified(3, '0')));

    int foundWhenTimerRan = -1;
    QTimer zero;
    zero.setSingleShot(true);
    zero.setInterval(0);
    connect(&zero, &QTimer::timeout, [&] { foundWhenTimerRan = scanner->GetDevCount(); });
    zero.start();

    QTRY_COMPARE_WITH_TIMEOUT(scanner->GetDevCount(), Count, 5000);
    QVERIFY2(foundWhenTimerRan >= 0, "the timer never ran");
    QVERIFY(foundWhenTimerRan < Count);
    QCOMPARE(spy.count(), Count);
    for (int i = 0; i < Count; ++i)
        QCOMPARE(nameOf(scanner->device(i)), QByteArray("D") + QByteArray::number(i).rightJustified(3, '0'));
}

Q_DECLARE_METATYPE(LockSetup)
Q_DECLARE_METATYPE(Vanto7356_workdata::PortState)

void TestLink::portLock_data()
{
    QTest::addColumn<LockSetup>("setup");
    QTest::addColumn<Vanto7356_workdata::PortState>("state");
    using PortState = Vanto7356_workdata::PortState;

    // What another user can leave in the temporary folder no longer matters.
    QTest::newRow("junk file at the old place")
        << LockSetup([](LockPlaces &p) { return plant(p.oldLock, "junk\n"); }) << PortState::Bound;
    QTest::newRow("a dead process's lock from another host at the old place")
        << LockSetup([](LockPlaces &p) {
               return plant(p.oldLock, QByteArray::number(deadPid()) + "\nqx7316_tool\nelsewhere.invalid\n");
           })
        << PortState::Bound;
    QTest::newRow("link at the old place") << LockSetup([](LockPlaces &p) {
        const QByteArray link = QFile::encodeName(p.oldLock);
        return ::symlink("/etc/passwd", link.constData()) == 0 && ::lchown(link.constData(), OtherUser, OtherUser) == 0;
    }) << PortState::Bound;

    // In the runtime folder.
    QTest::newRow("own lock of a process that is gone") << LockSetup([](LockPlaces &p) {
        const QByteArray content = lockContentOf(deadPid(), p.temp);
        return !content.isEmpty() && TestSupport::writeBytes(Vanto7356_workdata::instanceLockPath(), content);
    }) << PortState::Bound;
    QTest::newRow("lock of a live copy") << LockSetup([](LockPlaces &p) {
        p.held = std::make_unique<QLockFile>(Vanto7356_workdata::instanceLockPath());
        return p.held->tryLock(0);
    }) << PortState::OtherCopyRunning;
    QTest::newRow("runtime folder read-only") << LockSetup([](LockPlaces &p) {
        if (!mountReadOnly(p.runtime))
            return false;
        p.mounted = p.runtime;
        return true;
    }) << PortState::LockUnavailable;
    // Qt makes a missing one, with mode 0700.
    QTest::newRow("runtime folder missing") << LockSetup([](LockPlaces &p) {
        return QDir(p.runtime).removeRecursively();
    }) << PortState::Bound;
    // None that can be made, and the one Qt falls back to in the temporary
    // folder taken by another user: no lock, and none in the working directory.
    QTest::newRow("no runtime folder to be had") << LockSetup([](LockPlaces &p) {
        p.runtime += QStringLiteral("/no/such/folder");
        const passwd *me = ::getpwuid(::geteuid());
        const QString fallback = QDir(p.temp).filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(me ? me->pw_name : ""));
        return QDir().mkdir(fallback) && ::chown(QFile::encodeName(fallback).constData(), OtherUser, OtherUser) == 0;
    }) << PortState::LockUnavailable;
}

void TestLink::portLock()
{
    QFETCH(LockSetup, setup);
    QFETCH(Vanto7356_workdata::PortState, state);
    if (::geteuid() != 0)
        QSKIP("planting another user's files and mounting need root");

    QTemporaryDir base, work;
    QVERIFY(base.isValid() && work.isValid());
    LockPlaces places;
    places.runtime = base.filePath(QStringLiteral("runtime"));
    places.temp = base.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(places.runtime) && QDir().mkpath(places.temp));
    QVERIFY(QFile::setPermissions(places.runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(places.temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    TestSupport::ScopedEnvironment environment;
    const QString cwd = QDir::currentPath();
    auto restore = qScopeGuard([&] {
        QDir::setCurrent(cwd);
        places.held.reset();
        if (!places.mounted.isEmpty())
            ::umount2(QFile::encodeName(places.mounted).constData(), MNT_DETACH);
    });
    QVERIFY(QDir::setCurrent(work.path()));
    environment.set("XDG_RUNTIME_DIR", QFile::encodeName(places.runtime));
    environment.set("TMPDIR", QFile::encodeName(places.temp));
    places.oldLock = QDir(places.temp).filePath(QFileInfo(Vanto7356_workdata::instanceLockPath()).fileName());
    QVERIFY(setup(places));
    environment.set("XDG_RUNTIME_DIR", QFile::encodeName(places.runtime));
    const QFileInfo planted(places.oldLock);
    const QByteArray plantedBytes = TestSupport::readBytes(places.oldLock);

    {
        Vanto7356_workdata data;
        QCOMPARE(data.portState(), state);
        QCOMPARE(data.isBound(), state == Vanto7356_workdata::PortState::Bound);
        if (state == Vanto7356_workdata::PortState::Bound) {
            const QFileInfo lock(Vanto7356_workdata::instanceLockPath());
            QVERIFY2(lock.exists(), qPrintable(lock.filePath()));
            QCOMPARE(lock.absolutePath(), places.runtime);
            const QFile::Permissions anyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                              | QFile::WriteOther | QFile::ExeOther;
            QCOMPARE(QFileInfo(places.runtime).permissions() & anyone,
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // Whatever was in the old place is left as it was, and nothing lands in
    // the working directory.
    QCOMPARE(QFileInfo(places.oldLock).exists() || QFileInfo(places.oldLock).isSymLink(),
             planted.exists() || planted.isSymLink());
    QCOMPARE(TestSupport::readBytes(places.oldLock), plantedBytes);
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

using Action = std::function<void(FourScren &scanner, Vanto7356_workdata &data)>;
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(QList<LogLine>)

void TestLink::logLines_data()
{
    QTest::addColumn<bool>("debugOn");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QList<LogLine>>("lines");   // every line written, in order
    QTest::addColumn<QByteArrayList>("arrived"); // at the device on 127.0.0.2

    const QString formatLabel = QStringLiteral("修改分辨率senbuf的数据");
    const QByteArray format = hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 92 01 5c 03 ae");
    const QByteArray readAll = hx("a5 6c 14 00 a3 ff 01 00 00 00 00 00 00 00 00 00 90 58 03 ae");
    const QString unreachable =
        QStringLiteral("%1:7000 failed: Network is unreachable").arg(Unreachable); // one reason, not two
    auto select = [](Vanto7356_workdata &d, const QString &address) { d.select_device(address, 0xA3, 0xFF); };

    QTest::newRow("command before a device is chosen: not sent, not logged")
        << true << Action([](FourScren &, Vanto7356_workdata &d) { d.send_read_all(); })
        << QList<LogLine>{} << QByteArrayList{};
    QTest::newRow("command sent: its label and bytes")
        << true << Action([select](FourScren &, Vanto7356_workdata &d) {
               select(d, QStringLiteral("127.0.0.2"));
               d.send_output_format(1);
               d.send_read_all();
           })
        << QList<LogLine>{debugLine("qx7316.link", quoted(formatLabel, format)),
                          debugLine("qx7316.link", quoted(QStringLiteral("点击readALL按钮senbuf的数据"), readAll))}
        << QByteArrayList{format, readAll};
    QTest::newRow("command sent with debug lines off")
        << false << Action([select](FourScren &, Vanto7356_workdata &d) {
               select(d, QStringLiteral("127.0.0.2"));
               d.send_output_format(1);
           })
        << QList<LogLine>{} << QByteArrayList{format};
    QTest::newRow("command that cannot be sent: a warning with reason and destination")
        << true << Action([select](FourScren &, Vanto7356_workdata &d) {
               select(d, Unreachable);
               d.send_output_format(1);
           })
        << QList<LogLine>{warningLine("qx7316.link", formatLabel + QStringLiteral(" send to ") + unreachable)}
        << QByteArrayList{};
    QTest::newRow("failed command warns with debug lines off too")
        << false << Action([select](FourScren &, Vanto7356_workdata &d) {
               select(d, Unreachable);
               d.send_output_format(1);
           })
        << QList<LogLine>{warningLine("qx7316.link", formatLabel + QStringLiteral(" send to ") + unreachable)}
        << QByteArrayList{};
    QTest::newRow("scan sent")
        << true << Action([](FourScren &s, Vanto7356_workdata &) { s.SendBroadcast(); })
        << QList<LogLine>{debugLine("qx7316.scan", plain(QStringLiteral("SendBroadcastBuf"), ScanRequest))}
        << QByteArrayList{ScanRequest};
    QTest::newRow("scan to one good and one unreachable target")
        << true << Action([](FourScren &s, Vanto7356_workdata &) {
               s.setScanTargets({QHostAddress(Unreachable), Dev2});
               s.SendBroadcast();
           })
        << QList<LogLine>{warningLine("qx7316.scan", QStringLiteral("SendBroadcast: send to ") + unreachable),
                          debugLine("qx7316.scan", plain(QStringLiteral("SendBroadcastBuf"), ScanRequest))}
        << QByteArrayList{ScanRequest};
    // Without a default route 255.255.255.255 has no way out, while the
    // other targets go: no warning for what every control network does.
    QTest::newRow("limited broadcast without a route, another target reached")
        << false << Action([](FourScren &s, Vanto7356_workdata &) {
               s.setScanTargets({QHostAddress(QHostAddress::Broadcast), Dev2});
               s.SendBroadcast();
           })
        << QList<LogLine>{} << QByteArrayList{ScanRequest};
    QTest::newRow("scan that cannot be sent: only the warning")
        << true << Action([](FourScren &s, Vanto7356_workdata &) {
               s.setScanTargets({QHostAddress(Unreachable)});
               s.SendBroadcast();
           })
        << QList<LogLine>{warningLine("qx7316.scan", QStringLiteral("SendBroadcast: send to ") + unreachable)}
        << QByteArrayList{};
}

void TestLink::logLines()
{
    QFETCH(bool, debugOn);
    QFETCH(Action, action);
    QFETCH(QList<LogLine>, lines);
    QFETCH(QByteArrayList, arrived);
    // The limited broadcast goes nowhere only where loopback is all there is:
    // this program's own network namespace.
    if (QByteArray(QTest::currentDataTag()).startsWith("limited broadcast")) {
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
            if (!(i.flags() & QNetworkInterface::IsLoopBack))
                QSKIP("another network interface is here: 255.255.255.255 is not sent from a shared network");
    }

    Vanto7356_workdata data;
    setLinkDebug(debugOn ? LinkDebug::On : LinkDebug::Off);
    {
        LogCapture capture;
        action(*scanner, data);
    }
    // Every line written, whatever its category: a frame that is not sent
    // must not be logged anywhere.
    QVERIFY2(captured == lines, describe(captured).constData());

    QByteArrayList at2;
    Datagram d;
    while (at2.size() < arrived.size() && receive(*device2, &d, 3000))
        at2 << d.bytes;
    const QByteArray next = firstBeforeBarrier(*device2); // nothing more came
    if (next != barrierFrame())
        at2 << next;
    QCOMPARE(at2, arrived);
}

void TestLink::receivedLinesAreCapped()
{
    // A flood of answers must not write without limit: a few lines per
    // second go out, then one line tells how many were held back.
    constexpr int Bursts = 4, PerBurst = 100;
    setLinkDebug(LinkDebug::On);
    LogCapture capture;
    QElapsedTimer clock;
    clock.start();
    for (int b = 0; b < Bursts; ++b) {
        Datagram request;
        QVERIFY(scan(&request)); // empties the table: each burst counts afresh
        // Distinct names: alike answers of one device are listed once.
        for (int i = 0; i < PerBurst; ++i)
            reply(*device2, request, answer(QByteArray("QX") + QByteArray::number(i)));
        QTRY_COMPARE_WITH_TIMEOUT(scanner->GetDevCount(), PerBurst, 5000);
    }
    const qint64 floodMs = clock.elapsed();
    const int total = Bursts * PerBurst;

    auto count = [](const QString &prefix) {
        int n = 0;
        for (const LogLine &l : linesIn("qx7316.scan"))
            n += l.text.startsWith(prefix) ? 1 : 0;
        return n;
    };
    const QRegularExpression heldBack(QStringLiteral("^ReceiveDatagram: (\\d+) more datagrams not logged$"));
    auto suppressed = [&] {
        int n = 0;
        for (const LogLine &l : linesIn("qx7316.scan")) {
            const QRegularExpressionMatch m = heldBack.match(l.text);
            n += m.hasMatch() ? m.captured(1).toInt() : 0;
        }
        return n;
    };
    const int logged = count(QStringLiteral("ReceiveDatagram: \""));
    QCOMPARE(count(QStringLiteral("IP: ")), logged);
    QVERIFY2(logged <= LogRateLimit::DefaultLimit * (floodMs / LogRateLimit::DefaultWindowMs + 2),
             qPrintable(QStringLiteral("%1 lines in %2 ms").arg(logged).arg(floodMs)));
    // Every datagram is either logged or counted in a held-back line.
    QTRY_COMPARE_WITH_TIMEOUT(logged + suppressed(), total, 3000);
    // Each accepted answer still has its line.
    QCOMPARE(count(QStringLiteral("addrIP: ")), total);
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
