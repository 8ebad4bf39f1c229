// Many simulated devices in one process, against real UDP sockets: a fleet
// on loopback addresses in this test's own network namespace, and the
// qx7316_sim program started with --devices. Each device must answer as a
// simulator of its own would: from its own address, with its own name and
// its own settings.

#include "fourscren.h"
#include "port_sharing.h"
#include "settings_record.h"
#include "simdevice.h"
#include "simfleet.h"
#include "test_support.h"
#include "value_codes.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <functional>
#include <memory>

using namespace ValueCodes;

namespace {

// The test's own side of each exchange. It is kept apart from the fleet's addresses, so a
// datagram's source address alone tells which device answered.
const QHostAddress ToolAddress(QStringLiteral("127.0.0.1"));
// The order matters: the device at index i gets address i of this list and the name fleetName(i),
// and the tests use one index for both.
const QList<QHostAddress> FleetAddresses = {QHostAddress(QStringLiteral("127.0.0.11")),
                                            QHostAddress(QStringLiteral("127.0.0.12")),
                                            QHostAddress(QStringLiteral("127.0.0.13"))};
// Longest wait for one answer or one counter, in milliseconds. The waits end as soon as the
// awaited thing happens, so the full time passes only when something fails.
constexpr int WaitMs = 5000;

using TestSupport::blockFrame;
using TestSupport::bytes;
using TestSupport::frame0;
using TestSupport::frame1;
using TestSupport::frame2;

QByteArray scanFrame()
{
    quint8 buf[FourScren::ScratchSize] = {};
    return bytes(buf, FourScren::BuildScanFrame(buf));
}

QByteArray networkBlock(const QHostAddress &address)
{
    QByteArray block;
    // All three values have to be of one unsigned type for the braced list to compile, hence the u
    // suffixes. The conversion to char keeps the low eight bits, so the shifted value needs no
    // masking.
    for (const quint32 n : {address.toIPv4Address(), 0xFF000000u, 0u}) // mask 255.0.0.0, no gateway
        for (int shift = 24; shift >= 0; shift -= 8)
            block += char(n >> shift);
    return block;
}

// The name a discovery answer carries: from byte 18 up to the first '-'.
QByteArray answerName(const QByteArray &answer)
{
    // indexOf() gives -1 when there is no dash, which the test against 18 catches together with a
    // dash in the bytes before the name. A name containing '-' would be cut short; the fleet's
    // names use '_' instead.
    const int dash = answer.indexOf('-');
    return dash < 18 ? QByteArray() : answer.mid(18, dash - 18);
}

// Turns an index counted from zero into a name counted from one, padded to two digits: 0 becomes
// QX7316_01. Two digits fit the three-device fleets here; deviceNames() covers the wider numbers.
QString fleetName(int index)
{
    return QStringLiteral("QX7316_%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// What a factory-fresh member of the fleet reports.
StatusReport factoryReportOf(int index)
{
    StatusReport r = TestSupport::factoryReport();
    // The name is the one thing in which fresh members differ, so a comparison of whole reports
    // also shows a change in any other setting.
    r.record.deviceName = fleetName(index);
    return r;
}

// Waits for the program to end. A program that cannot be started or that crashes gives a negative
// result and so counts as false, like a non-zero exit code.
bool run(const QString &program, const QStringList &args)
{
    return QProcess::execute(program, args) == 0;
}

// A new network namespace holds nothing but the loopback interface, so that is taken as the sign
// of one. This has to be asked before a link is created, since the link's ends would be counted
// too. The size is tested first because first() needs a non-empty list.
bool ownNamespace()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    return interfaces.size() == 1 && (interfaces.first().flags() & QNetworkInterface::IsLoopBack);
}

} // namespace

using ReportChange = std::function<void(StatusReport &)>;
// Lets a test data column carry a function, since the columns store their values by registered
// type.
Q_DECLARE_METATYPE(ReportChange)

class TestSimFleet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addressRange_data();
    void addressRange();
    void deviceNames_data();
    void deviceNames();

