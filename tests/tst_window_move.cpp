// The window gives a device a new address and follows it there. The device
// (the simulator program) lives in a second network namespace joined to this
// test's own by a veth pair, 10.66.0.0/24, where it also has 10.66.0.9 and
// so can move there. Nothing here reaches the machine's network: the test
// runs only where loopback was its namespace's one interface.

#include "pages_fixture.h"

#include <QNetworkInterface>
#include <QProcess>

using namespace Pages;

namespace {

const QHostAddress Old(QStringLiteral("10.66.0.2"));
const QHostAddress New(QStringLiteral("10.66.0.9"));

bool run(const QString &program, const QStringList &args)
{
    return QProcess::execute(program, args) == 0;
}

} // namespace

class TestWindowMove : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void deviceIsFollowedToItsNewAddress();

private:
    QProcess devices; // holds the devices' namespace open
    QProcess sim;
    QString pid;
};

void TestWindowMove::initTestCase()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    if (interfaces.size() != 1 || !(interfaces.first().flags() & QNetworkInterface::IsLoopBack))
        QSKIP("needs a network namespace of its own (run as root)");
    devices.start(QStringLiteral("unshare"), {"-n", "sleep", "120"});
    QVERIFY(devices.waitForStarted());
    pid = QString::number(devices.processId());
    QTest::qWait(200);
    const QString nsenter = QStringLiteral("nsenter");
    QVERIFY(run("ip", {"link", "add", "qxhost0", "type", "veth", "peer", "name", "qxdev0"}));
    QVERIFY(run("ip", {"link", "set", "qxdev0", "netns", pid}));
    QVERIFY(run("ip", {"addr", "add", "10.66.0.1/24", "dev", "qxhost0"}));
    QVERIFY(run("ip", {"link", "set", "qxhost0", "up"}));
    QVERIFY(run(nsenter, {"-t", pid, "-n", "ip", "link", "set", "lo", "up"}));
    for (const QHostAddress &a : {Old, New})
        QVERIFY(run(nsenter, {"-t", pid, "-n", "ip", "addr", "add", a.toString() + "/24", "dev", "qxdev0"}));
    QVERIFY(run(nsenter, {"-t", pid, "-n", "ip", "link", "set", "qxdev0", "up"}));
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(nsenter, {"-t", pid, "-n", QStringLiteral(SIM_PATH), "--bind", Old.toString(), "--name", "STUDIO_A"});
    QVERIFY(sim.waitForStarted());
}

void TestWindowMove::cleanupTestCase()
{
    for (QProcess *p : {&sim, &devices}) {
        p->kill();
        p->waitForFinished(5000);
    }
}

void TestWindowMove::deviceIsFollowedToItsNewAddress()
{
    ProgramLook look;
    Vanto_Widget w;
    w.setConfirmActions(false);
    w.setPollInterval(0);
    // The device's new address is asked often, for as long as the wait below.
    DeviceAction::Times times;
    times.moveRetryMs = 50;
    times.moveAttempts = 300;
    w.setActionTimes(times);
    w.scanner()->setScanTargets({Old});
    QSignalSpy reports(w.dataLink(), &Vanto7356_workdata::on_signals_7356Data);
    // The simulator may still be starting: a few scans, each bounded.
    for (int i = 0; i < 10 && reports.isEmpty(); ++i) {
        button(w, "btn_scan")->click();
        waitFor([&] { return !reports.isEmpty(); }, 1000);
    }
    QVERIFY2(!reports.isEmpty(), sim.readAll().constData());
    QCOMPARE(w.dataLink()->deviceAddress(), Old.toString());

    // This computer's own address, or its subnet's broadcast seen through a
    // wider mask, is no place for a device: refused, nothing sent.
    const struct {
        const char *address;
        const char *mask;
        const char *why;
    } refused[] = {
        {"10.66.0.1", "255.255.255.0", "one of this computer's own addresses"},
        {"10.66.0.255", "255.255.0.0", "broadcast address of a subnet of this computer"},
    };
    QSignalSpy sent(w.dataLink(), &Vanto7356_workdata::commandSent);
    for (const auto &r : refused) {
        edit(w, "lineEdit_page6_ip_address")->setText(QLatin1String(r.address));
        edit(w, "lineEdit_page6_subnet_mask")->setText(QLatin1String(r.mask));
        edit(w, "lineEdit_page6_gateway")->setText(QStringLiteral("0.0.0.0"));
        QVERIFY(press(w, "btn_page6_apply"));
        QVERIFY2(w.statusMessage().contains(QLatin1String(r.why)), qPrintable(w.statusMessage()));
    }
    QCOMPARE(sent.count(), 0);

    edit(w, "lineEdit_page6_ip_address")->setText(New.toString());
    edit(w, "lineEdit_page6_subnet_mask")->setText(QStringLiteral("255.255.255.0"));
    edit(w, "lineEdit_page6_gateway")->setText(QStringLiteral("10.66.0.1"));
    QVERIFY(press(w, "btn_page6_apply"));

    QVERIFY2(waitFor([&] { return w.statusMessage().contains(QStringLiteral("now answers")); }, 15000),
             qPrintable(w.statusMessage()));
    QCOMPARE(w.statusMessage(), QStringLiteral("STUDIO_A now answers at 10.66.0.9"));
    QCOMPARE(w.dataLink()->deviceAddress(), New.toString());
    QComboBox *list = combo(w, "comboBox_devName");
    QCOMPARE(list->count(), 1);
    QVERIFY2(list->currentText().endsWith(New.toString()), qPrintable(list->currentText()));
    // The next change goes to the new address and is read back from there.
    const int before = reports.count();
    button(w, "btn_status")->click();
    QVERIFY(waitFor([&] { return reports.count() > before; }));
    combo(w, "comboBox_language")->setCurrentIndex(1);
    QCOMPARE(w.statusMessage(), QString::fromUtf8("STUDIO_A 现在在 10.66.0.9 上应答"));
}

QTEST_MAIN(TestWindowMove)
#include "tst_window_move.moc"
