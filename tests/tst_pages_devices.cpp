// The device list: which answers are listed and how, which device is asked
// for its settings, and that a late answer does not move the user off the
// device they work on.

#include "pages_fixture.h"

#include <QAbstractItemView>

#include <algorithm>

using namespace Pages;

namespace {

QStringList items(const QComboBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

bool panelShown(const Vanto_Widget &w)
{
    return !button(w, QStringLiteral("btn_status"))->isHidden() && !box(w, QStringLiteral("groupBox"))->isHidden()
           && !w.findChild<QWidget *>(QStringLiteral("stackedWidget"))->isHidden();
}

bool panelHidden(const Vanto_Widget &w)
{
    return button(w, QStringLiteral("btn_status"))->isHidden() && box(w, QStringLiteral("groupBox"))->isHidden()
           && w.findChild<QWidget *>(QStringLiteral("stackedWidget"))->isHidden();
}

struct NetworkFields {
    QString address, mask, gateway;
};

NetworkFields networkFields(const Vanto_Widget &w)
{
    return {edit(w, QStringLiteral("lineEdit_page6_ip_address"))->text(),
            edit(w, QStringLiteral("lineEdit_page6_subnet_mask"))->text(),
            edit(w, QStringLiteral("lineEdit_page6_gateway"))->text()};
}

// The second device (127.0.0.3) answers first, then the bench's (127.0.0.2).
bool listTwoDevices(FakeBench &bench, FakeDevice &second)
{
    QComboBox *list = combo(bench.w, QStringLiteral("comboBox_devName"));
    bench.w.scanner()->setScanTargets({SecondDeviceAddress, DeviceAddress});
    if (!bench.dev.bound() || !second.bound())
        return false;
    button(bench.w, QStringLiteral("btn_scan"))->click();
    if (!bench.dev.waitDiscovery() || !second.waitDiscovery())
        return false;
    second.answerDiscovery(QStringLiteral("QX7316"));
    if (!waitFor([&] { return list->count() == 1; }))
        return false;
    bench.dev.answerDiscovery(QStringLiteral("QX7316"));
    return waitFor([&] { return list->count() == 2; });
}

// A simulator on `address` under `name`, answering `delayMs` late, with its
// output format set to `format` so that the window shows whose settings it
// has.
std::unique_ptr<SimDevice> namedSim(const QHostAddress &address, const QString &name, int delayMs, int format)
{
    SimDeviceOptions o;
    o.bindAddress = address;
    o.name = name;
    auto sim = std::make_unique<SimDevice>(o);
    QString why;
    if (!sim->start(&why)) {
        qWarning("simulator: %s", qPrintable(why));
        return sim;
    }
    QUdpSocket side;
    side.bind(ToolAddress, 0);
    side.writeDatagram(frame1(0x92, format), address, Port);
    if (!waitFor([&] { return sim->commandsApplied() == 1; }))
        qWarning("simulator %s: format not set", qPrintable(name));
    sim->setAnswerDelay(delayMs);
    return sim;
}

} // namespace

class TestPagesDevices : public QObject
{
    Q_OBJECT

private slots:
    void answerIsListedUnderItsName_data();
    void answerIsListedUnderItsName();
    void twoDevicesInAnswerOrder();
    void laterAnswerKeepsChosenDevice();
    void unlistedEntryBeforeDoesNotShiftSelection();
    void pickAfterRescanBeforeAnyAnswer();
    void scanEndsOnFirstListed_data();
    void scanEndsOnFirstListed();
};

void TestPagesDevices::answerIsListedUnderItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("item"); // empty: not listed

    QTest::newRow("factory name") << QStringLiteral("QX7316") << QStringLiteral("QUAD SPLIT------127.0.0.2");
    QTest::newRow("factory name, lower case") << QStringLiteral("qx7316") << QStringLiteral("QUAD SPLIT------127.0.0.2");
    QTest::newRow("QX7316B keeps its name") << QStringLiteral("QX7316B") << QStringLiteral("QX7316B------127.0.0.2");
    QTest::newRow("mixed case keeps its name") << QStringLiteral("Qx7316") << QStringLiteral("Qx7316------127.0.0.2");
    QTest::newRow("Latin-1 name") << QString::fromUtf8("B\xc3\xbcro") << QString::fromUtf8("B\xc3\xbcro------127.0.0.2");
    QTest::newRow("5862 at the end") << QStringLiteral("QX5862") << QString();
    QTest::newRow("5862 inside") << QStringLiteral("AB5862CD") << QString();
    QTest::newRow("5862 alone") << QStringLiteral("5862") << QString();
    QTest::newRow("586 is listed") << QStringLiteral("QX586") << QStringLiteral("QX586------127.0.0.2");
}

