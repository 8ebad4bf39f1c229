// The window on a network that is less than friendly: what the status line
// says about scans, port 7000, a second copy of the tool and a silent
// device, in both languages; addresses the user adds; and a rescan that must
// not move the selection to whichever device answers first.
//
// The user's configuration goes to a temporary directory (XDG_CONFIG_HOME,
// set in main before anything reads it), never to the real user's files.

#include "pages_fixture.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLockFile>
#include <QMenu>
#include <QNetworkInterface>
#include <QProcess>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace Pages;

namespace {

// The port the scanner tries first. The "scan port taken" row occupies it, and that row's expected
// texts spell out 7001, so the two must change together.
constexpr quint16 ScanPort = 7001;
// Put into the child's environment by secondCopyWorksThroughTheFirst. main checks whether it is
// set and ignores its value.
const char FirstCopyVariable[] = "QX_NETWORK_FIRST_COPY";

// Sending to the defaults (the broadcast address among them) is only safe
// in a namespace of the test's own, with nothing but loopback.
bool onlyLoopback()
{
    // One interface without the loopback flag is enough for false, and an empty list gives true.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces)
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            return false;
    return true;
}

QComboBox *languageList(const Vanto_Widget &w) { return combo(w, QStringLiteral("comboBox_language")); }

// The status line in English and in Chinese; the language is English again after.
QPair<QString, QString> bothLanguages(Vanto_Widget &w)
{
    // Index 1 is Chinese and 0 English. The situation is not repeated between the two readings, so
    // the window has to reword the message it is already showing when the language changes.
    languageList(w)->setCurrentIndex(1);
    const QString chinese = w.statusMessage();
    languageList(w)->setCurrentIndex(0);
    return {w.statusMessage(), chinese};
}

QAction *addAction(Vanto_Widget &w)
{
    // The menu is not opened on screen; its signal is emitted by hand. Callers use the returned
    // action without a null check, so the object names here must match the window's.
    auto *menu = w.findChild<QMenu *>(QStringLiteral("menu_scan"));
    emit menu->aboutToShow(); // filled as when the user opens it
    return menu->findChild<QAction *>(QStringLiteral("action_add_scan_address"));
}

QList<QAction *> removeActions(Vanto_Widget &w)
{
    // The signal goes to the outer menu, and the submenu's entries are read straight after it.
    // Disabled entries are left out, so a submenu holding just its "(none)" placeholder gives an
    // empty list.
    auto *menu = w.findChild<QMenu *>(QStringLiteral("menu_scan"));
    emit menu->aboutToShow();
    QList<QAction *> out;
    const auto actions = menu->findChild<QMenu *>(QStringLiteral("menu_remove_scan_address"))->actions();
    for (QAction *a : actions)
        if (a->isEnabled())
            out << a;
    return out;
}

// Adds an address through the SCANNING menu and its input dialog, as a user would.
void typeAddress(Vanto_Widget &w, const QString &text)
{
    // trigger() has to return with the dialog still open, since the next line looks the dialog up.
    // A dialog run in its own blocking loop would hang here.
    addAction(w)->trigger();
    auto *dialog = w.findChild<QInputDialog *>(QStringLiteral("dialog_scan_address"));
    // On failure this returns from the helper alone; the calling test goes on and has to notice
    // through its own checks.
    QVERIFY(dialog);
    dialog->setTextValue(text);
    dialog->accept();
    // Running the deferred deletion here keeps the lookup by name in a second call from finding
    // the finished dialog of the first.
    QTest::qWait(0); // the dialog deletes itself later
}

// Devices a row of a table needs; gone after each test function.
std::vector<std::unique_ptr<SimDevice>> rowDevices;

// Starts a simulator that outlives the row's lambda, because messages() reads the status line
// after the lambda has returned. rowDevices owns it, and the pointer stays valid as the vector
// grows. Null means it did not start; the object still waits in the vector for cleanup().
SimDevice *rowDevice(const QHostAddress &address, bool discoveryTwice = false)
{
    SimDeviceOptions o = SimBench::simOptions();
    o.bindAddress = address;
    o.faults.discoveryTwice = discoveryTwice;
    rowDevices.push_back(std::make_unique<SimDevice>(o));
    return rowDevices.back()->start() ? rowDevices.back().get() : nullptr;
}

void clearUserConfig()
{
    // A default QSettings finds its file through the organization and application names and
    // XDG_CONFIG_HOME, all set in main. Run without them, this would clear a different file.
    QSettings settings;
    settings.clear();
    settings.sync();
}

} // namespace

