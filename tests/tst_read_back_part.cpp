// Read-back and polling on their own: the part with the real link and the
// device simulator on 127.0.0.2, and a plain table standing in for the pages.

#include "device_settings.h"
#include "device_state.h"
#include "read_back.h"
#include "settings_record.h"
#include "simdevice.h"
#include "test_support.h"
#include "vanto7356_workdata.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using DeviceSettings::CliEntry;
using DeviceSettings::Value;

namespace {

const QHostAddress DeviceAddress(QStringLiteral("127.0.0.2"));
constexpr int WaitMs = 5000; // only reached when something is wrong
// Long enough never to end within a test: the test asks itself.
constexpr int NeverMs = 600000;

SimDeviceOptions simOptions()
{
    SimDeviceOptions o;
    o.bindAddress = DeviceAddress;
    return o;
}

template <class Pred>
bool waitFor(Pred pred)
{
    return TestSupport::waitUntil(pred, WaitMs);
}

// The part, the link it reads through, the device, and pages that show a
// change as the user made it and everything else as the device last reported.
struct Bench {
    SimDevice sim{simOptions()};
    Vanto7356_workdata link;
    QHash<QString, Value> changed;
    std::optional<StatusReport> last;
    ReadBack part{&link, [this](const CliEntry &e) { return changed.value(e.key, DeviceState::reportedValue(e, *last)); }};
    QSignalSpy reports{&link, &Vanto7356_workdata::statusReport};
    QStringList kept; // each read-back's line: what the device took or kept

    Bench()
    {
        qRegisterMetaType<StatusLine::Message>();
        link.setReplyTimeout(100);
        part.setPause(10);
        QObject::connect(&link, &Vanto7356_workdata::statusReport, &part, [this](const StatusReport &r) {
            last = r;
            if (const StatusLine::Message k = part.take(r))
                kept << k();
        });
    }

    bool start()
    {
        if (!sim.start())
            return false;
        link.select_device(DeviceAddress.toString(), ValueCodes::DeviceId4, ValueCodes::DeviceId5);
        link.send_read_all();
        return waitFor([this] { return reports.count() == 1; });
    }

    // A change as a page makes it: shown at once, then sent.
    void change(const QString &key, int index)
    {
        const Value v{index, QString()};
        changed.insert(key, v);
        link.send_setting(*DeviceSettings::findCliEntry(key), v);
    }

    // Waits for the report that answers the read-back.
    bool readBack()
    {
        const int before = reports.count();
        return waitFor([&] { return !part.due() && reports.count() > before; });
    }
};

} // namespace

class TestReadBackPart : public QObject
{
    Q_OBJECT

private slots:
    void burstIsReadBackOnce_data();
    void burstIsReadBackOnce();
    void earlierReportLeavesTheChange();
    void silenceAfterAChangeIsTold();
    void pollingReadsTheSelectedDevice();
    void forgottenAndUnfollowedChanges();
};

void TestReadBackPart::burstIsReadBackOnce_data()
{
    QTest::addColumn<bool>("deviceTakesIt");
    QTest::newRow("the device takes the changes") << true;
    QTest::newRow("the device keeps its values") << false;
}

// Three changes, one read-all behind them; what the device kept is named,
// by key and the value it reports.
void TestReadBackPart::burstIsReadBackOnce()
{
    QFETCH(bool, deviceTakesIt);
    Bench b;
    QVERIFY(b.start());
    b.sim.setIgnoreCommands(!deviceTakesIt);
    const int readAlls = b.sim.readAllRequests();

    b.change(QStringLiteral("output.format"), 3);
    b.change(QStringLiteral("output.format"), 4);
    b.change(QStringLiteral("umd.2.text.color"), 6);
    QVERIFY(b.part.due());
    QVERIFY(b.part.holds(QStringLiteral("output.format")));
    QVERIFY(!b.part.holds(QStringLiteral("border.color")));
    QVERIFY(b.readBack());

    QCOMPARE(b.sim.readAllRequests(), readAlls + 1);
    if (deviceTakesIt)
        QCOMPARE(b.kept, QStringList{QStringLiteral("QUAD SPLIT (127.0.0.2) took output.format = 1080p24, umd.2.text.color = Yellow")});
    else
        QCOMPARE(b.kept, QStringList{QStringLiteral("QUAD SPLIT (127.0.0.2) kept output.format = 1080p60, umd.2.text.color = White")});
}