void TestPagesDevices::answerIsListedUnderItsName()
{
    QFETCH(QString, name);
    QFETCH(QString, item);

    FakeBench bench;
    QVERIFY(bench.dev.bound());
    button(bench.w, QStringLiteral("btn_scan"))->click();
    QVERIFY(bench.dev.waitDiscovery());
    bench.dev.answerDiscovery(name);
    QVERIFY(waitFor([&] { return bench.w.scanner()->GetDevCount() == 1; }));

    QComboBox *list = combo(bench.w, QStringLiteral("comboBox_devName"));
    const QList<QByteArray> heard = bench.commandsAfterQuiet();
    if (item.isEmpty()) {
        QCOMPARE(list->count(), 0);
        QVERIFY(panelHidden(bench.w));
        QCOMPARE(heard, QList<QByteArray>());
        QCOMPARE(edit(bench.w, QStringLiteral("lineEdit_page6_ip_address"))->text(), QString());
    } else {
        QCOMPARE(items(list), QStringList{item});
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(panelShown(bench.w));
        QCOMPARE(heard, QList<QByteArray>{readAllRequest()});
    }
}

void TestPagesDevices::twoDevicesInAnswerOrder()
{
    FakeBench bench;
    FakeDevice second(SecondDeviceAddress);
    QVERIFY(bench.dev.bound() && second.bound());
    bench.w.scanner()->setScanTargets({DeviceAddress, SecondDeviceAddress});
    QComboBox *list = combo(bench.w, QStringLiteral("comboBox_devName"));

    button(bench.w, QStringLiteral("btn_scan"))->click();
    QVERIFY(bench.dev.waitDiscovery() && second.waitDiscovery());
    second.answerDiscovery(QStringLiteral("QX7316"));
    QVERIFY(waitFor([&] { return list->count() == 1; }));
    bench.dev.answerDiscovery(QStringLiteral("QX7316B"));
    QVERIFY(waitFor([&] { return list->count() == 2; }));

    QCOMPARE(items(list), (QStringList{QStringLiteral("QUAD SPLIT------127.0.0.3"),
                                       QStringLiteral("QX7316B------127.0.0.2")}));
    QCOMPARE(list->currentIndex(), 0);
    // The first device was asked once; the second answer did not ask again.
    QCOMPARE(second.commands(), QList<QByteArray>{readAllRequest()});
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>());
    QCOMPARE(second.commands(), QList<QByteArray>{readAllRequest()});

    const NetworkFields f = networkFields(bench.w);
    QCOMPARE(f.address, QStringLiteral("127.0.0.3"));
    QCOMPARE(f.mask, QStringLiteral("255.255.255.0"));
    QCOMPARE(f.gateway, QStringLiteral("127.0.0.1"));

    // A scan nobody answers leaves the list as it is.
    button(bench.w, QStringLiteral("btn_scan"))->click();
    QVERIFY(bench.dev.settle() && second.settle()); // the requests are out, no answer is coming
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentIndex(), 0);
}