    void eachAnswersDiscoveryFromItsOwnAddress();
    void commandChangesOnlyItsDevice_data();
    void commandChangesOnlyItsDevice();
    void eachKeepsItsOwnSettingsAndPresets();
    void networkCommandMovesOnlyOne();
    void faultsApplyToEveryDevice();
    void oneBroadcastListenerForAll();

    void programRefuses_data();
    void programRefuses();
    void programPlaysAFleet();

private:
    void startFleet(const SimDeviceOptions &options = SimDeviceOptions());
    // Asks the device at `at` for its report; the report and where it came from.
    bool readAll(const QHostAddress &at, StatusReport *report, QHostAddress *from);

    // Null in the tests that play no fleet. The addresses are the same from test to test, so one
    // fleet has to be gone before the next one starts.
    std::unique_ptr<SimFleet> fleet;
    std::unique_ptr<QUdpSocket> tool;
};

// Runs before every data row, not just once per test function. A fresh socket means that an answer
// left unread by one row cannot be taken for an answer in the next.
void TestSimFleet::init()
{
    tool = std::make_unique<QUdpSocket>();
    QString why;
    // The tool's socket uses DevicePort on its own address, the port number the devices listen on,
    // hence the shared bind.
    QVERIFY2(bindSharedWithOwnUser(*tool, ToolAddress, DevicePort, &why), qPrintable(why));
}

// Runs after a failed test as well, so the sockets are released either way. Resetting a null
// pointer does nothing, which covers the tests without a fleet.
void TestSimFleet::cleanup()
{
    fleet.reset();
    tool.reset();
}

// Must run before a test touches fleet->device(). The options go to the fleet as a whole, not to
// single members.
void TestSimFleet::startFleet(const SimDeviceOptions &options)
{
    fleet = std::make_unique<SimFleet>(options, FleetAddresses);
    QString error;
    QVERIFY2(fleet->start(&error), qPrintable(error));
}

// Takes the next datagram that arrives on the tool's socket as the answer, so earlier answers must
// have been read before the call. On a timeout or a frame that does not decode it returns false
// and leaves both outputs as they were.
bool TestSimFleet::readAll(const QHostAddress &at, StatusReport *report, QHostAddress *from)
{
    tool->writeDatagram(frame0(ReadAll), at, DevicePort);
    TestSupport::Datagram got;
    if (!TestSupport::receive(*tool, &got, WaitMs))
        return false;
    const std::optional<StatusReport> decoded = StatusReport::fromFrame(got.bytes);
    if (!decoded)
        return false;
    *report = *decoded;
    *from = QHostAddress(got.from.toIPv4Address());
    return true;
}

// The last address is first + count - 1 and may be .254 at most. A range that does not fit is
// refused whole, not shortened.
void TestSimFleet::addressRange_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last"); // empty: refused

    QTest::newRow("one") << "10.77.0.1" << 1 << "10.77.0.1";
    QTest::newRow("a hundred") << "10.77.0.1" << 100 << "10.77.0.100";
    // 200 + 55 - 1 = 254, the highest last address accepted. One device more, as in "onto .255",
    // ends at 255 and is refused.
    QTest::newRow("up to .254") << "127.0.0.200" << 55 << "127.0.0.254";
    QTest::newRow("the whole /24") << "10.77.0.1" << 254 << "10.77.0.254";
    QTest::newRow("onto .255") << "127.0.0.200" << 56 << "";
    // 250 + 10 - 1 = 259, so the range would have to carry over into 10.77.1.x.
    QTest::newRow("across the /24") << "10.77.0.250" << 10 << "";
    QTest::newRow("from .0") << "10.77.0.0" << 2 << "";
    QTest::newRow("from .255") << "10.77.0.255" << 1 << "";
    QTest::newRow("no devices") << "10.77.0.1" << 0 << "";
    QTest::newRow("too many") << "10.77.0.1" << 255 << "";
    QTest::newRow("IPv6") << "::1" << 2 << "";
}