using Situation = std::function<void(Vanto_Widget *&, std::unique_ptr<Vanto_Widget> &)>;
// addColumn and QFETCH pass values through Qt's meta types, so the function type is declared to
// them. A situation puts the window into the owner and hands out a plain pointer to it, which lets
// the window outlive the lambda.
Q_DECLARE_METATYPE(Situation)

class TestNetworkWindow : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each data row as well as each plain test, so an added address, last
    // device or window position cannot leak from one row to the next.
    void init() { clearUserConfig(); }
    // Runs after a failed row too, which frees the simulators' addresses for the next one. The
    // windows are locals of the tests and are already gone by then.
    void cleanup() { rowDevices.clear(); }

    void configurationStaysInTheTestDirectory();
    void messages_data();
    void messages();
    void addedAddressesAreAskedAndKept();
    void invalidAddressesAreRefused_data();
    void invalidAddressesAreRefused();
    void silentDeviceIsReportedAndCleared();
    void rescanKeepsSelection_data();
    void rescanKeepsSelection();
    void lastDeviceIsChosenAgain();
    void secondCopyWorksThroughTheFirst();
};

void TestNetworkWindow::configurationStaysInTheTestDirectory()
{
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Checked first because every path starts with an empty string: without this the next check
    // would pass with the variable unset.
    QVERIFY(!home.isEmpty());
    QVERIFY2(QSettings().fileName().startsWith(home), qPrintable(QSettings().fileName()));
}

