// The simulated device against real UDP sockets on loopback: the device sits
// on 127.0.0.2:7000, the "tool" on 127.0.0.1:7000, as they would on one machine.

#include "fourscren.h"
#include "port_sharing.h"
#include "settings_record.h"
#include "simdevice.h"
#include "test_support.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <functional>
#include <memory>

using namespace ValueCodes;

namespace {

// Three loopback addresses stand for three machines. Since the addresses differ, the device and a
// tool can both use the same port number, and the device can tell two tools apart by address.
const QHostAddress DeviceAddress(QStringLiteral("127.0.0.2"));
const QHostAddress ToolAddress(QStringLiteral("127.0.0.1"));
const QHostAddress OtherToolAddress(QStringLiteral("127.0.0.3"));
// An upper limit for a wait, not a pause: the waits end as soon as their condition holds, so a
// passing test rarely spends this time.
constexpr int WaitMs = 3000;

using TestSupport::blockFrame;
using TestSupport::bytes;
using TestSupport::frame0;
using TestSupport::frame1;
using TestSupport::frame2;

// Builds a UMD text command for an input counted from 0. Each character goes out as two bytes, low
// byte first, so "AB" becomes 41 00 42 00, and the length passed on counts bytes, not characters.
// An empty text gives an empty block, which is a valid command that clears the text.
QByteArray umdTextFrame(int input, const QString &text)
{
    QByteArray block;
    for (QChar c : text) {
        block += char(c.unicode() & 0xFF);
        block += char(c.unicode() >> 8);
    }
    quint8 buf[FourScren::ScratchSize] = {};
    return bytes(buf, FourScren::BuildFrame1Block(buf, DeviceId4, DeviceId5, UmdText, input,
                                                  reinterpret_cast<const quint8 *>(block.constData()),
                                                  block.size()));
}

QByteArray scanFrame()
{
    quint8 buf[FourScren::ScratchSize] = {};
    return bytes(buf, FourScren::BuildScanFrame(buf));
}

// Datagrams that reach `socket`, until `count` have come or the wait is over.
// The device lives on this thread, so the wait must keep the event loop going.
QList<QNetworkDatagram> collect(QUdpSocket &socket, int count)
{
    // May return fewer datagrams than asked for when time runs out, or more when several were
    // queued together, because a pass takes all that is pending. Callers therefore check the size
    // themselves.
    QList<QNetworkDatagram> got;
    TestSupport::waitUntil(
        [&] {
            // The cap of 100 ends the loop even if datagrams keep coming as fast as they are read.
            while (socket.hasPendingDatagrams() && got.size() < 100)
                got << socket.receiveDatagram();
            return got.size() >= count;
        },
        WaitMs);
    return got;
}

// What one request brought back, in order of arrival.
struct Answer {
    QByteArray bytes;
    QHostAddress from;
    int port = 0;
};

QList<Answer> answersIn(const QList<QNetworkDatagram> &datagrams)
{
    QList<Answer> out;
    for (const QNetworkDatagram &d : datagrams)
        out << Answer{d.data(), QHostAddress(d.senderAddress().toIPv4Address()), d.senderPort()};
    return out;
}

QByteArray joined(const QList<Answer> &answers)
{
    QByteArray all;
    for (const Answer &a : answers)
        all += a.bytes;
    return all;
}

// Positions where two byte arrays of equal size differ.
QList<int> differences(const QByteArray &a, const QByteArray &b)
{
    // Looks only as far as the shorter array reaches, so a difference in length goes unreported
    // here; the caller compares the sizes first.
    QList<int> at;
    for (int i = 0; i < qMin(a.size(), b.size()); ++i)
        if (a.at(i) != b.at(i))
            at << i;
    return at;
}

// The report without its header and without the three bytes that close the frame, which leaves the
// part that StatusReport::body() produces. Comparing bodies lets an expected report be written as
// a changed StatusReport instead of as a frame.
QByteArray bodyOf(const QByteArray &reportFrame)
{
    return reportFrame.mid(StatusReport::BodyOffset, reportFrame.size() - 3 - StatusReport::BodyOffset);
}

} // namespace

class TestSimDevice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void discoveryAnswer_data();
    void discoveryAnswer();
    void scannerFindsDevice();
    void readAllReport_data();
    void readAllReport();
    void commands_data();
    void commands();
    void presetSlotsAndNetwork();
    void networkAddressMoves_data();
    void networkAddressMoves();
    void ignoredCommandsChangeNothing();
    void muteAppliesButAnswersNothing();
    void sendersDoNotMixBytes();
    void dualStackSenderShownAsIPv4();
    void toolLinkRoundTrip();
    void discoveryAnswerCarriesCurrentName();
    void faults_data();
    void faults();
    void dropFollowsItsSeed();
    void stopAfterReports();

private:
    void startDevice(const SimDeviceOptions &options = SimDeviceOptions());
    void send(const QByteArray &frame, QUdpSocket *from = nullptr);
    QByteArray readAll();

    // Null until startDevice() runs, so a test has to call that, or build its own device, before
    // it uses send() or readAll().
    std::unique_ptr<SimDevice> device;
    // Collects the device's log lines, one signal for each, in the order the device wrote them. It
    // watches the current device and is renewed together with it.
    std::unique_ptr<QSignalSpy> log;
    // Stands for the tool at the port where reports arrive, whichever port asked for them.
    std::unique_ptr<QUdpSocket> tool;
};

// Runs before each test and each data row, so every row has a new socket with no datagrams left
// over from the row before.
void TestSimDevice::init()
{
    tool = std::make_unique<QUdpSocket>();
    QString why;
    QVERIFY2(bindSharedWithOwnUser(*tool, ToolAddress, DevicePort, &why), qPrintable(why));
}

// Runs after each row, also after a failed one. The spy goes before the device it watches, and
// releasing the sockets leaves the addresses and ports free for the next row.
void TestSimDevice::cleanup()
{
    log.reset();
    device.reset();
    tool.reset();
}

// Starts a device with the given options in place of any earlier one, which the assignment
// destroys before start() binds. That lets dropFollowsItsSeed() call it several times within one
// test.
void TestSimDevice::startDevice(const SimDeviceOptions &options)
{
    SimDeviceOptions o = options;
    // Options that name no address would bind to all of them, so they are moved to 127.0.0.2. A
    // test that really wants all addresses has to build the device itself, as
    // dualStackSenderShownAsIPv4() does.
    if (o.bindAddress == QHostAddress(QHostAddress::Any))
        o.bindAddress = DeviceAddress;
    device = std::make_unique<SimDevice>(o);
    // The spy is connected before start(), so that no line logged while starting is missed.
    log = std::make_unique<QSignalSpy>(device.get(), &SimDevice::logLine);
    QString error;
    QVERIFY2(device->start(&error), qPrintable(error));
}