void TestSimFleet::addressRange()
{
    QFETCH(QString, first);
    QFETCH(int, count);
    QFETCH(QString, last);
    QList<QHostAddress> out;
    QString why;
    const bool ok = SimFleet::addressRange(QHostAddress(first), count, &out, &why);
    // An empty `last` stands for an expected refusal, so a single column gives both the verdict
    // and the end of the range.
    QCOMPARE(ok, !last.isEmpty());
    if (!ok) {
        QVERIFY(!why.isEmpty());
        return;
    }
    QCOMPARE(out.size(), count);
    QCOMPARE(out.first(), QHostAddress(first));
    QCOMPARE(out.last(), QHostAddress(last));
    // Checks that there are no gaps or repeats between the two ends by comparing the addresses as
    // numbers. With a single device the loop has nothing to compare.
    for (int i = 1; i < out.size(); ++i)
        QCOMPARE(out.at(i).toIPv4Address(), out.at(i - 1).toIPv4Address() + 1);
}

// The number of digits follows from the size of the fleet, not from the device's own number, with
// two as the minimum: device 1 is _01 of 2 but _001 of 100. A single device gets no number at all.
void TestSimFleet::deviceNames_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");

    QTest::newRow("one device keeps the name") << 1 << 1 << "QX7316";
    QTest::newRow("first of two") << 1 << 2 << "QX7316_01";
    QTest::newRow("last of 99") << 99 << 99 << "QX7316_99";
    QTest::newRow("first of 100") << 1 << 100 << "QX7316_001";
    QTest::newRow("last of 254") << 254 << 254 << "QX7316_254";
}

void TestSimFleet::deviceNames()
{
    QFETCH(int, number);
    QFETCH(int, count);
    QFETCH(QString, name);
    QCOMPARE(SimFleet::deviceName(QStringLiteral("QX7316"), number, count), name);
}

void TestSimFleet::eachAnswersDiscoveryFromItsOwnAddress()
{
    startFleet();
    QUdpSocket asker; // an unbound port, like the tool's scanner
    // Port 0 lets the system choose a free port, so the answer arrives only if the device sends it
    // back to the port the request came from.
    QVERIFY(asker.bind(ToolAddress, 0));
    for (int i = 0; i < FleetAddresses.size(); ++i) {
        asker.writeDatagram(scanFrame(), FleetAddresses.at(i), DevicePort);
        TestSupport::Datagram got;
        QVERIFY(TestSupport::receive(asker, &got, WaitMs));
        // Rebuilding the address from its IPv4 number gives the plain IPv4 form, so the comparison
        // holds even if the socket reports the sender as ::ffff:127.0.0.11.
        QCOMPARE(QHostAddress(got.from.toIPv4Address()), FleetAddresses.at(i));
        QCOMPARE(answerName(got.bytes), fleetName(i).toLatin1());
        // Still 1 for the third device after three requests have gone out, so it has not counted
        // those sent to the other two.
        QCOMPARE(fleet->device(i)->discoveryRequests(), 1);
    }
    // One request, one answer: no other device answered as well.
    QCOMPARE(TestSupport::firstBeforeBarrier(asker), TestSupport::barrierFrame());
}

void TestSimFleet::commandChangesOnlyItsDevice_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QByteArray>("frame");
    // The effect the frame should have, written as an edit of the target's factory report. The
    // other devices are compared with the unedited report.
    QTest::addColumn<ReportChange>("change");

    QByteArray name("Studio B");
    // The byte array's length leaves out the literal's terminator, so the zero byte is added
    // explicitly: eight characters make a nine-byte payload.
    name += '\0';
    QTest::newRow("layout mode on the first") << 0 << frame1(LayoutMode, 5)
                                              << ReportChange([](StatusReport &r) { r.record.layoutMode = 5; });
    // The first number in the frame picks the meter, counted from zero, and the second is its new
    // position.
    QTest::newRow("meter position on the middle")
        << 1 << frame2(MeterPosition, 3, 2) << ReportChange([](StatusReport &r) { r.record.meter[3].position = 2; });
    // The number in the command is one higher than the one reported: 4 is sent, 3 is read back.
    QTest::newRow("audio source on the last") << 2 << frame1(AudioSource, 4)
                                              << ReportChange([](StatusReport &r) { r.audioSource = 3; });
    QTest::newRow("custom name on the middle")
        << 1 << blockFrame(CustomName, name)
        << ReportChange([](StatusReport &r) { r.record.deviceName = QStringLiteral("Studio B"); });
    // The block carries a complete record, but the expected change names only two fields. The
    // report must therefore still show the device name QX7316_03 afterwards.
    SettingsRecord record = SimDevice::factoryRecord();
    record.outputFormat = 7;
    record.umd[2].text = QStringLiteral("Cam 3");
    QTest::newRow("whole record on the last") << 2 << blockFrame(WholeRecord, record.encode())
                                              << ReportChange([](StatusReport &r) {
                                                     r.record.outputFormat = 7;
                                                     r.record.umd[2].text = QStringLiteral("Cam 3");
                                                 });
}

