// The real window against a simulated device that misbehaves on purpose:
// lost, doubled, damaged, cut up, late and stray datagrams. Whatever comes,
// the window applies only whole reports of the device it chose, sends
// nothing anywhere else, and shows the right state once the fault is gone.

#include "pages_fixture.h"

#include <functional>
#include <utility>

using namespace Pages;

namespace {

const QHostAddress ForeignAddress{QStringLiteral("127.0.0.3")};   // another device, never chosen
const QHostAddress BystanderAddress{QStringLiteral("127.0.0.5")}; // nobody the window was told of

// What the window shows, against the simulator's own record.
QStringList mismatches(const Vanto_Widget &w, const SimDevice &sim)
{
    const SettingsRecord &r = sim.record();
    QStringList out;
    auto list = [&](const QString &name, int want) {
        const int got = combo(w, name)->currentIndex();
        if (got != want)
            out << QStringLiteral("%1: %2, device %3").arg(name).arg(got).arg(want);
    };
    auto text = [&](const QString &name, const QString &want) {
        const QString got = edit(w, name)->text();
        if (got != want)
            out << QStringLiteral("%1: \"%2\", device \"%3\"").arg(name, got, want);
    };
    text(QStringLiteral("lineEdit_page1_custom_name"), ValueCodes::displayName(r.deviceName));
    list(QStringLiteral("comboBox_page2_output_format"), r.outputFormat);
    list(QStringLiteral("comboBox_page2_border_color"), r.borderColor);
    list(QStringLiteral("comboBox_page2_border_enable"), r.borderEnable);
    list(QStringLiteral("comboBox_page6_character_size"), r.characterSize);
    list(QStringLiteral("comboBox_page2_switch_source"), sim.audioSource() - 1);
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        const UmdSettings &u = r.umd[size_t(i)];
        list(QStringLiteral("comboBox_page3_umd_enable_") + n, u.enable);
        list(QStringLiteral("comboBox_page3_position_") + n, u.position);
        list(QStringLiteral("comboBox_page3_text_color_") + n, u.textColor);
        list(QStringLiteral("comboBox_page3_background_color_") + n, u.backgroundColor);
        text(QStringLiteral("lineEdit_page3_content_") + n, u.text);
        const MeterSettings &m = r.meter[size_t(i)];
        list(QStringLiteral("comboBox_page4_meter_enable_") + n, m.enable);
        list(QStringLiteral("comboBox_page4_position_") + n, ValueCodes::meterPositionFromReport(quint8(m.position)));
        list(QStringLiteral("comboBox_page4_channel_") + n, m.channel);
        const StatusSettings &s = r.status[size_t(i)];
        list(QStringLiteral("comboBox_page5_status_enable_") + n, s.enable);
        list(QStringLiteral("comboBox_page5_position_") + n, s.position);
        list(QStringLiteral("comboBox_page5_text_color_") + n, s.textColor);
        list(QStringLiteral("comboBox_page5_background_color_") + n, s.backgroundColor);
    }
    return out;
}

// A report another device sends the window unasked; applied, it would show.
QByteArray foreignReport()
{
    StatusReport r = factoryReport();
    r.record.deviceName = QStringLiteral("FOREIGN");
    r.record.outputFormat = 9;
    r.record.umd[0].text = QStringLiteral("NOT MINE");
    return reportFrame(r.body());
}

} // namespace

using FaultSetter = std::function<void(SimDevice &)>;
Q_DECLARE_METATYPE(FaultSetter)

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void windowCopes_data();
    void windowCopes();
};