void TestSimDevice::send(const QByteArray &frame, QUdpSocket *from)
{
    // Sends from the tool's socket unless another is given. The target is read from the device at
    // each call, so the helper still reaches a device that has moved to a new address.
    QUdpSocket *socket = from ? from : tool.get();
    QCOMPARE(socket->writeDatagram(frame, device->localAddress(), device->localPort()), qint64(frame.size()));
}

// Asks for a report and returns its frame, joined from however many datagrams
// it came in. The first thing to arrive must be the report: the device answers
// no command, so anything else before it would be an unwanted answer.
QByteArray TestSimDevice::readAll()
{
    send(frame0(ReadAll));
    // Keeps the bytes of an unfinished frame between datagrams. With a report split into 100 and
    // 159 bytes, the first part yields no frame and the second completes it.
    QByteArray buffer;
    QList<QByteArray> frames;
    QElapsedTimer timer;
    timer.start();
    // The time is checked only between calls of collect(), which can itself wait for WaitMs, so a
    // device that stays silent may hold this loop longer than one WaitMs.
    while (frames.isEmpty() && timer.elapsed() < WaitMs) {
        for (const QNetworkDatagram &d : collect(*tool, 1)) {
            const QByteArray data = d.data();
            frames += FourScren::ExtractFrame(buffer, data.constData(), data.size());
        }
    }
    // No frame, or more than one, gives an empty array. Callers notice it because they check the
    // size or need StatusReport::fromFrame() to succeed.
    if (frames.size() != 1)
        return QByteArray();
    return frames.first();
}

void TestSimDevice::discoveryAnswer_data()
{
    QTest::addColumn<QString>("name");
    // The tool cuts the name at the first 0x2D anywhere in the frame, the
    // length byte included; the shortest and longest names bracket the
    // possible frame lengths.
    const QString letters = QStringLiteral("QX7316ABCDEFGHIJKLMNOP");
    // The letters contain no 0x2D themselves, so a dash found in the answer comes from the frame
    // and not from the name.
    for (int n : {1, 2, 3, 6, 16, 22})
        QTest::newRow(qPrintable(QStringLiteral("length %1").arg(n))) << letters.left(n);
}

void TestSimDevice::discoveryAnswer()
{
    QFETCH(QString, name);
    SimDeviceOptions options;
    options.name = name;
    startDevice(options);

    QUdpSocket asker; // an unbound port, like the tool's scanner
    QVERIFY(asker.bind(ToolAddress, 0));
    send(scanFrame(), &asker);
    const QList<QNetworkDatagram> got = collect(asker, 1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().senderAddress(), DeviceAddress);

    const QByteArray answer = got.first().data();
    QByteArray buffer;
    // The datagram must be exactly one complete frame: the extractor has to give back the same
    // bytes, with nothing before or after them.
    QCOMPARE(FourScren::ExtractFrame(buffer, answer.constData(), answer.size()), QList<QByteArray>{answer});
    QCOMPARE(quint8(answer.at(4)), quint8(0xA3));
    QCOMPARE(quint8(answer.at(5)), quint8(0xFF));
    QVERIFY(answer.count('-') >= 2);
    QVERIFY(!answer.left(18).contains('-'));
    // The name starts at byte 18 and the first dash follows it directly. For a name of 6 letters
    // the name fills bytes 18 to 23 and the dash is byte 24. The check above rules out a dash in
    // the header, which would cut the name too early.
    QCOMPARE(answer.indexOf('-'), 18 + name.size());
    QCOMPARE(answer.mid(18, name.size()), name.toLatin1());

    QCOMPARE(log->count(), 1);
    // The log names the asking port, which the system chose when the socket was bound to port 0,
    // so it is read back from the socket.
    QCOMPARE(log->first().first().toString(),
             QStringLiteral("discovery request from 127.0.0.1:%1").arg(asker.localPort()));
    QCOMPARE(device->discoveryRequests(), 1);
}

void TestSimDevice::scannerFindsDevice()
{
    startDevice();
    FourScren scanner;
    // Only the device's own address is scanned, so a single entry is expected in the list.
    scanner.setScanTargets({DeviceAddress});
    QSignalSpy found(&scanner, &FourScren::sigend_datapack);
    scanner.SendBroadcast();
    QVERIFY(found.wait(WaitMs));

    QCOMPARE(scanner.GetDevCount(), 1);
    const DevEntry &entry = scanner.device(0);
    QCOMPARE(QHostAddress(entry.address), DeviceAddress);
    QCOMPARE(entry.id[0], quint8(0xA3));
    QCOMPARE(entry.id[1], quint8(0xFF));
    // The name in an entry is read with its length, not up to a closing zero.
    QCOMPARE(QByteArray(entry.name, entry.nameLength), QByteArray("QX7316"));
}

void TestSimDevice::readAllReport_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("one datagram") << false << QList<int>{259};
    // The same 259 bytes in two datagrams: 100 + 159.
    QTest::newRow("split") << true << QList<int>{100, 159};
}