void TestSimFleet::commandChangesOnlyItsDevice()
{
    QFETCH(int, target);
    QFETCH(QByteArray, frame);
    QFETCH(ReportChange, change);
    startFleet();

    tool->writeDatagram(frame, FleetAddresses.at(target), DevicePort);
    // The counter shows when the command has been carried out. The macro keeps the event loop
    // running while it waits, so datagrams can be delivered meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(fleet->device(target)->commandsApplied(), 1, WaitMs);

    for (int i = 0; i < FleetAddresses.size(); ++i) {
        StatusReport expected = factoryReportOf(i);
        if (i == target)
            change(expected);
        StatusReport report;
        QHostAddress from;
        QVERIFY(readAll(FleetAddresses.at(i), &report, &from));
        QCOMPARE(from, FleetAddresses.at(i));
        // Comparing the whole body, not just the changed field, also catches side effects on the
        // target itself.
        QCOMPARE(report.body(), expected.body());
        // Reading the report does not count as a command, so the target stays at 1 although it has
        // just been asked.
        QCOMPARE(fleet->device(i)->commandsApplied(), i == target ? 1 : 0);
    }
    // Getting the barrier frame back first means that no other datagram was waiting: the command
    // brought no answer, and each report request brought just one.
    QCOMPARE(TestSupport::firstBeforeBarrier(*tool), TestSupport::barrierFrame());
}

void TestSimFleet::eachKeepsItsOwnSettingsAndPresets()
{
    startFleet();
    for (int i = 0; i < FleetAddresses.size(); ++i)
        tool->writeDatagram(frame1(LayoutMode, 10 + i), FleetAddresses.at(i), DevicePort);
    // Sent after the layout commands, so the preset has to hold the middle device's new layout
    // mode, 10 + 1 = 11, and not the factory one.
    tool->writeDatagram(frame1(SaveToCustom, 2), FleetAddresses.at(1), DevicePort);
    // Only the middle device gets two commands, so its counter is the one to wait for. The others
    // get their report request after their single command.
    QTRY_COMPARE_WITH_TIMEOUT(fleet->device(1)->commandsApplied(), 2, WaitMs);

    for (int i = 0; i < FleetAddresses.size(); ++i) {
        StatusReport report;
        QHostAddress from;
        QVERIFY(readAll(FleetAddresses.at(i), &report, &from));
        QCOMPARE(from, FleetAddresses.at(i));
        QCOMPARE(report.record.layoutMode, 10 + i);
        QCOMPARE(report.record.deviceName, fleetName(i));
        // A preset store shared by the fleet would show preset 2 as saved on all three devices.
        QCOMPARE(fleet->device(i)->preset(2).saved, i == 1);
    }
    QCOMPARE(fleet->device(1)->preset(2).record.layoutMode, 11);
}