// Each row puts the window into one situation; the status line must say the
// expected text in each language.
void TestNetworkWindow::messages_data()
{
    // The rows only store their lambdas here; messages() runs them later, one window per row. The
    // helpers below are therefore captured by value, as this function has returned by the time
    // they are called.
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    // The port state is already decided when this returns, as the rows that check it right
    // afterwards show. Whatever should disturb port 7000 or its lock must be in place before the
    // call.
    auto makeWindow = [](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &owner) {
        owner = std::make_unique<Vanto_Widget>();
        w = owner.get();
    };
    // Clicks and waits for the scan to end. A failed check leaves just this inner lambda;
    // messages() catches it through currentTestFailed().
    auto scanAndWait = [](Vanto_Widget *w) {
        button(*w, QStringLiteral("btn_scan"))->click();
        QVERIFY(waitFor([w] { return !w->scanner()->isScanning(); }));
    };

    // Returns right after the click, so the scan is still running when the status line is read.
    // Setting the targets replaces the defaults, which keeps the broadcast address out of these
    // rows.
    QTest::newRow("scanning") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        makeWindow(w, o);
        w->scanner()->setScanTargets({DeviceAddress});
        button(*w, QStringLiteral("btn_scan"))->click();
    }) << QStringLiteral("Scanning…") << QStringLiteral("正在扫描…");

    // No simulator is started, so the scan runs its full answer window and ends with an empty
    // list.
    QTest::newRow("nobody answers") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        makeWindow(w, o);
        w->scanner()->setScanTargets({DeviceAddress});
        scanAndWait(w);
    }) << QStringLiteral("No device answered — check the network cable, the firewall, or add the device's address")
       << QStringLiteral("没有设备应答 — 请检查网线、防火墙，或添加设备的地址");

    // The simulator is up before the window scans. One device takes the singular wording, the next
    // row the plural.
    QTest::newRow("one device") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        QVERIFY(rowDevice(DeviceAddress));
        makeWindow(w, o);
        w->scanner()->setScanTargets({DeviceAddress});
        scanAndWait(w);
    }) << QStringLiteral("1 device found") << QStringLiteral("找到 1 台设备");

    QTest::newRow("two devices, one of them answering twice")
        << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
               // Both simulators have discoveryTwice set, yet the list must hold 2 entries and the
               // text must say 2: devices are counted, not answers.
               QVERIFY(rowDevice(DeviceAddress, true) && rowDevice(SecondDeviceAddress, true));
               makeWindow(w, o);
               w->scanner()->setScanTargets({DeviceAddress, SecondDeviceAddress});
               scanAndWait(w);
               QCOMPARE(combo(*w, QStringLiteral("comboBox_devName"))->count(), 2);
           })
        << QStringLiteral("2 devices found") << QStringLiteral("找到 2 台设备");

    // No route to it inside the test's namespace: the send fails at once.
    QTest::newRow("scan cannot be sent") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        makeWindow(w, o);
        w->scanner()->setScanTargets({QHostAddress(QStringLiteral("10.99.0.1"))});
        button(*w, QStringLiteral("btn_scan"))->click();
        // Checked without any wait: a scan whose send failed must not stay open, or the status
        // line would go on saying that it is scanning.
        QVERIFY(!w->scanner()->isScanning());
    }) << QStringLiteral("The scan could not be sent: no network is reachable — check the network cable and settings")
       << QStringLiteral("无法发送扫描请求：没有可用的网络 — 请检查网线和网络设置");

    QTest::newRow("scan port taken") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        static QUdpSocket holder;
        // The socket is static, so a run that failed between bind and close would leave it bound.
        // Closing it first lets the bind below succeed again.
        holder.close();
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, ScanPort));
        makeWindow(w, o);
        w->scanner()->setScanTargets({DeviceAddress});
        button(*w, QStringLiteral("btn_scan"))->click();
        QVERIFY(w->scanner()->scanPortTaken());
        // The scan still goes out, from a port other than 7001, which is why the expected text
        // begins with the ordinary scanning message.
        QVERIFY(w->scanner()->scanPort() != ScanPort);
        // The port is free again before the texts are read. The warning belongs to the scan that
        // started while it was taken and has to outlast the release.
        holder.close();
    }) << QStringLiteral("Scanning… Scan port 7001 is taken: scanning from another port, a firewall may block the answers")
       << QStringLiteral("正在扫描… 扫描端口 7001 已被占用：改用其他端口扫描，防火墙可能拦截设备的应答");

    QTest::newRow("port 7000 held") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        // Bound before the window exists, and released when the lambda returns. The status line is
        // read after that, so it must keep reporting what the window met when it opened the port.
        QUdpSocket holder; // no sharing
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, Port));
        makeWindow(w, o);
        QCOMPARE(w->dataLink()->portState(), Vanto7356_workdata::PortState::HeldByOtherProgram);
    }) << QStringLiteral("Another program holds port 7000: device reports cannot be received — close the other "
                         "program and restart this tool")
       << QStringLiteral("另一个程序占用了端口 7000：无法接收设备的状态报告 — 请关闭该程序后重新启动本工具");

    // Two messages at once: the scan result comes first and the port warning follows, so a
    // finished scan must not wipe out the warning. English joins them with a full stop and a
    // space, Chinese with its own full stop and no space.
    QTest::newRow("port 7000 held, then a scan finds nobody")
        << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
               QUdpSocket holder;
               QVERIFY(holder.bind(QHostAddress::AnyIPv4, Port));
               makeWindow(w, o);
               w->scanner()->setScanTargets({DeviceAddress});
               scanAndWait(w);
           })
        << QStringLiteral("No device answered — check the network cable, the firewall, or add the device's address. "
                          "Another program holds port 7000: device reports cannot be received — close the other "
                          "program and restart this tool")
        << QStringLiteral("没有设备应答 — 请检查网线、防火墙，或添加设备的地址。另一个程序占用了端口 7000："
                          "无法接收设备的状态报告 — 请关闭该程序后重新启动本工具");

    // The lock another copy would hold, held here.
    QTest::newRow("another copy") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        // A bare lock with no program relaying behind it gives OtherCopyRunning. With a real first
        // copy the state is Relayed instead, as secondCopyWorksThroughTheFirst checks. tryLock(0)
        // does not wait, so a lock already held fails the row at once.
        QLockFile lock(Vanto7356_workdata::instanceLockPath());
        QVERIFY(lock.tryLock(0));
        makeWindow(w, o);
        QCOMPARE(w->dataLink()->portState(), Vanto7356_workdata::PortState::OtherCopyRunning);
        QVERIFY(!w->dataLink()->isBound());
    }) << QStringLiteral("Another copy of this tool is running and receives the device reports — close one of them")
       << QStringLiteral("本工具的另一个副本正在运行并接收设备的状态报告 — 请关闭其中一个");

    QTest::newRow("no lock file can be made") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        QTemporaryDir dir;
        // Declared after dir, so it is destroyed first, while the folder still exists. The window
        // has to be built inside this scope to meet the changed environment.
        TestSupport::ScopedEnvironment environment;
        QVERIFY(TestSupport::withoutRuntimeFolder(environment, dir.path()));
        makeWindow(w, o);
        QCOMPARE(w->dataLink()->portState(), Vanto7356_workdata::PortState::LockUnavailable);
        QVERIFY(!w->dataLink()->isBound());
    }) << QStringLiteral("This tool cannot create its lock file for port 7000 in the user's runtime folder "
                         "(XDG_RUNTIME_DIR): device reports cannot be received — check that folder's permissions "
                         "and restart this tool")
       << QStringLiteral("本工具无法在用户的运行时目录（XDG_RUNTIME_DIR）中为端口 7000 创建锁文件：无法接收设备的"
                         "状态报告 — 请检查该目录的权限后重新启动本工具");

    QTest::newRow("not an address") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        makeWindow(w, o);
        // Common address parsers accept the short form 10.1 and read it as 10.0.0.1. Here it must
        // be refused, with the text quoted as typed.
        typeAddress(*w, QStringLiteral("10.1"));
    }) << QStringLiteral("Not a device address: \"10.1\" — enter four numbers 0-255 with dots, like 192.168.1.20")
       << QStringLiteral("不是设备地址：\"10.1\" — 请输入用点分隔的四个 0-255 的数字，例如 192.168.1.20");

    QTest::newRow("address added") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        makeWindow(w, o);
        // The blanks around the address are part of the test: the message must show it trimmed. No
        // scan is started, so nothing needs to exist at 10.20.0.7.
        typeAddress(*w, QStringLiteral(" 10.20.0.7 "));
    }) << QStringLiteral("Every scan now also asks 10.20.0.7") << QStringLiteral("每次扫描都会询问 10.20.0.7");

    QTest::newRow("address removed") << Situation([=](Vanto_Widget *&w, std::unique_ptr<Vanto_Widget> &o) {
        makeWindow(w, o);
        typeAddress(*w, QStringLiteral("10.20.0.7"));
        const QList<QAction *> remove = removeActions(*w);
        // Guards the next line, since first() must not be called on an empty list.
        QCOMPARE(remove.size(), 1);
        remove.first()->trigger();
    }) << QStringLiteral("Scans no longer ask 10.20.0.7") << QStringLiteral("扫描不再询问 10.20.0.7");
}