void TestSimDevice::readAllReport()
{
    QFETCH(bool, split);
    QFETCH(QList<int>, sizes);
    SimDeviceOptions options;
    options.splitReports = split;
    startDevice(options);

    // Asked from some other port, the report still goes to port 7000.
    QUdpSocket asker;
    QVERIFY(asker.bind(ToolAddress, 0));
    send(frame0(ReadAll), &asker);
    // Reports are awaited on the tool's socket, although the request left from the asker. The
    // asker must stay empty, or the device would be answering the asking port as it does for
    // discovery.
    const QList<QNetworkDatagram> got = collect(*tool, sizes.size());
    QCOMPARE(got.size(), sizes.size());
    QVERIFY(!asker.hasPendingDatagrams());

    QByteArray buffer;
    QList<QByteArray> frames;
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got.at(i).senderAddress(), DeviceAddress);
        QCOMPARE(got.at(i).data().size(), sizes.at(i));
        const QByteArray data = got.at(i).data();
        QCOMPARE(frames.size(), 0); // nothing complete before the last part
        frames += FourScren::ExtractFrame(buffer, data.constData(), data.size());
    }
    QCOMPARE(frames.size(), 1);
    const QByteArray frame = frames.first();
    QCOMPARE(frame.size(), 259);
    QCOMPARE(quint8(frame.at(4)), quint8(0xA3));
    QCOMPARE(quint8(frame.at(5)), quint8(0xFF));
    QCOMPARE(quint8(frame.at(16)), quint8(0x90));
    QCOMPARE(quint8(frame.at(17)), quint8(0));

    const std::optional<StatusReport> report = StatusReport::fromFrame(frame);
    QVERIFY(report);
    QCOMPARE(report->firmwareText(), QStringLiteral("Ver 1.2.3.4"));
    QCOMPARE(report->record.deviceName, QStringLiteral("QX7316"));
    // Reports count audio sources from 0, so this is input 1, while the command and the device's
    // accessor count from 1.
    QCOMPARE(report->audioSource, 0);
    QCOMPARE(report->body(), TestSupport::factoryReport().body());
    QCOMPARE(report->record.umd[2].text, QStringLiteral("SDI 3"));
    QCOMPARE(report->record.status[3].backgroundColor, 15);

    QCOMPARE(log->count(), 1);
    QCOMPARE(log->first().first().toString(), QStringLiteral("read-all from 127.0.0.1"));
    QCOMPARE(device->readAllRequests(), 1);
}

void TestSimDevice::commands_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("body"); // of the next report

    // Turns one command into a data row. The expected body is the factory report with only the
    // given change made to it, so the comparison also catches a command that alters some other
    // setting.
    auto row = [](const char *tag, const QByteArray &frame, const QString &line, auto change) {
        StatusReport expected = TestSupport::factoryReport();
        change(expected);
        QTest::newRow(tag) << frame << line << expected.body();
    };
    // For commands that a report does not show and for frames the device must ignore: the next
    // report has to equal the factory one.
    auto unchanged = [](StatusReport &) {};

    QByteArray name("Studio A");
    name += '\0';
    row("custom name", blockFrame(CustomName, name), QStringLiteral("custom name \"Studio A\""),
        [](StatusReport &r) { r.record.deviceName = QStringLiteral("Studio A"); });
    // The 21 bytes are twenty letters and the closing zero of the literal. The device keeps the
    // first 16, A to P, both in its log and in its report.
    row("long custom name cut to the field", blockFrame(CustomName, QByteArray("ABCDEFGHIJKLMNOPQRST", 21)),
        QStringLiteral("custom name \"ABCDEFGHIJKLMNOP\""),
        [](StatusReport &r) { r.record.deviceName = QStringLiteral("ABCDEFGHIJKLMNOP"); });
    row("output format", frame1(OutputFormat, 1), QStringLiteral("output format 1 (1080p50)"),
        [](StatusReport &r) { r.record.outputFormat = 1; });
    row("border colour", frame1(BorderColor, 2), QStringLiteral("border colour 2 (Green)"),
        [](StatusReport &r) { r.record.borderColor = 2; });
    row("layout mode", frame1(LayoutMode, 2), QStringLiteral("layout mode 2"),
        [](StatusReport &r) { r.record.layoutMode = 2; });
    row("border enable", frame1(BorderEnable, 1), QStringLiteral("border on"),
        [](StatusReport &r) { r.record.borderEnable = 1; });
    row("character size", frame1(CharacterSize, 2), QStringLiteral("character size 2 (Large)"),
        [](StatusReport &r) { r.record.characterSize = 2; });
    // Input 3 is sent as 3 but reported as 2, because the command counts from 1 and the report
    // from 0.
    row("audio source", frame1(AudioSource, 3), QStringLiteral("audio source input 3"),
        [](StatusReport &r) { r.audioSource = 2; });
    // Per-input commands carry the input counted from 0, while the log counts from 1: index 1 is
    // logged as input 2.
    row("UMD enable", frame2(UmdEnable, 1, 0), QStringLiteral("UMD enable input 2 off"),
        [](StatusReport &r) { r.record.umd[1].enable = 0; });
    row("UMD position", frame2(UmdPosition, 1, 2), QStringLiteral("UMD position input 2 Right"),
        [](StatusReport &r) { r.record.umd[1].position = 2; });
    row("UMD text colour", frame2(UmdTextColor, 0, 6), QStringLiteral("UMD text colour input 1 6 (Yellow)"),
        [](StatusReport &r) { r.record.umd[0].textColor = 6; });
    row("UMD background colour", frame2(UmdBackgroundColor, 3, 0),
        QStringLiteral("UMD background colour input 4 0 (Black)"),
        [](StatusReport &r) { r.record.umd[3].backgroundColor = 0; });
    row("UMD text", umdTextFrame(0, QStringLiteral("AB")), QStringLiteral("UMD text input 1 \"AB\""),
        [](StatusReport &r) { r.record.umd[0].text = QStringLiteral("AB"); });
    row("UMD text empty", umdTextFrame(2, QString()), QStringLiteral("UMD text input 3 \"\""),
        [](StatusReport &r) { r.record.umd[2].text.clear(); });
    // Sixteen characters make 32 bytes on the wire, and all of them have to come back.
    row("UMD text 16 characters", umdTextFrame(3, QStringLiteral("0123456789abcdef")),
        QStringLiteral("UMD text input 4 \"0123456789abcdef\""),
        [](StatusReport &r) { r.record.umd[3].text = QStringLiteral("0123456789abcdef"); });
    row("audio meter enable", frame2(MeterEnable, 2, 0), QStringLiteral("audio meter enable input 3 off"),
        [](StatusReport &r) { r.record.meter[2].enable = 0; });
    // The wire value is kept: reports carry 2 for Right, as a real device's do.
    row("audio meter position", frame2(MeterPosition, 0, 2), QStringLiteral("audio meter position input 1 Right"),
        [](StatusReport &r) { r.record.meter[0].position = 2; });
    row("audio meter channel", frame2(MeterChannel, 1, 7), QStringLiteral("audio meter channel input 2 7 (CH15-16)"),
        [](StatusReport &r) { r.record.meter[1].channel = 7; });
    row("source status enable", frame2(StatusEnable, 0, 0), QStringLiteral("source status enable input 1 off"),
        [](StatusReport &r) { r.record.status[0].enable = 0; });
    row("source status text colour", frame2(StatusTextColor, 1, 1),
        QStringLiteral("source status text colour input 2 1 (Blue)"),
        [](StatusReport &r) { r.record.status[1].textColor = 1; });
    row("source status background colour", frame2(StatusBackgroundColor, 2, 14),
        QStringLiteral("source status background colour input 3 14 (Trans)"),
        [](StatusReport &r) { r.record.status[2].backgroundColor = 14; });
    row("source status position", frame2(StatusPosition, 3, 1),
        QStringLiteral("source status position input 4 Middle"),
        [](StatusReport &r) { r.record.status[3].position = 1; });
    // Saving to a preset copies the settings and leaves the current ones alone, so the report is
    // unchanged. What the slot holds is checked in presetSlotsAndNetwork().
    row("save to preset", frame1(SaveToCustom, 2), QStringLiteral("save to preset 2"), unchanged);
    // Twelve bytes: address, mask and gateway, four bytes each, so 0a000005 is 10.0.0.5. The host
    // does not have that address, so the device logs this and stays where readAll() can reach it.
    row("network address", blockFrame(NetworkAddress, QByteArray::fromHex("0a000005ffffff000a000001")),
        QStringLiteral("network 10.0.0.5 255.255.255.0 10.0.0.1; network address 10.0.0.5 not on this host: "
                       "keeping 127.0.0.2"),
        unchanged);

    // Every setting from the record, but the device keeps its own name.
    SettingsRecord record;
    record.outputFormat = 13;
    record.borderColor = 3;
    record.layoutMode = 19;
    record.borderEnable = 1;
    record.characterSize = 1;
    // The values vary with the input, so settings stored under the wrong input are noticed. For i
    // = 3 the meter gets 1, 1, 7 and the status 0, 2, 12, 3. The accented letter makes sure that a
    // character outside ASCII survives as well.
    for (int i = 0; i < 4; ++i) {
        record.umd[size_t(i)] = UmdSettings{i % 2, 2, i + 1, 15 - i, QStringLiteral("Caf\u00e9 %1").arg(i)};
        record.meter[size_t(i)] = MeterSettings{i % 2, 1, i + 4};
        record.status[size_t(i)] = StatusSettings{1 - i % 2, 2 - i % 3, 15 - i, i};
    }
    QByteArray encoded = record.encode();
    // Writes a foreign name over the name field, seven letters and a zero, without changing the
    // record's length. If the device took the name from the record, the report would say SOMEONE
    // instead of QX7316.
    encoded.replace(SettingsRecord::NameOffset, 8, QByteArray("SOMEONE\0", 8));
    // The change replaces the whole expected record and then puts the device's own name back. It
    // copies the record into the lambda, so it does not depend on the local variable.
    row("whole settings record", blockFrame(WholeRecord, encoded), QStringLiteral("whole settings record"),
        [record](StatusReport &r) {
            r.record = record;
            r.record.deviceName = QStringLiteral("QX7316");
        });

    // The frame is a valid layout command apart from its id bytes, so a changed layout would mean
    // that the device acts on frames meant for something else.
    row("wrong id bytes", frame1(LayoutMode, 5, 0x00, 0x00),
        QStringLiteral("ignored frame code 0x94 from 127.0.0.1: id bytes 00 00"), unchanged);
    row("discovery id bytes", frame1(LayoutMode, 5, ScanId4, ScanId5),
        QStringLiteral("ignored frame code 0x94 from 127.0.0.1: id bytes 81 ff"), unchanged);
    row("unknown code", frame1(0x9C, 1), QStringLiteral("ignored frame code 0x9c from 127.0.0.1: unknown command"),
        unchanged);
    // Index 4 is the first one past the four inputs, and the log names it as input 5.
    row("input out of range", frame2(UmdEnable, 4, 0),
        QStringLiteral("ignored frame code 0x95 from 127.0.0.1: input 5 out of range"), unchanged);
    // The table checks a row's shape before it applies it: a per-input
    // command without its value, a text for an input that does not exist.
    row("per-input command without its value", frame1(UmdEnable, 1),
        QStringLiteral("ignored frame code 0x95 from 127.0.0.1: frame too short"), unchanged);
    row("UMD text input out of range", umdTextFrame(4, QStringLiteral("AB")),
        QStringLiteral("ignored frame code 0x99 from 127.0.0.1: input 5 out of range"), unchanged);
    // A value past its list is kept and named by its number alone.
    row("colour past the list", frame2(StatusTextColor, 0, 20), QStringLiteral("source status text colour input 1 20"),
        [](StatusReport &r) { r.record.status[0].textColor = 20; });
    row("meter position past the list", frame2(MeterPosition, 2, 3), QStringLiteral("audio meter position input 3 3"),
        [](StatusReport &r) { r.record.meter[2].position = 3; });
    // Presets are numbered 1 and 2, so 3 is the first number refused.
    row("no such preset slot", frame1(SaveToCustom, 3),
        QStringLiteral("ignored frame code 0xa3 from 127.0.0.1: no preset slot 3"), unchanged);
    row("short record", blockFrame(WholeRecord, QByteArray(100, '\1')),
        QStringLiteral("ignored frame code 0xa6 from 127.0.0.1: frame too short"), unchanged);
    // A report carries the same code as the request for one and differs by having a body. The
    // device must not answer it, or two devices could keep answering each other.
    row("own report back", blockFrame(ReadAll, QByteArray(1, '\0') + TestSupport::factoryReport().body()),
        QStringLiteral("ignored frame code 0x90 from 127.0.0.1: status report, not a request"), unchanged);
}