void TestFaults::windowCopes_data()
{
    QTest::addColumn<FaultSetter>("fault");

    QTest::newRow("no fault") << FaultSetter([](SimDevice &) {});
    QTest::newRow("half the datagrams lost") << FaultSetter([](SimDevice &d) { d.setDropPercent(50, 3); });
    QTest::newRow("every answer twice") << FaultSetter([](SimDevice &d) { d.setDuplicateAnswers(true); });
    QTest::newRow("every answer damaged") << FaultSetter([](SimDevice &d) { d.setCorruptAnswers(true); });
    QTest::newRow("reports in 7 pieces") << FaultSetter([](SimDevice &d) { d.setReportPieces(7); });
    QTest::newRow("a false frame start before each report")
        << FaultSetter([](SimDevice &d) { d.setJunkBytes(20); });
    QTest::newRow("answers 200 ms late") << FaultSetter([](SimDevice &d) { d.setAnswerDelay(200); });
    QTest::newRow("discovery answered twice") << FaultSetter([](SimDevice &d) { d.setDiscoveryTwice(true); });
    QTest::newRow("answers from another port") << FaultSetter([](SimDevice &d) { d.setOtherSourcePort(true); });
    QTest::newRow("silent after one report") << FaultSetter([](SimDevice &d) { d.setStopAfterReports(1); });
    QTest::newRow("pieces, junk, doubled and late together") << FaultSetter([](SimDevice &d) {
        d.setReportPieces(3);
        d.setJunkBytes(8);
        d.setDuplicateAnswers(true);
        d.setAnswerDelay(100);
    });
    QTest::newRow("damaged and in pieces") << FaultSetter([](SimDevice &d) {
        d.setCorruptAnswers(true);
        d.setReportPieces(2);
    });
}

void TestFaults::windowCopes()
{
    QFETCH(FaultSetter, fault);

    SimBench b;
    QVERIFY(b.start());
    QUdpSocket foreign, bystander;
    QVERIFY(bindSharedWithOwnUser(foreign, ForeignAddress, Port));
    QVERIFY(bindSharedWithOwnUser(bystander, BystanderAddress, Port));

    // Settings the window does not show yet: only a report can bring them.
    QVERIFY(b.poke(frame1(0x92, 3)));      // output format
    QVERIFY(b.poke(frame2(0x97, 1, 6)));   // UMD text colour, input 2
    QVERIFY(b.poke(frame2(0xA2, 3, 2)));   // source status position, input 4
    QVERIFY(b.poke(frame1(0x39, 4)));      // audio source
    const QByteArray good = b.sim.statusReportFrame();
    QList<QByteArray> passedOn;
    QObject::connect(b.w.dataLink(), &Vanto7356_workdata::on_signals_7356Data, &b.w,
                     [&passedOn](const QByteArray &frame) { passedOn << frame; });

    fault(b.sim);
    for (int round = 0; round < 3; ++round) {
        const int asked = b.sim.readAllRequests(), scans = b.sim.discoveryRequests();
        foreign.writeDatagram(foreignReport(), ToolAddress, Port);
        button(b.w, QStringLiteral("btn_scan"))->click();
        button(b.w, QStringLiteral("btn_status"))->click();
        QVERIFY(waitFor([&] { return b.sim.readAllRequests() > asked && b.sim.discoveryRequests() > scans; }));
        // The simulator answered while it took the requests, or answers
        // after its delay: whatever the fault lets through arrives meanwhile.
        const int late = b.sim.faults().delayMs;
        if (late > 0)
            QTest::qWait(late + 50);
        TestSupport::drainEvents();
    }

    // Only the device's own, whole, current report was ever passed on.
    for (const QByteArray &frame : std::as_const(passedOn))
        QCOMPARE(frame.toHex(' '), good.toHex(' '));
    // Applying reports sent nothing back: the device heard only requests.
    for (const QByteArray &frame : std::as_const(b.frames))
        QVERIFY2(frame == readAllRequest() || frame == scanRequest(), frame.toHex(' ').constData());

    // With the fault gone, one request brings the window up to date.
    b.sim.clearFaults();
    QVERIFY(b.refresh());
    const QStringList wrong = mismatches(b.w, b.sim);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
    QCOMPARE(passedOn.last(), good);

    // And a scan finds the device again, under its own address.
    button(b.w, QStringLiteral("btn_scan"))->click();
    QVERIFY(waitFor([&] { return b.w.scanner()->GetDevCount() >= 1; }));
    QCOMPARE(combo(b.w, QStringLiteral("comboBox_devName"))->currentText(),
             QStringLiteral("QUAD SPLIT------127.0.0.2"));

    // Nothing ever went to an address the window was not given: a marker
    // sent to each now is the first datagram it has.
    QCOMPARE(TestSupport::firstBeforeBarrier(bystander).toHex(' '), barrierFrame().toHex(' '));
    QCOMPARE(TestSupport::firstBeforeBarrier(foreign).toHex(' '), barrierFrame().toHex(' '));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