// Runs one row: builds the situation, then compares the status line in both languages. The window
// is owned here, so it lives until both texts have been read.
void TestNetworkWindow::messages()
{
    QFETCH(Situation, situation);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    ProgramLook look;
    std::unique_ptr<Vanto_Widget> owner;
    Vanto_Widget *w = nullptr;
    situation(w, owner);
    // A failed check inside the situation returns from that lambda alone. If rowDevice() fails in
    // the "one device" row, for example, makeWindow is not reached and w is still null, so going
    // on would dereference it.
    if (QTest::currentTestFailed())
        return;
    const QPair<QString, QString> said = bothLanguages(*w);
    QCOMPARE(said.first, english);
    QCOMPARE(said.second, chinese);
}

void TestNetworkWindow::addedAddressesAreAskedAndKept()
{
    // This test clicks scan with the default targets, and those begin with the broadcast address.
    if (!onlyLoopback())
        QSKIP("a default scan also broadcasts: run as root, in the test's own network namespace");
    ProgramLook look;
    FakeDevice added(SecondDeviceAddress);
    QVERIFY(added.bound());
    {
        // The first run of the tool. Its window is destroyed at the end of the block, so what the
        // second window knows can come only from the saved settings.
        Vanto_Widget w;
        QCOMPARE(removeActions(w), QList<QAction *>()); // only "(none)", disabled
        typeAddress(w, QStringLiteral("127.0.0.3"));
        typeAddress(w, QStringLiteral("127.0.0.3")); // once is enough
        QCOMPARE(w.rememberedScanAddresses(), QStringList{QStringLiteral("127.0.0.3")});
    }
    // The next run remembers it, and a default scan asks it besides the broadcasts.
    Vanto_Widget w;
    QCOMPARE(w.rememberedScanAddresses(), QStringList{QStringLiteral("127.0.0.3")});
    const QList<QHostAddress> targets = w.scanner()->getScanTargets();
    // The broadcast stays first and the remembered address is added to the defaults instead of
    // replacing them.
    QCOMPARE(targets.first(), QHostAddress(QHostAddress::Broadcast));
    QVERIFY(targets.contains(SecondDeviceAddress));
    // This run's own addresses are asked as well, but not kept.
    w.addScanAddresses({QHostAddress(QStringLiteral("127.0.0.4"))});
    QVERIFY(w.scanner()->getScanTargets().contains(QHostAddress(QStringLiteral("127.0.0.4"))));

    button(w, QStringLiteral("btn_scan"))->click();
    QVERIFY(added.waitDiscovery());
    added.answerDiscovery(QStringLiteral("QX7316"));
    // One read-all shows that the device that answered was selected and asked for its settings
    // once.
    QVERIFY(waitFor([&] { return added.count(readAllRequest()) == 1; }));
    // The device answers as QX7316, but the list shows QUAD SPLIT followed by its address.
    QCOMPARE(combo(w, QStringLiteral("comboBox_devName"))->currentText(),
             QStringLiteral("QUAD SPLIT------127.0.0.3"));

    // Removed through the menu: gone from the file and from the next scan.
    const QList<QAction *> remove = removeActions(w);
    QCOMPARE(remove.size(), 1);
    QCOMPARE(remove.first()->text(), QStringLiteral("127.0.0.3"));
    remove.first()->trigger();
    QCOMPARE(w.rememberedScanAddresses(), QStringList());
    QVERIFY(!w.scanner()->getScanTargets().contains(SecondDeviceAddress));
    // Read through a fresh QSettings, so the removal is checked in the stored settings and not
    // just in the window's own list.
    QCOMPARE(QSettings().value(QStringLiteral("scan/addresses")).toStringList(), QStringList());
    // Nothing of it in the function page's settings file.
    QVERIFY(!QFileInfo::exists(QStringLiteral("userSettings_qx7316.ini")));
}