void TestSimFleet::networkCommandMovesOnlyOne()
{
    startFleet();
    // An address outside the fleet's list, so the move cannot collide with another member.
    const QHostAddress moved(QStringLiteral("127.0.0.50"));
    tool->writeDatagram(blockFrame(NetworkAddress, networkBlock(moved)), FleetAddresses.at(1), DevicePort);
    QTRY_COMPARE_WITH_TIMEOUT(fleet->device(1)->commandsApplied(), 1, WaitMs);

    // The devices keep their index when an address changes; just the middle entry differs from
    // FleetAddresses.
    const QList<QHostAddress> now = {FleetAddresses.at(0), moved, FleetAddresses.at(2)};
    for (int i = 0; i < now.size(); ++i) {
        QCOMPARE(fleet->device(i)->localAddress(), now.at(i));
        QCOMPARE(fleet->device(i)->networkAddress(), now.at(i));
    }
    // Its old address answers no more; every device answers where it is now.
    tool->writeDatagram(frame0(ReadAll), FleetAddresses.at(1), DevicePort);
    // The request to the old address was sent just before, so the barrier coming back first shows
    // that nobody answered there. This has to be settled before the loop below, which would take a
    // late answer for its own.
    QCOMPARE(TestSupport::firstBeforeBarrier(*tool), TestSupport::barrierFrame());
    for (int i = 0; i < now.size(); ++i) {
        StatusReport report;
        QHostAddress from;
        QVERIFY(readAll(now.at(i), &report, &from));
        QCOMPARE(from, now.at(i));
        QCOMPARE(report.record.deviceName, fleetName(i));
    }
    // The one request counted is the one sent to the new address; the one sent to the old address
    // did not reach the device.
    QCOMPARE(fleet->device(1)->readAllRequests(), 1);
}

void TestSimFleet::faultsApplyToEveryDevice()
{
    // One fault in the shared options reaches every member: each answers twice.
    SimDeviceOptions options;
    options.faults.duplicateAnswers = true;
    startFleet(options);
    for (int i = 0; i < FleetAddresses.size(); ++i) {
        tool->writeDatagram(frame0(ReadAll), FleetAddresses.at(i), DevicePort);
        for (int copy = 0; copy < 2; ++copy) {
            TestSupport::Datagram got;
            QVERIFY(TestSupport::receive(*tool, &got, WaitMs));
            QCOMPARE(QHostAddress(got.from.toIPv4Address()), FleetAddresses.at(i));
            // Both copies must be byte for byte the frame the device builds from its present
            // state.
            QCOMPARE(got.bytes, fleet->device(i)->statusReportFrame());
        }
        // Rules out a third copy, and leaves the socket empty before the next device is asked.
        QCOMPARE(TestSupport::firstBeforeBarrier(*tool), TestSupport::barrierFrame());
    }
}