// A report that is not the answer to the read-back (it may have left the
// device before the change arrived) names nothing and keeps the change
// held; the read-back's own report then settles it.
void TestReadBackPart::earlierReportLeavesTheChange()
{
    Bench b;
    QVERIFY(b.start());
    b.part.setPause(NeverMs);
    b.change(QStringLiteral("layout"), 6);
    b.link.send_read_all(); // as another read would, not the read-back
    QVERIFY(waitFor([&] { return b.reports.count() == 2; }));
    QVERIFY(b.part.holds(QStringLiteral("layout")));
    QCOMPARE(b.kept, QStringList());

    b.sim.setIgnoreCommands(true);
    b.change(QStringLiteral("border.color"), 2);
    b.part.askDevice();
    QVERIFY(!b.part.holds(QStringLiteral("layout"))); // its read-all has left
    QVERIFY(waitFor([&] { return b.reports.count() == 3; }));
    QCOMPARE(b.kept, QStringList{QStringLiteral("QUAD SPLIT (127.0.0.2) kept border.color = White")});
}

// Changes that get no answer within the link's reply time are told once,
// as not confirmed: the values as the user set them and as the device last
// reported them, and the pages go back to that report. A device that
// answers again ends it, and nothing is said to be kept.
void TestReadBackPart::silenceAfterAChangeIsTold()
{
    Bench b;
    QVERIFY(b.start());
    QSignalSpy silent(&b.part, &ReadBack::notConfirmed);
    QSignalSpy restored(&b.part, &ReadBack::showLastReport);
    b.sim.setMute(true);
    b.change(QStringLiteral("border.enable"), 1);
    QVERIFY(waitFor([&] { return silent.count() == 1; }));
    QCOMPARE(silent.at(0).at(0).value<StatusLine::Message>()(),
             QStringLiteral("QUAD SPLIT (127.0.0.2) is not answering: border.enable = Border ON not confirmed — "
                            "it last reported border.enable = Border OFF"));
    QCOMPARE(restored.count(), 1);

    b.sim.setMute(false);
    b.part.askDevice();
    QVERIFY(waitFor([&] { return b.reports.count() == 2; }));
    QVERIFY(!b.part.holds(QStringLiteral("border.enable")));
    QCOMPARE(b.kept, QStringList());
    QCOMPARE(silent.count(), 1);
}

// While a device is selected it is read again and again; each poll's report
// is taken like any other.
void TestReadBackPart::pollingReadsTheSelectedDevice()
{
    Bench b;
    QVERIFY(b.start());
    b.part.setPollInterval(10);
    QVERIFY(waitFor([&] { return b.reports.count() >= 4; }));
    QCOMPARE(b.kept, QStringList());
    QVERIFY(b.sim.readAllRequests() >= 4);
}

// Another device: the changes are not its. Read-back off: nothing is followed.
void TestReadBackPart::forgottenAndUnfollowedChanges()
{
    Bench b;
    QVERIFY(b.start());
    b.part.setPause(NeverMs);
    b.change(QStringLiteral("character.size"), 1);
    QVERIFY(b.part.due());
    b.part.forget();
    QVERIFY(!b.part.due());
    QVERIFY(!b.part.holds(QStringLiteral("character.size")));

    b.part.setOn(false);
    b.change(QStringLiteral("character.size"), 2);
    QVERIFY(!b.part.due());
    QVERIFY(!b.part.holds(QStringLiteral("character.size")));
}

QTEST_MAIN(TestReadBackPart)
#include "tst_read_back_part.moc"