void TestNetworkWindow::invalidAddressesAreRefused_data()
{
    QTest::addColumn<QString>("text");
    for (const char *text : {"", "10.1", "10.0.0.256", "10.0.0.1.5", "host.example", "0.0.0.0", "224.0.0.1",
                             "255.255.255.255", "10.0.0.-1", "1e1.0.0.1", "::1", "10.0.0.1; rm -rf ~"})
        QTest::newRow(text[0] ? text : "empty") << QString::fromLatin1(text);
}

void TestNetworkWindow::invalidAddressesAreRefused()
{
    QFETCH(QString, text);
    ProgramLook look;
    Vanto_Widget w;
    typeAddress(w, text);
    // Only the beginning is compared, because the message goes on to quote the text of the row.
    QVERIFY2(w.statusMessage().startsWith(QStringLiteral("Not a device address")), qPrintable(w.statusMessage()));
    QCOMPARE(w.rememberedScanAddresses(), QStringList());
    QCOMPARE(QSettings().value(QStringLiteral("scan/addresses")).toStringList(), QStringList());
}

void TestNetworkWindow::silentDeviceIsReportedAndCleared()
{
    SimBench b;
    // Set before start(), so the limit of 1 report counts from the beginning: the device can be
    // read once and then falls silent.
    b.sim.setStopAfterReports(1);
    QVERIFY(b.start());
    const QString silent = QStringLiteral("QUAD SPLIT (127.0.0.2) is not answering");

    // Asked again, it stays silent: the status line says so within 2.5 s.
    button(b.w, QStringLiteral("btn_status"))->click();
    // Passes only if the message stays away for the whole first second. The next wait adds 1500
    // ms, 2500 ms in total, so a message due at 2 s falls into the second wait with about 500 ms
    // to spare.
    QVERIFY(!waitFor([&] { return b.w.statusMessage() == silent; }, 1000)); // not before its 2 s
    QVERIFY2(waitFor([&] { return b.w.statusMessage() == silent; }, 1500), qPrintable(b.w.statusMessage()));
    QCOMPARE(bothLanguages(b.w).second, QStringLiteral("QUAD SPLIT (127.0.0.2) 没有应答"));

    // It answers again: the next report says so.
    b.sim.setStopAfterReports(-1);
    QVERIFY(b.refresh());
    QCOMPARE(b.w.statusMessage(), QStringLiteral("QUAD SPLIT (127.0.0.2) answers again"));
}