void TestPagesDevices::laterAnswerKeepsChosenDevice()
{
    FakeBench bench;
    FakeDevice second(SecondDeviceAddress);
    QComboBox *list = combo(bench.w, QStringLiteral("comboBox_devName"));
    QVERIFY(listTwoDevices(bench, second));

    // The user picks the other device: it is asked for its settings.
    list->setCurrentIndex(list->findText(QStringLiteral("127.0.0.2"), Qt::MatchEndsWith));
    QVERIFY(waitFor([&] { return bench.dev.count(readAllRequest()) == 1; }));
    QCOMPARE(networkFields(bench.w).address, QStringLiteral("127.0.0.2"));
    QVERIFY(bench.report(factoryReport()));
    bench.dev.frames.clear();
    second.frames.clear();

    // The first device answers again (a second tool scanning, say): it is
    // listed once, the chosen device stays chosen and nobody is asked again.
    second.answerDiscovery(QStringLiteral("QX7316"));
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>());
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentText(), QStringLiteral("QUAD SPLIT------127.0.0.2"));
    QCOMPARE(second.commands(), QList<QByteArray>());
    QCOMPARE(networkFields(bench.w).address, QStringLiteral("127.0.0.2"));

    // Commands still go to the chosen device.
    combo(bench.w, QStringLiteral("comboBox_page2_output_format"))->setCurrentIndex(2);
    QVERIFY(waitFor([&] { return bench.dev.commands().size() == 1; }));
    QCOMPARE(bench.dev.commands(), QList<QByteArray>{frame1(0x92, 2)});
    QCOMPARE(second.commands(), QList<QByteArray>());
}

void TestPagesDevices::unlistedEntryBeforeDoesNotShiftSelection()
{
    FakeBench bench;
    FakeDevice other(SecondDeviceAddress);
    QVERIFY(bench.dev.bound() && other.bound());
    bench.w.scanner()->setScanTargets({SecondDeviceAddress, DeviceAddress});
    QComboBox *list = combo(bench.w, QStringLiteral("comboBox_devName"));

    button(bench.w, QStringLiteral("btn_scan"))->click();
    QVERIFY(bench.dev.waitDiscovery() && other.waitDiscovery());
    other.answerDiscovery(QStringLiteral("QX5862"));
    QVERIFY(waitFor([&] { return bench.w.scanner()->GetDevCount() == 1; }));
    QCOMPARE(list->count(), 0);
    QVERIFY(panelHidden(bench.w));
    bench.dev.answerDiscovery(QStringLiteral("QX7316"));
    QVERIFY(waitFor([&] { return list->count() == 1; }));

    QCOMPARE(items(list), QStringList{QStringLiteral("QUAD SPLIT------127.0.0.2")});
    QVERIFY(panelShown(bench.w));
    QVERIFY(waitFor([&] { return bench.dev.commands().size() == 1; }));
    QCOMPARE(bench.dev.commands(), QList<QByteArray>{readAllRequest()});
    QCOMPARE(networkFields(bench.w).address, QStringLiteral("127.0.0.2"));

    // Its report is taken and its commands carry the right identification.
    QVERIFY(bench.report(factoryReport()));
    bench.dev.frames.clear();
    combo(bench.w, QStringLiteral("comboBox_page6_character_size"))->setCurrentIndex(1);
    QVERIFY(waitFor([&] { return bench.dev.commands().size() == 1; }));
    QCOMPARE(bench.dev.commands(), QList<QByteArray>{frame1(0xA5, 1)});
    QVERIFY(other.settle());
    QCOMPARE(other.commands(), QList<QByteArray>());
}

void TestPagesDevices::pickAfterRescanBeforeAnyAnswer()
{
    FakeBench bench;
    FakeDevice second(SecondDeviceAddress);
    QComboBox *list = combo(bench.w, QStringLiteral("comboBox_devName"));
    // The first scan still runs at the rescan: had it ended, it would have
    // moved the selection to the first listed device, the one picked below.
    bench.w.scanner()->setAnswerWindow(4 * WaitMs);
    QVERIFY(listTwoDevices(bench, second));

    // A new scan empties the table; the list still shows both devices until
    // an answer comes. Picking one now must still address it properly.
    button(bench.w, QStringLiteral("btn_scan"))->click();
    QVERIFY(bench.dev.waitDiscovery() && second.waitDiscovery());
    QCOMPARE(bench.w.scanner()->GetDevCount(), 0);
    QCOMPARE(list->count(), 2);
    bench.dev.frames.clear();
    list->setCurrentIndex(list->findText(QStringLiteral("127.0.0.2"), Qt::MatchEndsWith));
    QVERIFY(waitFor([&] { return bench.dev.commands().size() == 1; }));
    QCOMPARE(bench.dev.commands(), QList<QByteArray>{readAllRequest()});
}