void TestSimDevice::commands()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, line);
    QFETCH(QByteArray, body);
    startDevice();

    send(frame);
    // The log line shows that the frame has been handled. Only then is the report asked for, so
    // that it shows the state after the command.
    QTRY_COMPARE_WITH_TIMEOUT(log->count(), 1, WaitMs);
    QCOMPARE(log->first().first().toString(), line);

    const QByteArray report = readAll();
    QCOMPARE(report.size(), 259);
    QCOMPARE(bodyOf(report), body);
    // The request for the report added one line, and the command logged nothing further.
    QCOMPARE(log->count(), 2);

    // The accessors tell the same story as the report.
    StatusReport state;
    // The accessors do not supply the firmware version, so its two bytes are filled in by hand; 12
    // and 34 are the ones a report shows as Ver 1.2.3.4.
    state.firmware[0] = 12;
    state.firmware[1] = 34;
    state.record = device->record();
    // The accessor counts inputs from 1 and the report from 0, so input 3 has to become 2 before
    // the bodies can be compared.
    state.audioSource = device->audioSource() - 1;
    QCOMPARE(state.body(), body);
    // The frame was either applied or ignored, not both. The read-all is in neither count.
    QCOMPARE(device->commandsApplied() + device->framesIgnored(), 1);
}