void TestNetworkWindow::rescanKeepsSelection_data()
{
    QTest::addColumn<bool>("selectedAnswers");
    QTest::newRow("the selected device answers after another one") << true;
    QTest::newRow("the selected device does not answer") << false;
}

// Issue: with 127.0.0.2 selected, a rescan where 127.0.0.3 answered first
// moved the selection there and sent it a read-all.
void TestNetworkWindow::rescanKeepsSelection()
{
    QFETCH(bool, selectedAnswers);
    FakeBench bench;
    FakeDevice other(SecondDeviceAddress);
    QVERIFY(bench.dev.bound() && other.bound());
    bench.w.scanner()->setScanTargets({DeviceAddress, SecondDeviceAddress});
    QComboBox *list = combo(bench.w, QStringLiteral("comboBox_devName"));
    // wait() accepts only a signal that arrives after it is called, so each wait below has to
    // begin while its scan is still running.
    QSignalSpy finished(bench.w.scanner(), &FourScren::scanFinished);
    // The selected device answers read-alls by itself with this report. Discovery answers are
    // given by hand, which lets the test choose who comes first.
    bench.dev.answerReadAll = reportFrame(factoryReport().body());

    QVERIFY(bench.discover());
    QVERIFY(other.waitDiscovery());
    other.answerDiscovery(QStringLiteral("Studio B"));
    QVERIFY(waitFor([&] { return list->count() == 2; }));
    // The first scan must be over before the second click, or the rescan would overlap it.
    QVERIFY(finished.wait(WaitMs));
    QCOMPARE(bench.w.dataLink()->deviceAddress(), QStringLiteral("127.0.0.2"));
    // Drops the frames of the first scan, so the counts below concern the rescan alone.
    bench.dev.frames.clear();
    other.frames.clear();

    button(bench.w, QStringLiteral("btn_scan"))->click();
    // Both devices have been asked before either one answers, so the order of the answers is
    // entirely the test's.
    QVERIFY(waitFor([&] { return bench.dev.count(scanRequest()) == 1 && other.count(scanRequest()) == 1; }));
    other.answerDiscovery(QStringLiteral("Studio B"));
    QVERIFY(waitFor([&] { return bench.w.scanner()->GetDevCount() == 1; }));
    QCOMPARE(bench.w.dataLink()->deviceAddress(), QStringLiteral("127.0.0.2"));
    QCOMPARE(list->currentText(), QStringLiteral("QUAD SPLIT------127.0.0.2"));
    if (selectedAnswers) {
        // Leaves a gap after the other device's answer, long enough for a wrong switch of the
        // selection to happen and be caught.
        QTest::qWait(50);
        bench.dev.answerDiscovery(QStringLiteral("QX7316"));
        QVERIFY(waitFor([&] { return bench.w.scanner()->GetDevCount() == 2; }));
    }
    QVERIFY(finished.wait(WaitMs));
    QVERIFY(bench.dev.settle() && other.settle());

    QWidget *pages = TestSupport::find<QWidget>(&bench.w, QStringLiteral("stackedWidget"));
    QCOMPARE(bench.w.dataLink()->deviceAddress(), QStringLiteral("127.0.0.2"));
    // The other device did receive a scan request in this round, so commands() does not count
    // those. Anything in the list would mean that it was addressed as the selected device.
    QCOMPARE(other.commands(), QList<QByteArray>());
    // Two entries in both rows. When the selected device is silent the scanner has found 1, and
    // the window keeps the silent one listed beside it.
    QCOMPARE(list->count(), 2);
    if (selectedAnswers) {
        // It answered the scan: its settings are read again.
        QCOMPARE(list->currentText(), QStringLiteral("QUAD SPLIT------127.0.0.2"));
        QCOMPARE(bench.dev.commands(), QList<QByteArray>{readAllRequest()});
        QVERIFY(pages->isEnabled());
    } else {
        // The scan is over without it: it stays in hand, listed as not
        // answering, its pages disabled, until the user switches.
        QCOMPARE(list->currentText(), QStringLiteral("QUAD SPLIT------127.0.0.2 (not answering)"));
        QCOMPARE(bench.dev.commands(), QList<QByteArray>());
        QVERIFY(!pages->isEnabled());
        combo(bench.w, QStringLiteral("comboBox_language"))->setCurrentIndex(1);
        QCOMPARE(list->currentText(), QString::fromUtf8("QUAD SPLIT------127.0.0.2（没有应答）"));
        // It answers again: listed and usable as before.
        button(bench.w, QStringLiteral("btn_status"))->click();
        // The status button works although the pages are disabled. The report it brings back has
        // to enable them and remove the suffix; the plain entry reads the same in Chinese, which
        // is still set here.
        QVERIFY(waitFor([&] { return pages->isEnabled(); }));
        QCOMPARE(list->currentText(), QStringLiteral("QUAD SPLIT------127.0.0.2"));
    }
}

