// The device list alone, with plain widgets and two simulators on
// loopback: a scan lists the devices by name, the user's choice stays
// chosen through later scans, a device a scan no longer hears and a device
// that falls silent are marked as not answering until they answer again.

#include "device_list.h"
#include "language_switch.h"
#include "settings_record.h"
#include "simdevice.h"
#include "status_line.h"
#include "test_support.h"
#include "vanto7356_workdata.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QHostAddress ZuluAddress{QStringLiteral("127.0.0.2")};
const QHostAddress AlphaAddress{QStringLiteral("127.0.0.3")};
const QString Zulu = QStringLiteral("ZULU------127.0.0.2");
const QString Alpha = QStringLiteral("ALPHA------127.0.0.3");
const QString NotAnswering = QStringLiteral(" (not answering)");
constexpr int WaitMs = 5000; // generous: only reached when something is wrong

template <class Pred>
bool waitFor(Pred pred)
{
    return TestSupport::waitUntil(pred, WaitMs);
}

QStringList items(const QComboBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

std::unique_ptr<SimDevice> startedSim(const QHostAddress &address, const QString &name)
{
    SimDeviceOptions o;
    o.bindAddress = address;
    o.name = name;
    auto sim = std::make_unique<SimDevice>(o);
    QString why;
    if (!sim->start(&why))
        qWarning("simulator: %s", qPrintable(why));
    return sim;
}

// The list with the widgets it works on, wired as the window wires it: the
// list's choice and each scan answer reach it, a device it selects is read
// and the device's reports tell it the device answers.
struct ListBench {
    ListBench()
    {
        scanner.setScanTargets({ZuluAddress, AlphaAddress});
        scanner.setAnswerWindow(500); // the simulators answer at once, from this process
        QObject::connect(list, qOverload<int>(&QComboBox::currentIndexChanged), &devices, &DeviceList::choose);
        QObject::connect(&scanner, &FourScren::sigend_datapack, &devices, &DeviceList::scanAnswered);
        QObject::connect(&devices, &DeviceList::deviceSelected, &link, [this] { link.send_read_all(); });
        QObject::connect(&devices, &DeviceList::readNeeded, &link, [this] { link.send_read_all(); });
        QObject::connect(&link, &Vanto7356_workdata::on_signals_7356Data, &devices, [this](const QByteArray &data) {
            if (const std::optional<StatusReport> r = StatusReport::fromFrame(data))
                devices.deviceReported(r->record.deviceName);
        });
    }

    // Scans and waits for the end of its answer window.
    bool scan()
    {
        const int before = finished.count();
        devices.scan();
        return waitFor([&] { return finished.count() > before; });
    }

    QString selected() const { return link.deviceAddress(); }

    // The application in the language of `locale` (empty: English), and
    // the line and the list follow, as the window's language switch makes them.
    void inLanguage(LanguageSwitch &language, const QString &locale)
    {
        QVERIFY(language.use(locale));
        status.retranslate();
        devices.refreshItems();
    }

    QWidget window;
    QComboBox *list = new QComboBox(&window);
    QPushButton *scanButton = new QPushButton(&window);
    QLabel *message = new QLabel(&window);
    FourScren scanner;
    Vanto7356_workdata link;
    StatusLine status{message};
    DeviceList devices{&scanner, &link, list, scanButton, &status};
    QSignalSpy finished{&scanner, &FourScren::scanFinished};
    QSignalSpy switching{&devices, &DeviceList::switchingDevice};
    QSignalSpy chosen{&devices, &DeviceList::deviceSelected};
    QSignalSpy readAgain{&devices, &DeviceList::readNeeded};
    QSignalSpy shown{&devices, &DeviceList::deviceShown};
};

} // namespace

class TestDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void scanListsByNameAndSelectsOne();
    void choiceStaysThroughRescans();
    void deviceMissingFromScanUntilHeardAgain();
    void silentDeviceUntilItAnswers();
};

void TestDeviceList::scanListsByNameAndSelectsOne()
{
    ListBench b;
    auto zulu = startedSim(ZuluAddress, QStringLiteral("ZULU"));
    auto alpha = startedSim(AlphaAddress, QStringLiteral("ALPHA"));
    QVERIFY(zulu->isListening() && alpha->isListening());
    // Alpha, the first listed, answers first: the device selected while the
    // scan runs is the one selected at its end.
    zulu->setAnswerDelay(200);

    QVERIFY(b.scan());
    QCOMPARE(b.status.text(), QStringLiteral("2 devices found"));
    QCOMPARE(items(b.list), (QStringList{Alpha, Zulu}));
    // One device is selected, the one the list shows, and only it is read.
    QVERIFY(b.selected() == ZuluAddress.toString() || b.selected() == AlphaAddress.toString());
    QVERIFY(b.list->currentText().endsWith(b.selected()));
    QCOMPARE(b.chosen.count(), 1);
    QCOMPARE(b.switching.count(), 1);
    QVERIFY(b.shown.count() >= 1);
    SimDevice *selected = b.selected() == ZuluAddress.toString() ? zulu.get() : alpha.get();
    SimDevice *other = selected == zulu.get() ? alpha.get() : zulu.get();
    QVERIFY(waitFor([&] { return selected->readAllRequests() == 1; }));
    QCOMPARE(other->readAllRequests(), 0);
    QVERIFY(b.devices.answering());

    // The message follows the language; the list's items have no language
    // while every device answers.
    LanguageSwitch language;
    b.inLanguage(language, QStringLiteral("zh_CN"));
    QCOMPARE(b.message->text(), QStringLiteral("找到 2 台设备"));
    QCOMPARE(items(b.list), (QStringList{Alpha, Zulu}));
}