void TestSimDevice::presetSlotsAndNetwork()
{
    startDevice();
    // The order matters: layout 5 and audio input 2 are set before the save and layout 7 after it.
    // The slot must still hold 5 while the device shows 7, which proves that a save takes a copy.
    send(frame1(LayoutMode, 5));
    send(frame1(AudioSource, 2));
    send(frame1(SaveToCustom, 1));
    send(frame1(LayoutMode, 7));
    send(blockFrame(NetworkAddress, QByteArray::fromHex("c0a80164ffff0000c0a80101")));
    QTRY_COMPARE_WITH_TIMEOUT(device->commandsApplied(), 5, WaitMs);

    const SimDevice::PresetSlot first = device->preset(1);
    QVERIFY(first.saved);
    QCOMPARE(first.record.layoutMode, 5);
    // A slot keeps the audio source counted from 1, as the command sent it. The report at the end
    // gives the same input as 1, because it counts from 0.
    QCOMPARE(first.audioSource, 2);
    QVERIFY(!device->preset(2).saved);
    QCOMPARE(device->record().layoutMode, 7);

    QCOMPARE(device->networkAddress(), QHostAddress(QStringLiteral("192.168.1.100")));
    QCOMPARE(device->networkMask(), QHostAddress(QStringLiteral("255.255.0.0")));
    QCOMPARE(device->networkGateway(), QHostAddress(QStringLiteral("192.168.1.1")));
    // The new address is only stored: the device still answers where it was.
    const std::optional<StatusReport> report = StatusReport::fromFrame(readAll());
    QVERIFY(report);
    QCOMPARE(report->record.layoutMode, 7);
    QCOMPARE(report->audioSource, 1);
}

void TestSimDevice::networkAddressMoves_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("answersAt");
    QTest::addColumn<QString>("line");

    // All of 127/8 belongs to this host; 10.0.0.5 does not in the test's own network.
    QTest::newRow("another loopback address")
        << "127.0.0.7" << "127.0.0.7" << "network 127.0.0.7 255.0.0.0 0.0.0.0; now answering on 127.0.0.7";
    QTest::newRow("not on this host") << "10.0.0.5" << "127.0.0.2"
                                      << "network 10.0.0.5 255.0.0.0 0.0.0.0; network address 10.0.0.5 not on "
                                         "this host: keeping 127.0.0.2";
    // Asking for the address it already has stores the values but moves nothing, so the log line
    // ends without a word about answering.
    QTest::newRow("the same address") << "127.0.0.2" << "127.0.0.2" << "network 127.0.0.2 255.0.0.0 0.0.0.0";
}

void TestSimDevice::networkAddressMoves()
{
    QFETCH(QString, address);
    QFETCH(QString, answersAt);
    QFETCH(QString, line);
    startDevice();
    const QHostAddress moved(answersAt);
    const quint32 a = QHostAddress(address).toIPv4Address();
    QByteArray block;
    for (const quint32 n : {a, 0xFF000000u, 0u}) // address, mask 255.0.0.0, no gateway
        for (int shift = 24; shift >= 0; shift -= 8)
            block += char(n >> shift);
    send(blockFrame(NetworkAddress, block));
    QTRY_COMPARE_WITH_TIMEOUT(log->count(), 1, WaitMs);
    QCOMPARE(log->first().first().toString(), line);
    QCOMPARE(device->networkAddress(), QHostAddress(address));
    QCOMPARE(device->localAddress(), moved);

    // Asked at both addresses, it answers at one, from that one.
    for (const QHostAddress &at : {DeviceAddress, QHostAddress(QStringLiteral("127.0.0.7"))})
        tool->writeDatagram(frame0(ReadAll), at, DevicePort);
    const QList<Answer> got = answersIn(collect(*tool, 1));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().from, moved);
    QVERIFY(StatusReport::fromFrame(got.first().bytes));
    // The barrier is a marker frame. When it is the first thing to arrive, no second report was
    // waiting ahead of it, so just one of the two requests was answered.
    QCOMPARE(TestSupport::firstBeforeBarrier(*tool), TestSupport::barrierFrame());
    QCOMPARE(device->readAllRequests(), 1);
}

void TestSimDevice::ignoredCommandsChangeNothing()
{
    startDevice();
    // This stops setting commands alone. The read-all below is still answered, and the refused
    // command is logged and counted as ignored.
    device->setIgnoreCommands(true);
    send(frame1(LayoutMode, 5));
    QTRY_COMPARE_WITH_TIMEOUT(log->count(), 1, WaitMs);
    QCOMPARE(log->first().first().toString(),
             QStringLiteral("ignored frame code 0x94 from 127.0.0.1: commands are ignored (fault)"));
    // It still answers, with the settings it had.
    const std::optional<StatusReport> report = StatusReport::fromFrame(readAll());
    QVERIFY(report);
    QCOMPARE(report->record.layoutMode, 0);
    QCOMPARE(device->commandsApplied(), 0);
    QCOMPARE(device->framesIgnored(), 1);
}

void TestSimDevice::muteAppliesButAnswersNothing()
{
    SimDeviceOptions options;
    options.mute = true;
    startDevice(options);

    QUdpSocket asker;
    QVERIFY(asker.bind(ToolAddress, 0));
    send(scanFrame(), &asker);
    send(frame0(ReadAll));
    send(frame1(LayoutMode, 3));
    // Waiting for all three lines makes sure that the requests were handled while the device was
    // still mute. If it were unmuted earlier, a late request would get a normal answer.
    QTRY_COMPARE_WITH_TIMEOUT(log->count(), 3, WaitMs);
    QCOMPARE(log->at(0).first().toString(),
             QStringLiteral("discovery request from 127.0.0.1:%1 (muted)").arg(asker.localPort()));
    QCOMPARE(log->at(1).first().toString(), QStringLiteral("read-all from 127.0.0.1 (muted)"));

    // Once it speaks again, the first answers to arrive are the new ones: had
    // the muted requests been answered, those would have come first.
    device->setMute(false);
    send(scanFrame(), &asker);
    QCOMPARE(collect(asker, 1).size(), 1);
    // A muted request is still counted, so the two discovery requests make 2 although only one was
    // answered.
    QCOMPARE(device->discoveryRequests(), 2);
    QVERIFY(!asker.hasPendingDatagrams());

    const std::optional<StatusReport> report = StatusReport::fromFrame(readAll());
    QVERIFY(report);
    // The layout was sent while the device was mute: silence holds back answers, not changes.
    QCOMPARE(report->record.layoutMode, 3);
    QVERIFY(!tool->hasPendingDatagrams());
}