void TestNetworkWindow::lastDeviceIsChosenAgain()
{
    FakeDevice first(DeviceAddress), last(SecondDeviceAddress);
    QVERIFY(first.bound() && last.bound());
    ProgramLook look;
    QPoint where(123, 45);
    {
        Vanto_Widget w;
        w.scanner()->setScanTargets({SecondDeviceAddress});
        w.show();
        w.move(where);
        where = w.pos(); // as the window system placed it
        button(w, QStringLiteral("btn_scan"))->click();
        QVERIFY(last.waitDiscovery());
        last.answerDiscovery(QStringLiteral("QX7316"));
        QVERIFY(waitFor([&] { return last.count(readAllRequest()) == 1; }));
    }
    // The first window is gone by now, so this is what it left for the next run.
    QCOMPARE(QSettings().value(QStringLiteral("devices/last")).toString(), QStringLiteral("127.0.0.3"));
    QPoint kept;
    QVERIFY(UserConfig::windowPosition(&kept));
    QCOMPARE(kept, where);
    first.frames.clear();
    last.frames.clear();

    // Next run: another device answers first, the last one is chosen all the same.
    Vanto_Widget w;
    w.scanner()->setScanTargets({DeviceAddress, SecondDeviceAddress});
    button(w, QStringLiteral("btn_scan"))->click();
    // Both requests are in before the first answer goes out, so the second device is late by the
    // test's choice and not by chance.
    QVERIFY(first.waitDiscovery() && last.waitDiscovery());
    first.answerDiscovery(QStringLiteral("QX7316"));
    QVERIFY(waitFor([&] { return w.scanner()->GetDevCount() == 1; }));
    // Gives a window that picks the first answer time to send its read-all, which the final check
    // on the first device would then find.
    QTest::qWait(50);
    last.answerDiscovery(QStringLiteral("QX7316"));
    QVERIFY(waitFor([&] { return last.count(readAllRequest()) == 1; }));
    QCOMPARE(w.dataLink()->deviceAddress(), QStringLiteral("127.0.0.3"));
    QVERIFY(first.settle());
    QCOMPARE(first.commands(), QList<QByteArray>());
}

