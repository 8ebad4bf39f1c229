// Many devices from the link's one socket: simulated devices on 127.0.0.x,
// one that never answers and one whose answers are lost.

#include "device_fleet.h"
#include "device_settings.h"
#include "fourscren.h"
#include "simdevice.h"
#include "value_codes.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace ValueCodes;

namespace {

// An unreadable address gives 0, the same value that stands for a member without an address in the
// first test below.
quint32 ip(const char *text)
{
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}

DeviceFleet::Member member(const char *address)
{
    return DeviceFleet::Member{ip(address), {DeviceId4, DeviceId5}};
}

// The caller owns the simulator and has to keep it alive for as long as the fleet is to get
// answers from it.
std::unique_ptr<SimDevice> device(const char *address, const QString &name)
{
    SimDeviceOptions o;
    o.bindAddress = QHostAddress(QString::fromLatin1(address));
    o.name = name;
    auto d = std::make_unique<SimDevice>(o);
    d->start();
    return d;
}

// The fleet's read, waited for as qx7316ctl waits: until it says it has finished.
QVector<std::optional<StatusReport>> readAll(DeviceFleet &fleet, int timeoutMs)
{
    // The spy is attached after the read has begun, so this relies on the finish being signalled
    // from the event loop, which wait() runs. The simulators live in this thread and answer from
    // that same loop.
    const std::unique_ptr<DeviceRead> read = fleet.read(timeoutMs);
    QSignalSpy finished(read.get(), &DeviceRead::finished);
    // The extra 5 s lets the read reach its own timeout first. If it still has not finished, the
    // reports so far are returned and the caller's checks decide.
    if (!finished.wait(timeoutMs + 5000))
        qWarning("the read did not finish");
    return read->reports();
}

} // namespace

class TestDeviceFleet : public QObject
{
    Q_OBJECT

private slots:
    void eachDeviceAnswersForItself();
    void sendsGoToTheOneMemberNamed();
    void aLostAnswerIsAskedAgain();
};

void TestDeviceFleet::eachDeviceAnswersForItself()
{
    auto a = device("127.0.0.2", QStringLiteral("CAM_A"));
    auto b = device("127.0.0.3", QStringLiteral("CAM_B"));
    auto silent = device("127.0.0.4", QStringLiteral("MUTE"));
    silent->setMute(true);
    // The mute device sits between the two that answer, so an answer filed by arrival instead of
    // by member would land in the wrong place.
    DeviceFleet fleet({member("127.0.0.2"), member("127.0.0.4"), member("127.0.0.3"), {0, {0, 0}}});
    QCOMPARE(fleet.link().portState(), Vanto7356_workdata::PortState::Bound);

    const auto reports = readAll(fleet, 1200);
    QCOMPARE(reports.size(), 4);
    // Checked first because the lines below dereference both reports.
    QVERIFY(reports.at(0) && reports.at(2));
    QCOMPARE(reports.at(0)->record.deviceName, QStringLiteral("CAM_A"));
    QCOMPARE(reports.at(2)->record.deviceName, QStringLiteral("CAM_B"));
    QVERIFY(!reports.at(1));
    // A member without an address is never asked: nothing goes to 0.0.0.0.
    QVERIFY(!reports.at(3));
    QVERIFY(silent->readAllRequests() >= 2); // asked again while it was silent
}

void TestDeviceFleet::sendsGoToTheOneMemberNamed()
{
    auto a = device("127.0.0.2", QStringLiteral("CAM_A"));
    auto b = device("127.0.0.3", QStringLiteral("CAM_B"));
    DeviceFleet fleet({member("127.0.0.2"), member("127.0.0.3")});
    const DeviceSettings::CliEntry *layout = DeviceSettings::findCliEntry(QStringLiteral("layout"));
    QVERIFY(layout);
    fleet.sendTo(1, [layout](Vanto7356_workdata &link) { link.send_setting(*layout, DeviceSettings::Value{6, QString()}); });
    QTRY_VERIFY(b->commandsApplied() > 0);
    const auto reports = readAll(fleet, 1200);
    QVERIFY(reports.at(0) && reports.at(1));
    QCOMPARE(reports.at(1)->record.layoutMode, 6);
    QCOMPARE(reports.at(0)->record.layoutMode, 0);
    // Looked at after a full read, so a command that strayed to the first device would have had
    // time to arrive. The counts also show that read requests are not counted as commands.
    QCOMPARE(a->commandsApplied(), 0);
    QCOMPARE(b->commandsApplied(), 1);
}

void TestDeviceFleet::aLostAnswerIsAskedAgain()
{
    auto a = device("127.0.0.2", QStringLiteral("CAM_A"));
    // Loses its first answer: the network recovers before the next request.
    a->setDropPercent(100);
    // Half an interval is after the first request and before the second. With the simulator as
    // context, the timer dies with it.
    QTimer::singleShot(DeviceFleet::RetryMs / 2, a.get(), [&a] { a->setDropPercent(0); });
    DeviceFleet fleet({member("127.0.0.2")});
    // Two intervals and 500 ms leave room for the second request and its answer.
    const auto reports = readAll(fleet, 2 * DeviceFleet::RetryMs + 500);
    // Exactly one loss proves that the report came from asking again.
    QCOMPARE(a->datagramsDropped(), 1);
    QVERIFY(reports.at(0));
}

QTEST_GUILESS_MAIN(TestDeviceFleet)
#include "tst_device_fleet.moc"