void TestSimDevice::sendersDoNotMixBytes()
{
    startDevice();
    QUdpSocket other;
    QVERIFY(other.bind(OtherToolAddress, 0));

    // One tool's frame arrives in two parts with another tool's frame between.
    const QByteArray split = frame1(LayoutMode, 4);
    // The first ten bytes are no complete frame and must wait in a buffer kept for this sender. In
    // a buffer shared by both tools, the other frame would land in the middle of this one and
    // spoil it.
    send(split.left(10));
    send(frame1(OutputFormat, 2), &other);
    // The second half is held back until the other tool's command has been applied, which fixes
    // the order of arrival instead of leaving it to chance.
    QTRY_COMPARE_WITH_TIMEOUT(device->commandsApplied(), 1, WaitMs);
    send(split.mid(10));
    QTRY_COMPARE_WITH_TIMEOUT(device->commandsApplied(), 2, WaitMs);

    QCOMPARE(device->record().outputFormat, 2);
    QCOMPARE(device->record().layoutMode, 4);
}

void TestSimDevice::dualStackSenderShownAsIPv4()
{
    // Bound to all addresses, the socket is dual-stack and sees IPv4 senders
    // as ::ffff:a.b.c.d. Muted, so that nothing is ever sent from a socket
    // that listens beyond loopback.
    SimDeviceOptions options;
    options.bindAddress = QHostAddress(QHostAddress::Any);
    // Port 0 lets the system choose a free port, so the device does not compete with the tool's
    // socket for the usual one. The datagrams below use localPort() for that reason.
    options.port = 0;
    options.mute = true;
    // Built here and not through startDevice(), which would turn the address back into 127.0.0.2.
    device = std::make_unique<SimDevice>(options);
    log = std::make_unique<QSignalSpy>(device.get(), &SimDevice::logLine);
    QString error;
    QVERIFY2(device->start(&error), qPrintable(error));

    QUdpSocket asker;
    QVERIFY(asker.bind(ToolAddress, 0));
    QVERIFY(asker.writeDatagram(scanFrame(), ToolAddress, device->localPort()) > 0);
    QVERIFY(asker.writeDatagram(frame0(ReadAll), ToolAddress, device->localPort()) > 0);
    QVERIFY(asker.writeDatagram(frame1(LayoutMode, 9), ToolAddress, device->localPort()) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(log->count(), 3, WaitMs);
    QCOMPARE(log->at(0).first().toString(),
             QStringLiteral("discovery request from 127.0.0.1:%1 (muted)").arg(asker.localPort()));
    QCOMPARE(log->at(1).first().toString(), QStringLiteral("read-all from 127.0.0.1 (muted)"));
    QCOMPARE(device->record().layoutMode, 9);
}

void TestSimDevice::toolLinkRoundTrip()
{
    // The tool's own link objects against the device: find it, change
    // settings with the real senders, read them back from the report.
    tool.reset(); // the data object takes port 7000 itself
    startDevice();

    FourScren scanner;
    scanner.setScanTargets({DeviceAddress});
    QSignalSpy found(&scanner, &FourScren::sigend_datapack);
    scanner.SendBroadcast();
    QVERIFY(found.wait(WaitMs));
    const DevEntry &entry = scanner.device(0);

    Vanto7356_workdata data;
    QVERIFY(data.isBound());
    QSignalSpy reports(&data, &Vanto7356_workdata::on_signals_7356Data);
    // The address and both id bytes come from the scanner's entry, not from constants, so the test
    // covers the step from discovery to the first command.
    data.select_device(QHostAddress(entry.address).toString(), entry.id[0], entry.id[1]);
    // The sender takes the position as the tool's list counts it. Position 1 travels and is
    // reported as 2, and meterPositionFromReport() turns the 2 back into 1, as checked below.
    data.send_meter_position(0, 1);
    data.send_layout_mode(6);
    const QString text = QStringLiteral("Cam 2");
    // The length is in bytes, two for each UTF-16 unit: the five characters of "Cam 2" make 10.
    data.send_umd_text(1, reinterpret_cast<const quint8 *>(text.utf16()), text.size() * 2);
    data.send_audio_source(4);
    // Sent last, so that the report already shows the four changes before it.
    data.send_read_all();
    QVERIFY(reports.wait(WaitMs));

    const std::optional<StatusReport> report =
        StatusReport::fromFrame(reports.first().first().toByteArray());
    QVERIFY(report);
    QCOMPARE(report->record.meter[0].position, 2);
    QCOMPARE(meterPositionFromReport(quint8(report->record.meter[0].position)), 1);
    QCOMPARE(report->record.layoutMode, 6);
    QCOMPARE(report->record.umd[1].text, text);
    QCOMPARE(report->audioSource, 3);
    // Position, layout, text and audio source make four. The read-all is a request and is not
    // counted as a command.
    QCOMPARE(device->commandsApplied(), 4);
}

void TestSimDevice::discoveryAnswerCarriesCurrentName()
{
    // A renamed device answers discovery under its new name, as a real one does.
    startDevice();
    QByteArray name("Studio A");
    name += '\0';
    send(blockFrame(CustomName, name));
    // The scanner uses a socket of its own, so the rename has to be applied before the scan
    // starts; otherwise the answer could still carry the old name.
    QTRY_COMPARE_WITH_TIMEOUT(device->commandsApplied(), 1, WaitMs);

    FourScren scanner;
    scanner.setScanTargets({DeviceAddress});
    QSignalSpy found(&scanner, &FourScren::sigend_datapack);
    scanner.SendBroadcast();
    QVERIFY(found.wait(WaitMs));
    const DevEntry &entry = scanner.device(0);
    QCOMPARE(QByteArray(entry.name, entry.nameLength), QByteArray("Studio A"));
}

// A fault on, one request sent, and a check of what came back.
using FaultSetter = std::function<void(SimDevice &)>;
using AnswerCheck = std::function<QString(const QList<Answer> &got, const QByteArray &clean, const SimDevice &)>;
// Qt Test stores column values by type, so these two function types have to be known to the
// meta-type system before addColumn() and QFETCH can use them.
Q_DECLARE_METATYPE(FaultSetter)
Q_DECLARE_METATYPE(AnswerCheck)

void TestSimDevice::faults_data()
{
    QTest::addColumn<FaultSetter>("fault");
    QTest::addColumn<bool>("discovery"); // else a read-all request
    QTest::addColumn<int>("datagrams");  // how many come back
    QTest::addColumn<AnswerCheck>("check");

    // Expects these datagrams in this order. An empty entry stands for the fault-free answer,
    // which is filled in only when the check runs, because no device exists yet while the rows are
    // made. The list is copied into the check for the same reason: it outlives this function.
    auto exactly = [](QByteArrayList expected) {
        return AnswerCheck([expected](const QList<Answer> &got, const QByteArray &clean, const SimDevice &) {
            QByteArrayList bytes;
            for (const Answer &a : got)
                bytes << a.bytes;
            QByteArrayList want;
            for (const QByteArray &e : expected)
                want << (e.isEmpty() ? clean : e);
            return bytes == want ? QString() : QStringLiteral("got %1 datagrams, not the expected").arg(bytes.size());
        });
    };
    const QByteArray clean; // stands for the fault-free answer
    // The damaged answer must keep its length and differ in exactly one byte, and the frame reader
    // must refuse it. A change that still passed the checksum would test nothing. Taking the first
    // entry is allowed because faults() checks the number of datagrams before it calls a check.
    auto corrupted = AnswerCheck([](const QList<Answer> &got, const QByteArray &clean, const SimDevice &) {
        const QByteArray bad = got.first().bytes;
        if (bad.size() != clean.size() || differences(bad, clean).size() != 1)
            return QStringLiteral("not one changed byte: %1").arg(QString::fromLatin1(bad.toHex(' ')));
        QByteArray buffer;
        if (FourScren::checksumOk(bad) || !FourScren::ExtractFrame(buffer, bad.constData(), bad.size()).isEmpty())
            return QStringLiteral("the checksum still fits");
        return QString();
    });
    // The pieces may differ from an even share by one byte. For 259 bytes in 3 pieces the share is
    // 86, as in 86 + 86 + 87; in 10 pieces it is 25, so nine of 26 and one of 25 would fit. Joined
    // in order of arrival, they must make the report again.
    auto inPieces = [](int n) {
        return AnswerCheck([n](const QList<Answer> &got, const QByteArray &clean, const SimDevice &) {
            for (const Answer &a : got) {
                if (qAbs(a.bytes.size() - clean.size() / n) > 1)
                    return QStringLiteral("uneven piece of %1 bytes").arg(a.bytes.size());
            }
            return joined(got) == clean ? QString() : QStringLiteral("the pieces do not make the report");
        });
    };
    // The address must still be the device's and only the port a different one: the port the
    // device says it uses for this, not just any port.
    auto fromOtherPort = AnswerCheck([](const QList<Answer> &got, const QByteArray &clean, const SimDevice &d) {
        const Answer &a = got.first();
        if (a.bytes != clean || a.from != DeviceAddress)
            return QStringLiteral("not the answer from the device's address");
        if (a.port == d.localPort() || a.port != d.otherSourcePort() || a.port == 0)
            return QStringLiteral("came from port %1").arg(a.port);
        return QString();
    });

    // Junk arrives as a datagram of its own before the answer, which is why these rows expect two.
    // A smaller setting sends the first bytes of the same pattern.
    const QByteArray junk20 = QByteArray::fromHex("a56cffff") + QByteArray(16, '\0');
    QTest::newRow("no fault, report") << FaultSetter([](SimDevice &) {}) << false << 1 << exactly({clean});
    QTest::newRow("no fault, discovery") << FaultSetter([](SimDevice &) {}) << true << 1 << exactly({clean});
    QTest::newRow("duplicate, report") << FaultSetter([](SimDevice &d) { d.setDuplicateAnswers(true); }) << false
                                       << 2 << exactly({clean, clean});
    QTest::newRow("duplicate, discovery") << FaultSetter([](SimDevice &d) { d.setDuplicateAnswers(true); })
                                          << true << 2 << exactly({clean, clean});
    QTest::newRow("corrupt, report") << FaultSetter([](SimDevice &d) { d.setCorruptAnswers(true); }) << false << 1
                                     << corrupted;
    QTest::newRow("corrupt, discovery") << FaultSetter([](SimDevice &d) { d.setCorruptAnswers(true); }) << true
                                        << 1 << corrupted;
    QTest::newRow("report in 3 pieces") << FaultSetter([](SimDevice &d) { d.setReportPieces(3); }) << false << 3
                                        << inPieces(3);
    QTest::newRow("report in 10 pieces") << FaultSetter([](SimDevice &d) { d.setReportPieces(10); }) << false << 10
                                         << inPieces(10);
    QTest::newRow("pieces leave discovery whole") << FaultSetter([](SimDevice &d) { d.setReportPieces(3); }) << true
                                                  << 1 << exactly({clean});
    QTest::newRow("20 junk bytes before a report") << FaultSetter([](SimDevice &d) { d.setJunkBytes(20); }) << false
                                                   << 2 << exactly({junk20, clean});
    QTest::newRow("3 junk bytes before a report") << FaultSetter([](SimDevice &d) { d.setJunkBytes(3); }) << false
                                                  << 2 << exactly({junk20.left(3), clean});
    // The junk is repeated with the copy: junk, report, junk, report, and not two reports after
    // one piece of junk.
    QTest::newRow("junk and duplicate") << FaultSetter([](SimDevice &d) {
        d.setJunkBytes(20);
        d.setDuplicateAnswers(true);
    }) << false << 4 << exactly({junk20, clean, junk20, clean});
    // The delay has to stay well below WaitMs, or collect() would give up before the answer is
    // sent.
    QTest::newRow("delayed report") << FaultSetter([](SimDevice &d) { d.setAnswerDelay(1000); }) << false << 1
                                    << exactly({clean});
    QTest::newRow("delayed discovery") << FaultSetter([](SimDevice &d) { d.setAnswerDelay(1000); }) << true << 1
                                       << exactly({clean});
    QTest::newRow("discovery answered twice") << FaultSetter([](SimDevice &d) { d.setDiscoveryTwice(true); })
                                              << true << 2 << exactly({clean, clean});
    // The two settings multiply: two answers, each sent twice, make four datagrams.
    QTest::newRow("discovery twice, each duplicated") << FaultSetter([](SimDevice &d) {
        d.setDiscoveryTwice(true);
        d.setDuplicateAnswers(true);
    }) << true << 4 << exactly({clean, clean, clean, clean});
    QTest::newRow("report from another port") << FaultSetter([](SimDevice &d) { d.setOtherSourcePort(true); })
                                              << false << 1 << fromOtherPort;
    QTest::newRow("discovery from another port") << FaultSetter([](SimDevice &d) { d.setOtherSourcePort(true); })
                                                 << true << 1 << fromOtherPort;
    // Several of these would show at once if they were left on; a drop rate of 100 percent alone
    // would lose the report. One unchanged report therefore proves that they were cleared.
    QTest::newRow("all faults cleared") << FaultSetter([](SimDevice &d) {
        d.setDuplicateAnswers(true);
        d.setCorruptAnswers(true);
        d.setReportPieces(4);
        d.setJunkBytes(9);
        d.setAnswerDelay(500);
        d.setOtherSourcePort(true);
        d.setDropPercent(100);
        d.setIgnoreCommands(true);
        d.clearFaults();
    }) << false << 1 << exactly({clean});
}

void TestSimDevice::faults()
{
    QFETCH(FaultSetter, fault);
    QFETCH(bool, discovery);
    QFETCH(int, datagrams);
    QFETCH(AnswerCheck, check);
    startDevice();
    // Taken from the same device before the fault is switched on, so it is the answer this device
    // would otherwise send.
    const QByteArray clean = discovery ? device->discoveryAnswerFrame() : device->statusReportFrame();
    fault(*device);

    QUdpSocket asker; // discovery answers go back to the asking port
    QVERIFY(asker.bind(ToolAddress, 0));
    // A discovery answer returns to the asking port, while a report goes to the tool's port even
    // though the asker sent the request.
    QUdpSocket &answers = discovery ? asker : *tool;
    send(discovery ? scanFrame() : frame0(ReadAll), &asker);
    // The device has taken the request by now, so with a delay set the answer must still be
    // missing at this point. Without this wait, an empty socket would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(log->count(), 1, WaitMs);
    if (device->faults().delayMs > 0) // sent only later
        QVERIFY(!answers.hasPendingDatagrams());

    const QList<Answer> got = answersIn(collect(answers, datagrams));
    QCOMPARE(got.size(), datagrams);
    // collect() stops as soon as it has enough, so the marker is needed to show that no further
    // datagram follows.
    QVERIFY2(TestSupport::firstBeforeBarrier(answers) == TestSupport::barrierFrame(), "more datagrams than expected");
    for (const Answer &a : got)
        QCOMPARE(a.from, DeviceAddress);
    const QString problem = check(got, clean, *device);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestSimDevice::dropFollowsItsSeed()
{
    // Which answers are lost is random, but the same seed loses the same ones.
    auto pattern = [this](int percent, quint32 seed) {
        // A new device for each run starts its counters at zero, which the comparison with i + 1
        // and the drop count below rely on, and it starts the random sequence again from the seed.
        startDevice();
        device->setDropPercent(percent, seed);
        QString arrived;
        for (int i = 0; i < 40; ++i) {
            send(frame0(ReadAll));
            // The next request waits until this one is counted, so each character of the pattern
            // belongs to one request.
            if (!TestSupport::waitUntil([&] { return device->readAllRequests() == i + 1; }, WaitMs))
                return QStringLiteral("request %1 not taken").arg(i);
            // Loopback delivers while the device sends: it is here or lost.
            const bool here = tool->hasPendingDatagrams();
            arrived += here ? QLatin1Char('1') : QLatin1Char('0');
            // Emptied before the next round, so that an answer to this request cannot be taken for
            // an answer to the next.
            while (tool->hasPendingDatagrams())
                tool->receiveDatagram();
        }
        // One report is one datagram here, so the zeros in the pattern must equal the device's own
        // count of dropped datagrams. On a mismatch the text takes the place of the pattern and
        // appears in the failed comparison.
        if (arrived.count(QLatin1Char('0')) != device->datagramsDropped())
            return QStringLiteral("drop count %1 for %2").arg(device->datagramsDropped()).arg(arrived);
        return arrived;
    };
    // The two ends of the range do not depend on chance: 0 percent loses none of the 40 answers
    // and 100 percent loses all of them.
    const QString none = pattern(0, 1), all = pattern(100, 1);
    QCOMPARE(none, QString(40, QLatin1Char('1')));
    QCOMPARE(all, QString(40, QLatin1Char('0')));
    const QString half = pattern(50, 7);
    // A pattern of only ones or only zeros would make the comparisons of seeds below meaningless.
    // Seeds 7 and 8 are fixed, so the outcome is the same on every run.
    QVERIFY2(half.contains(QLatin1Char('0')) && half.contains(QLatin1Char('1')), qPrintable(half));
    QCOMPARE(pattern(50, 7), half);
    QVERIFY(pattern(50, 8) != half);
}

void TestSimDevice::stopAfterReports()
{
    SimDeviceOptions options;
    // Two reports are answered, after which the device goes silent for discovery as well as for
    // reports.
    options.faults.stopAfterReports = 2;
    startDevice(options);
    QUdpSocket asker;
    QVERIFY(asker.bind(ToolAddress, 0));

    for (int i = 0; i < 3; ++i)
        send(frame0(ReadAll));
    send(scanFrame(), &asker);
    send(frame1(LayoutMode, 4));
    // Five lines for five frames: three read-alls, one discovery request and one command. The
    // third read-all is therefore at index 2 and the discovery request at index 3, and those two
    // are marked as stopped.
    QTRY_COMPARE_WITH_TIMEOUT(log->count(), 5, WaitMs);
    QCOMPARE(collect(*tool, 2).size(), 2);
    // It took all five frames (the log says so) and answered at once: a
    // third report would be queued ahead of this marker.
    QCOMPARE(TestSupport::firstBeforeBarrier(*tool), TestSupport::barrierFrame());
    QVERIFY(!asker.hasPendingDatagrams());
    QCOMPARE(log->at(2).first().toString(), QStringLiteral("read-all from 127.0.0.1 (stopped)"));
    QCOMPARE(log->at(3).first().toString(),
             QStringLiteral("discovery request from 127.0.0.1:%1 (stopped)").arg(asker.localPort()));
    QCOMPARE(device->record().layoutMode, 4); // commands still take effect

    // Let it speak again: the next report is the first to arrive.
    device->setStopAfterReports(-1);
    const std::optional<StatusReport> report = StatusReport::fromFrame(readAll());
    QVERIFY(report);
    QCOMPARE(report->record.layoutMode, 4);
}

// Sockets and signals need an event loop but no widgets, so a QCoreApplication is enough and the
// test runs without a display.
QTEST_GUILESS_MAIN(TestSimDevice)
#include "tst_simdevice.moc"