void TestPagesDevices::scanEndsOnFirstListed_data()
{
    // How late each device answers the scan, the device the user picks in
    // the open list once `pickAt` devices are listed (none: no pick), and
    // the device selected when the scan has ended.
    QTest::addColumn<QVector<int>>("delays"); // ALPHA, BRAVO, CHARLIE
    QTest::addColumn<int>("pickAt");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("after");

    QTest::newRow("fresh: the first listed, neither first nor last to answer")
        << QVector<int>{300, 0, 600} << 0 << QString() << QStringLiteral("ALPHA");
    QTest::newRow("the user picks another during the scan")
        << QVector<int>{600, 0, 300} << 2 << QStringLiteral("CHARLIE") << QStringLiteral("CHARLIE");
    QTest::newRow("the user picks the first to answer")
        << QVector<int>{300, 0, 600} << 1 << QStringLiteral("BRAVO") << QStringLiteral("BRAVO");
}

// With nothing remembered, the first device to answer is read at once, and
// when the scan ends the first device of the list is, unless the user chose.
void TestPagesDevices::scanEndsOnFirstListed()
{
    QFETCH(QVector<int>, delays);
    QFETCH(int, pickAt);
    QFETCH(QString, pick);
    QFETCH(QString, after);

    struct Device {
        QString name;
        QHostAddress address;
        int format;
        std::unique_ptr<SimDevice> sim;
    };
    Device devices[] = {{QStringLiteral("ALPHA"), QHostAddress(QStringLiteral("127.0.0.4")), 1, nullptr},
                        {QStringLiteral("BRAVO"), SecondDeviceAddress, 2, nullptr},
                        {QStringLiteral("CHARLIE"), DeviceAddress, 3, nullptr}};
    for (int i = 0; i < 3; ++i) {
        devices[i].sim = namedSim(devices[i].address, devices[i].name, delays.at(i), devices[i].format);
        QVERIFY(devices[i].sim->isListening());
    }
    const auto device = [&](const QString &name) -> Device & {
        return *std::find_if(std::begin(devices), std::end(devices), [&](const Device &d) { return d.name == name; });
    };

    ProgramLook look;
    Vanto_Widget w;
    w.setConfirmActions(false);
    w.setPollInterval(0);
    w.setReadBack(false);
    w.scanner()->setScanTargets({DeviceAddress, SecondDeviceAddress, device(QStringLiteral("ALPHA")).address});
    w.scanner()->setAnswerWindow(2000); // past the slowest answer
    QSignalSpy finished(w.scanner(), &FourScren::scanFinished);
    QComboBox *list = combo(w, QStringLiteral("comboBox_devName"));

    button(w, QStringLiteral("btn_scan"))->click();
    // The first to answer is selected and read while the scan runs.
    QVERIFY(waitFor([&] { return list->count() >= 1; }));
    QCOMPARE(w.dataLink()->deviceAddress(), device(QStringLiteral("BRAVO")).address.toString());
    QVERIFY(waitFor([&] { return device(QStringLiteral("BRAVO")).sim->readAllRequests() == 1; }));
    if (pickAt > 0) {
        QVERIFY(waitFor([&] { return list->count() == pickAt; }));
        QVERIFY(w.scanner()->isScanning());
        list->showPopup();
        QVERIFY(list->view()->isVisible());
        list->view()->setCurrentIndex(list->model()->index(list->findText(pick, Qt::MatchStartsWith), 0));
        QTest::keyClick(list->view(), Qt::Key_Return);
        QVERIFY(!list->view()->isVisible());
    }
    QVERIFY(finished.wait(WaitMs));

    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(0), QStringLiteral("ALPHA------127.0.0.4"));
    const Device &selected = device(after);
    QCOMPARE(w.dataLink()->deviceAddress(), selected.address.toString());
    QVERIFY(list->currentText().startsWith(after));
    // Its settings are on the pages.
    QVERIFY(waitFor([&] {
        return edit(w, QStringLiteral("lineEdit_page6_ip_address"))->text() == selected.address.toString()
               && combo(w, QStringLiteral("comboBox_page2_output_format"))->currentIndex() == selected.format;
    }));
    // Only the devices selected were read, once each.
    for (const Device &d : devices) {
        const bool read = d.name == after || d.name == QLatin1String("BRAVO");
        QVERIFY2(d.sim->readAllRequests() == (read ? 1 : 0), qPrintable(d.name));
    }
}

QTEST_MAIN(TestPagesDevices)
#include "tst_pages_devices.moc"