void TestSimFleet::oneBroadcastListenerForAll()
{
    // A veth pair with both ends in this test's own namespace: a link that
    // leads nowhere. A directed broadcast on it comes back to this host only.
    if (!ownNamespace())
        QSKIP("needs a network namespace of its own (run as root)");
    const QString link = QStringLiteral("qxfleet0");
    QVERIFY(run("ip", {"link", "add", link, "type", "veth", "peer", "name", "qxfleet1"}));
    const QList<QHostAddress> addresses = {QHostAddress(QStringLiteral("10.88.0.2")),
                                           QHostAddress(QStringLiteral("10.88.0.3")),
                                           QHostAddress(QStringLiteral("10.88.0.4"))};
    // The first address is for the asker, the other three for the fleet. "brd +" makes ip work out
    // the broadcast address from the /24, which gives 10.88.0.255.
    for (const QString &a : {QStringLiteral("10.88.0.1"), QStringLiteral("10.88.0.2"), QStringLiteral("10.88.0.3"),
                             QStringLiteral("10.88.0.4")})
        QVERIFY(run("ip", {"addr", "add", a + "/24", "brd", "+", "dev", link}));
    // A veth end has no carrier until its peer is up as well, so both ends have to be raised.
    for (const QString &end : {link, QStringLiteral("qxfleet1")})
        QVERIFY(run("ip", {"link", "set", end, "up"}));
    // Deleting one end removes the pair. The guard also runs when a check below leaves the
    // function early, so a later test does not find the link.
    auto removeLink = qScopeGuard([&link] { run("ip", {"link", "del", link}); });

    fleet = std::make_unique<SimFleet>(SimDeviceOptions(), addresses);
    QString error;
    QVERIFY2(fleet->start(&error), qPrintable(error));
    // The lists are compared in order, so the general broadcast address has to come before the
    // link's own.
    const QList<QHostAddress> broadcasts = {QHostAddress(QHostAddress::Broadcast),
                                            QHostAddress(QStringLiteral("10.88.0.255"))};
    for (const SimDevice *device : fleet->devices())
        QCOMPARE(device->broadcastAddresses(), broadcasts);
    // Two sockets for the whole fleet, not two per device.
    QCOMPARE(fleet->broadcastSockets(), broadcasts.size());

    QUdpSocket asker;
    QVERIFY(asker.bind(QHostAddress(QStringLiteral("10.88.0.1")), 0));
    QVERIFY(asker.writeDatagram(scanFrame(), QHostAddress(QStringLiteral("10.88.0.255")), DevicePort) > 0);
    QList<QHostAddress> answeredFrom;
    QList<QByteArray> names;
    TestSupport::Datagram got;
    // Stops after three answers or at the first wait without one. A missing answer leaves the list
    // short and a repeated one takes another's place, and both fail the comparison below.
    while (answeredFrom.size() < addresses.size() && TestSupport::receive(asker, &got, WaitMs)) {
        answeredFrom << QHostAddress(got.from.toIPv4Address());
        names << answerName(got.bytes);
    }
    // The devices may answer in any order, so the addresses are sorted by number and the names by
    // text before they are compared.
    std::sort(answeredFrom.begin(), answeredFrom.end(),
              [](const QHostAddress &a, const QHostAddress &b) { return a.toIPv4Address() < b.toIPv4Address(); });
    std::sort(names.begin(), names.end());
    QCOMPARE(answeredFrom, addresses);
    QCOMPARE(names, (QList<QByteArray>{"QX7316_01", "QX7316_02", "QX7316_03"}));
    // Although the fleet listens on two broadcast addresses, the one datagram must count once for
    // each device.
    for (const SimDevice *device : fleet->devices())
        QCOMPARE(device->discoveryRequests(), 1);
}

void TestSimFleet::programRefuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    // 253 + 3 - 1 = 255, one past the last address allowed.
    QTest::newRow("range past .254") << QStringList{"--devices", "3", "--bind", "127.0.0.253"}
                                     << "3 devices from 127.0.0.253 would run past 127.0.0.254";
    QTest::newRow("range from a network address") << QStringList{"--devices", "2", "--bind", "127.0.0.0"}
                                                  << "127.0.0.0 is no device's address";
    QTest::newRow("list with a bad address") << QStringList{"--bind", "127.0.0.5,127.0.0.300"}
                                             << "not an address in --bind: \"127.0.0.300\"";
    // An empty entry between two commas is refused, not skipped, and shows as empty quotes in the
    // message.
    QTest::newRow("list with an empty entry") << QStringList{"--bind", "127.0.0.5,,127.0.0.6"}
                                              << "not an address in --bind: \"\"";
    QTest::newRow("list with an address twice") << QStringList{"--bind", "127.0.0.5,127.0.0.6,127.0.0.5"}
                                                 << "127.0.0.5 is given twice";
    QTest::newRow("count not the list's") << QStringList{"--devices", "2", "--bind", "127.0.0.5,127.0.0.6,127.0.0.7"}
                                          << "--devices 2 does not match the 3 addresses of --bind";
    QTest::newRow("several devices, no address") << QStringList{"--devices", "3"} << "--devices 3 needs --bind";
    QTest::newRow("no devices") << QStringList{"--devices", "0", "--bind", "127.0.0.5"} << "--devices takes 1-254: 0";
    QTest::newRow("too many devices") << QStringList{"--devices", "255", "--bind", "127.0.0.1"}
                                      << "--devices takes 1-254: 255";
    // 14 letters plus "_01" make 17 characters, one more than allowed. The name would fit without
    // its number, so the limit applies to the finished name.
    QTest::newRow("numbered name too long") << QStringList{"--devices", "2", "--bind", "127.0.0.5", "--name",
                                                           "ABCDEFGHIJKLMN"}
                                            << "device name ABCDEFGHIJKLMN_01 is longer than 16 characters";
}