// A real second process: this test program started again as the first copy
// (see main), in this namespace. This process is the second copy.
void TestNetworkWindow::secondCopyWorksThroughTheFirst()
{
    // The simulator lives in this process, so it can answer the first copy only while this process
    // handles events.
    SimDevice sim(SimBench::simOptions());
    QVERIFY(sim.start());
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Goes into the child's environment alone; this process does not see it and stays an ordinary
    // test run.
    env.insert(QString::fromLatin1(FirstCopyVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("QX_TEST_SHARED_NETWORK"), QStringLiteral("1")); // stay in this namespace
    first.setProcessEnvironment(env);
    // The child's error output goes straight to the test's own, while its standard output stays
    // readable for counting reports.
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(first.waitForStarted(WaitMs));
    // Each read empties the pipe, so the bytes are collected in seen and the whole is counted
    // again. A "report" line split between two reads is then still counted once.
    auto reportsOfFirst = [&first, seen = QByteArray()]() mutable {
        seen += first.readAllStandardOutput();
        return int(seen.count("report\n"));
    };
    // Waiting for a report means that the first copy already has port 7000 and its device. If the
    // second window were created earlier, it could take the port itself.
    QVERIFY2(waitFor([&] { return reportsOfFirst() >= 1; }, 3 * WaitMs), "the first copy got no report");

    {
        ProgramLook look;
        Vanto_Widget second;
        // The first copy shares the port: the second sends and hears through it.
        QCOMPARE(second.dataLink()->portState(), Vanto7356_workdata::PortState::Relayed);
        QVERIFY2(!second.statusMessage().startsWith(QStringLiteral("Another copy of this tool is running")),
                 qPrintable(second.statusMessage()));
        second.scanner()->setScanTargets({DeviceAddress});
        QSignalSpy secondReports(second.dataLink(), &Vanto7356_workdata::on_signals_7356Data);
        // The first copy's scan is already in the simulator's count, so the comparison is with
        // this value and not with zero.
        const int scansBefore = sim.discoveryRequests();
        button(second, QStringLiteral("btn_scan"))->click();
        QVERIFY(waitFor([&] { return sim.discoveryRequests() > scansBefore; }));
        QVERIFY(waitFor([&] { return second.dataLink()->deviceAddress() == DeviceAddress.toString(); }));
        // It reads the device through the first copy, and its pages open.
        QVERIFY(waitFor([&] { return secondReports.count() >= 1; }, 2 * WaitMs));
        QVERIFY(waitFor([&] { return TestSupport::find<QWidget>(&second, QStringLiteral("stackedWidget"))->isEnabled(); }));
        // The first copy keeps its reports.
        const int readAllsBefore = sim.readAllRequests();
        // Taken just before the command, so that reports caused by the second copy's earlier work
        // are not mistaken for the answer to it.
        const int firstBefore = reportsOfFirst();
        // The newline ends the line for the child's fgets; without it the child would go on
        // waiting.
        first.write("refresh\n");
        QVERIFY(waitFor([&] { return reportsOfFirst() > firstBefore; }, 2 * WaitMs));
        QVERIFY(sim.readAllRequests() > readAllsBefore);
    }
    first.write("quit\n");
    QVERIFY(first.waitForFinished(WaitMs));
    // 0 is the answer to "quit". The child ends with 1 when it could not bind port 7000 and with 2
    // when its 20 s limit ran out.
    QCOMPARE(first.exitCode(), 0);
}

// The first copy for secondCopyWorksThroughTheFirst: a window that scans
// the device at 127.0.0.2, prints "report" for every report it gets and
// reads "refresh" and "quit" from its input.
static int runFirstCopy(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Startup::prepareApplication();
    Vanto_Widget w;
    // The parent must not have a window open at this point, or this copy would not be the one
    // holding the port.
    if (w.dataLink()->portState() != Vanto7356_workdata::PortState::Bound) {
        std::fprintf(stderr, "first copy: port 7000 not bound\n");
        return 1;
    }
    QObject::connect(w.dataLink(), &Vanto7356_workdata::on_signals_7356Data, [] {
        std::printf("report\n");
        // Standard output is a pipe here and is buffered in blocks; without the flush the parent
        // would see no report until much later.
        std::fflush(stdout);
    });
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        // End of input counts as "quit", so the child also stops when the parent closes the pipe
        // or dies. The parent sends one command and waits for its effect, because the notifier
        // watches the descriptor and not the lines stdio has already read ahead.
        if (!std::fgets(line, sizeof line, stdin) || std::strncmp(line, "quit", 4) == 0)
            QApplication::exit(0);
        else if (std::strncmp(line, "refresh", 7) == 0)
            w.findChild<QPushButton *>(QStringLiteral("btn_status"))->click();
    });
    QTimer::singleShot(20000, &app, [] { QApplication::exit(2); }); // bounded, whatever happens
    // Set before the click, so this copy asks the simulator alone and does not broadcast.
    w.scanner()->setScanTargets({DeviceAddress});
    w.findChild<QPushButton *>(QStringLiteral("btn_scan"))->click();
    return app.exec();
}

int main(int argc, char *argv[])
{
    // Declared first and so destroyed last: the folder is removed after the application and the
    // test object are gone.
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    // The first copy passes through here too and gets a folder of its own, so the two copies do
    // not share settings.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("QX7316 test"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_network_window"));
    if (qEnvironmentVariableIsSet(FirstCopyVariable))
        return runFirstCopy(argc, argv);
    TempWorkDir work; // the window's settings file, if any, lands here
    QApplication app(argc, argv);
    TestNetworkWindow test;
    // Returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_network_window.moc"