void TestDeviceList::choiceStaysThroughRescans()
{
    ListBench b;
    auto zulu = startedSim(ZuluAddress, QStringLiteral("ZULU"));
    auto alpha = startedSim(AlphaAddress, QStringLiteral("ALPHA"));
    zulu->setAnswerDelay(200); // Alpha answers first: the scan reads only Alpha
    QVERIFY(b.scan());
    QCOMPARE(b.list->count(), 2);
    QCOMPARE(b.selected(), AlphaAddress.toString());
    QVERIFY(waitFor([&] { return alpha->readAllRequests() == 1; }));

    // The user picks Zulu (the second item), whichever the scan selected.
    b.list->setCurrentIndex(1);
    QCOMPARE(b.selected(), ZuluAddress.toString());
    QCOMPARE(b.chosen.last().at(0).toString(), ZuluAddress.toString());
    QVERIFY(waitFor([&] { return zulu->readAllRequests() >= 1; }));
    const int switches = b.switching.count();
    const int zuluReads = zulu->readAllRequests();
    const int alphaReads = alpha->readAllRequests();

    // Both answer again; Zulu stays chosen and is read once more, as a
    // device that answered a scan may have changed meanwhile.
    QVERIFY(b.scan());
    QCOMPARE(items(b.list), (QStringList{Alpha, Zulu}));
    QCOMPARE(b.list->currentIndex(), 1);
    QCOMPARE(b.selected(), ZuluAddress.toString());
    QCOMPARE(b.switching.count(), switches);
    QCOMPARE(b.readAgain.count(), 1);
    QVERIFY(waitFor([&] { return zulu->readAllRequests() == zuluReads + 1; }));
    QCOMPARE(alpha->readAllRequests(), alphaReads);
}

void TestDeviceList::deviceMissingFromScanUntilHeardAgain()
{
    ListBench b;
    auto zulu = startedSim(ZuluAddress, QStringLiteral("ZULU"));
    auto alpha = startedSim(AlphaAddress, QStringLiteral("ALPHA"));
    QVERIFY(b.scan());
    b.list->setCurrentIndex(1); // Zulu
    QCOMPARE(b.selected(), ZuluAddress.toString());
    QSignalSpy answering(&b.devices, &DeviceList::answeringChanged);

    // Zulu no longer answers: it stays listed and selected, marked, in
    // either language, and the scan counts only Alpha.
    zulu->setMute(true);
    QVERIFY(b.scan());
    QCOMPARE(items(b.list), (QStringList{Alpha, Zulu + NotAnswering}));
    QCOMPARE(b.selected(), ZuluAddress.toString());
    QVERIFY(!b.devices.answering());
    QVERIFY(!answering.isEmpty());
    QCOMPARE(b.status.text(), QStringLiteral("1 device found"));
    LanguageSwitch language;
    b.inLanguage(language, QStringLiteral("zh_CN"));
    QCOMPARE(b.list->itemText(1), Zulu + QStringLiteral("（没有应答）"));
    b.inLanguage(language, QString());

    // Heard again: no longer marked, and read.
    zulu->setMute(false);
    const int reads = zulu->readAllRequests();
    QVERIFY(b.scan());
    QCOMPARE(items(b.list), (QStringList{Alpha, Zulu}));
    QVERIFY(b.devices.answering());
    QVERIFY(waitFor([&] { return zulu->readAllRequests() > reads; }));
}

void TestDeviceList::silentDeviceUntilItAnswers()
{
    ListBench b;
    auto zulu = startedSim(ZuluAddress, QStringLiteral("ZULU"));
    b.scanner.setScanTargets({ZuluAddress});
    QSignalSpy reports(&b.link, &Vanto7356_workdata::on_signals_7356Data);
    QVERIFY(b.scan());
    QCOMPARE(b.selected(), ZuluAddress.toString());
    QVERIFY(waitFor([&] { return zulu->readAllRequests() == 1; }));
    // Its answer is in, so the read-all below is the one left unanswered.
    QVERIFY(waitFor([&] { return reports.count() == 1; }));

    // A read-all goes unanswered: the item and the status line say so.
    zulu->setMute(true);
    b.link.send_read_all();
    const QString silence = QStringLiteral("ZULU (127.0.0.2) is not answering");
    QVERIFY2(waitFor([&] { return b.message->text() == silence; }), qPrintable(b.message->text()));
    QCOMPARE(items(b.list), QStringList{Zulu + NotAnswering});
    QVERIFY(b.devices.silent());
    QVERIFY(!b.devices.answering());

    // It answers again: the mark goes and the line says so, in place of
    // whatever it said meanwhile.
    b.status.show([] { return QStringLiteral("newer"); });
    zulu->setMute(false);
    b.link.send_read_all();
    QVERIFY(waitFor([&] { return b.devices.answering(); }));
    QCOMPARE(items(b.list), QStringList{Zulu});
    QCOMPARE(b.message->text(), QStringLiteral("ZULU (127.0.0.2) answers again"));
}

QTEST_MAIN(TestDeviceList)
#include "tst_device_list.moc"