void TestSimFleet::programRefuses()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QProcess sim;
    sim.start(QStringLiteral(SIM_PATH), args);
    // A refusal ends the program by itself. One that accepted the arguments and went on running
    // would use up this time and fail here.
    QVERIFY(sim.waitForFinished(30000));
    // A crash can also leave a non-zero exit code, so the way the program ended is checked before
    // the code.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QVERIFY(sim.exitCode() != 0);
    const QString err = QString::fromUtf8(sim.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
    // The refusal must come before any device has reported that it is listening.
    QVERIFY(!sim.readAllStandardOutput().contains("listening"));
}

void TestSimFleet::programPlaysAFleet()
{
    QProcess sim;
    // One address is enough here: the program counts up from it, which gives .20, .21 and .22.
    sim.start(QStringLiteral(SIM_PATH), {"--devices", "3", "--bind", "127.0.0.20"});
    // Ends the program on every way out of the test, including a failed check. The wait makes sure
    // that the process is gone before `sim` is destroyed.
    auto stopSim = qScopeGuard([&sim] {
        sim.kill();
        sim.waitForFinished(5000);
    });
    QVERIFY(sim.waitForStarted());
    QStringList lines;
    TestSupport::waitUntil(
        [&] {
            // Takes complete lines only; a half-written one stays in the buffer for the next
            // round. An early exit of the program also ends the wait, so a failed start does not
            // cost the full time.
            while (sim.canReadLine())
                lines << QString::fromUtf8(sim.readLine()).trimmed();
            return lines.size() >= 3 || sim.state() == QProcess::NotRunning;
        },
        30000);
    QCOMPARE(lines, (QStringList{"QX7316_01 listening on 127.0.0.20:7000, firmware Ver 1.2.3.4",
                                 "QX7316_02 listening on 127.0.0.21:7000, firmware Ver 1.2.3.4",
                                 "QX7316_03 listening on 127.0.0.22:7000, firmware Ver 1.2.3.4"}));

    const QList<QHostAddress> at = {QHostAddress(QStringLiteral("127.0.0.20")),
                                    QHostAddress(QStringLiteral("127.0.0.21")),
                                    QHostAddress(QStringLiteral("127.0.0.22"))};
    QUdpSocket asker;
    QVERIFY(asker.bind(ToolAddress, 0));
    for (int i = 0; i < at.size(); ++i) {
        asker.writeDatagram(scanFrame(), at.at(i), DevicePort);
        TestSupport::Datagram got;
        QVERIFY(TestSupport::receive(asker, &got, WaitMs));
        QCOMPARE(QHostAddress(got.from.toIPv4Address()), at.at(i));
        QCOMPARE(answerName(got.bytes), fleetName(i).toLatin1());
    }
    // A command to the middle one shows in its report only.
    tool->writeDatagram(frame1(LayoutMode, 7), at.at(1), DevicePort);
    // The devices live in another process, so there is no counter to wait for. The middle device
    // gets its report request after the command, from the same socket.
    for (int i = 0; i < at.size(); ++i) {
        StatusReport report;
        QHostAddress from;
        QVERIFY(readAll(at.at(i), &report, &from));
        QCOMPARE(from, at.at(i));
        QCOMPARE(report.record.layoutMode, i == 1 ? 7 : 0);
        QCOMPARE(report.record.deviceName, fleetName(i));
    }
    // The log names the device each line is about.
    TestSupport::waitUntil([&] { return sim.canReadLine(); }, WaitMs);
    // The listening lines have been read already, so the next line is about the first discovery
    // request. The asker's port differs from run to run, so just the text before it is compared.
    const QString line = QString::fromUtf8(sim.readLine());
    QVERIFY2(line.startsWith(QLatin1String("QX7316_01: discovery request from 127.0.0.1:")), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestSimFleet)
#include "tst_simfleet.moc"
