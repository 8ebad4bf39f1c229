// The function page's whole-device actions as a part of their own: the real
// link and the simulator, plain buttons, no window. Each reads the device,
// asks, sends exactly its frame after a yes and nothing otherwise, refuses
// a press while another action runs, and ends with a line saying how it went.

#include "action_bench.h"

#include <QNetworkInterface>
#include <QProcess>

using namespace Actions;

class TestDeviceActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void actionSendsItsFrameOnlyAfterYes_data();
    void actionSendsItsFrameOnlyAfterYes();
    void pressWhileAnotherRunsIsRefused_data();
    void pressWhileAnotherRunsIsRefused();
    void nothingIsSentWithoutADevice();
    void moveIsFollowed_data();
    void moveIsFollowed();

private:
    bool ownNetwork = false; // loopback is this namespace's one interface
};

void TestDeviceActions::initTestCase()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    ownNetwork = interfaces.size() == 1 && (interfaces.first().flags() & QNetworkInterface::IsLoopBack);
}

namespace {

// Each whole-device action on the bench, what it sends after a yes, and its lines.
struct ActionRow {
    const char *name;
    std::function<void(ActionBench &)> press;
    QPushButton ActionBench::*button;
    QByteArray frame;
    const char *done;
    const char *cancelled;
};

QList<ActionRow> actionRows()
{
    return {
        {"load defaults", [](ActionBench &b) { b.whole->loadDefaults(); }, &ActionBench::loadDefaults, blockFrame(0xA6, defaultsRecord()),
         "Defaults loaded to DESK (127.0.0.2)", "Load Defaults cancelled: nothing was sent to DESK (127.0.0.2)"},
        {"save to custom 1", [](ActionBench &b) { b.whole->saveToCustom(1); }, &ActionBench::custom1, frame1(0xA3, 1),
         "Saved to Custom1 on DESK (127.0.0.2)", "Save to Custom1 cancelled: nothing was sent to DESK (127.0.0.2)"},
        {"save to custom 2", [](ActionBench &b) { b.whole->saveToCustom(2); }, &ActionBench::custom2, frame1(0xA3, 2),
         "Saved to Custom2 on DESK (127.0.0.2)", "Save to Custom2 cancelled: nothing was sent to DESK (127.0.0.2)"},
    };
}

} // namespace

void TestDeviceActions::actionSendsItsFrameOnlyAfterYes_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("yes");
    for (int i = 0; i < actionRows().size(); ++i) {
        QTest::newRow(QByteArray(actionRows().at(i).name) + ", yes") << i << true;
        QTest::newRow(QByteArray(actionRows().at(i).name) + ", cancel") << i << false;
    }
}

void TestDeviceActions::actionSendsItsFrameOnlyAfterYes()
{
    QFETCH(int, action);
    QFETCH(bool, yes);
    const ActionRow row = actionRows().at(action);
    ActionBench b;
    QVERIFY(b.start());
    const SettingsRecord before = b.sim->record();
    const QByteArray pagesBefore = b.pages.encode();

    row.press(b);
    QVERIFY(b.running());
    QVERIFY(answer(yes ? QStringLiteral("button_yes") : QStringLiteral("button_cancel")));
    QVERIFY(b.waitEnded());

    if (!yes) {
        QCOMPARE(b.changesAfterQuiet(), QList<QByteArray>());
        QCOMPARE(b.sim->record().encode(), before.encode());
        QCOMPARE(b.pages.encode(), pagesBefore);
        QCOMPARE(b.line(), QString::fromUtf8(row.cancelled));
        return;
    }
    QCOMPARE(b.changesAfterQuiet(), QList<QByteArray>{row.frame});
    QCOMPARE(b.line(), QString::fromUtf8(row.done));
    QCOMPARE((b.*row.button).styleSheet(), QString::fromLatin1(Look::NormalButton));
    if (action == 0) {
        // The defaults went into the pages too, and the pages' record is what left.
        QCOMPARE(b.pages.encode(), defaultsRecord());
        QCOMPARE(b.sim->record().encode(), defaultsRecord());
    }
}

void TestDeviceActions::pressWhileAnotherRunsIsRefused_data()
{
    QTest::addColumn<bool>("reading"); // else asking
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("refusal");
    const QStringList refusals = {
        "Save to Custom1 not done: Load Defaults is still running",
        "Network change not done: Load Defaults is still running",
        "Apply not done: Load Defaults is still running",
        "Load Settings not done: Load Defaults is still running",
        "Save Settings not done: Load Defaults is still running",
        "Load Defaults not done: Load Defaults is still running",
    };
    for (const bool reading : {true, false})
        for (int i = 0; i < refusals.size(); ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(reading ? "reading" : "asking", refusals.at(i))))
                << reading << i << refusals.at(i);
}

// The running action ends as the user confirmed it: its frame alone leaves,
// and its line is the last.
void TestDeviceActions::pressWhileAnotherRunsIsRefused()
{
    QFETCH(bool, reading);
    QFETCH(int, second);
    QFETCH(QString, refusal);
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    ActionBench b;
    QVERIFY(b.start());
    b.address.setText(QStringLiteral("10.0.0.5"));
    b.mask.setText(QStringLiteral("255.255.255.0"));
    b.gateway.setText(QStringLiteral("10.0.0.1"));
    FileChoice file(FileChoice::TakeOffered); // would take a file, were a dialog opened

    if (reading)
        b.sim->setMute(true);
    b.whole->loadDefaults();
    if (reading)
        QVERIFY(waitFor([&] { return b.frames.contains(readAllRequest()); }));
    else
        QVERIFY(waitFor([] { return openQuestion() != nullptr; }));

    const std::function<void()> presses[] = {
        [&] { b.whole->saveToCustom(1); }, [&] { b.whole->applyNetwork(); }, [&] { b.whole->applyRecord(); },
        [&] { b.files->load(); },          [&] { b.files->save(); },         [&] { b.whole->loadDefaults(); },
    };
    presses[second]();
    QCOMPARE(b.line(), refusal);
    QCOMPARE(file.shown, 0);
    QCOMPARE(b.changesAfterQuiet(), QList<QByteArray>());
    QVERIFY(b.running());

    if (reading) {
        b.sim->setMute(false);
        b.link.send_read_all(); // as the next poll would
    }
    QVERIFY(answer(QStringLiteral("button_yes")));
    QVERIFY(b.waitEnded());
    QCOMPARE(b.changesAfterQuiet(), QList<QByteArray>{blockFrame(0xA6, defaultsRecord())});
    QCOMPARE(b.line(), QStringLiteral("Defaults loaded to DESK (127.0.0.2)"));
    QCOMPARE(file.shown, 0);
}

// No device selected: each action says so, and nothing at all leaves.
void TestDeviceActions::nothingIsSentWithoutADevice()
{
    ActionBench b;
    QString why;
    QVERIFY2(b.sim->start(&why), qPrintable(why));
    b.address.setText(QStringLiteral("10.0.0.5"));
    b.mask.setText(QStringLiteral("255.255.255.0"));
    b.gateway.setText(QStringLiteral("10.0.0.1"));
    const struct {
        std::function<void()> press;
        const char *line;
    } rows[] = {
        {[&] { b.whole->loadDefaults(); }, "Load Defaults not done: no device is selected — scan first"},
        {[&] { b.whole->saveToCustom(2); }, "Save to Custom2 not done: no device is selected — scan first"},
        {[&] { b.whole->applyNetwork(); }, "Network change not done: no device is selected — scan first"},
    };
    for (const auto &row : rows) {
        row.press();
        QVERIFY(!b.running());
        QCOMPARE(b.line(), QString::fromUtf8(row.line));
    }
    QVERIFY(b.settle());
    QCOMPARE(b.frames, QList<QByteArray>());
}

namespace {

bool run(const QString &program, const QStringList &args)
{
    return QProcess::execute(program, args) == 0;
}

// The simulator program in a namespace of the test's own, joined to this
// one by a veth pair (10.67.0.0/24), where it holds 10.67.0.2 and 10.67.0.9.
class MovableDevice
{
public:
    bool start()
    {
        holder.start(QStringLiteral("unshare"), {"-n", "sleep", "120"});
        if (!holder.waitForStarted())
            return false;
        const QString pid = QString::number(holder.processId());
        // The new namespace exists once `sleep` runs in it.
        if (!waitFor([&] { return QFileInfo(QStringLiteral("/proc/%1/ns/net").arg(pid)).exists()
                                  && run("nsenter", {"-t", pid, "-n", "true"}); }))
            return false;
        const QString nsenter = QStringLiteral("nsenter");
        bool ok = run("ip", {"link", "add", "qxact0", "type", "veth", "peer", "name", "qxactd"})
                  && run("ip", {"link", "set", "qxactd", "netns", pid})
                  && run("ip", {"addr", "add", "10.67.0.1/24", "dev", "qxact0"})
                  && run("ip", {"link", "set", "qxact0", "up"})
                  && run(nsenter, {"-t", pid, "-n", "ip", "link", "set", "lo", "up"});
        for (const char *a : {"10.67.0.2/24", "10.67.0.9/24"})
            ok = ok && run(nsenter, {"-t", pid, "-n", "ip", "addr", "add", a, "dev", "qxactd"});
        ok = ok && run(nsenter, {"-t", pid, "-n", "ip", "link", "set", "qxactd", "up"});
        if (!ok)
            return false;
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(nsenter, {"-t", pid, "-n", QStringLiteral(SIM_PATH), "--bind", "10.67.0.2", "--name", "DESK"});
        return sim.waitForStarted();
    }
    ~MovableDevice()
    {
        for (QProcess *p : {&sim, &holder}) {
            p->kill();
            p->waitForFinished(5000);
        }
        run("ip", {"link", "del", "qxact0"}); // the next case makes the pair anew
    }
    QProcess sim;

private:
    QProcess holder;
};

} // namespace

void TestDeviceActions::moveIsFollowed_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("answersAt");
    QTest::addColumn<QStringList>("moves");
    QTest::newRow("moves") << "10.67.0.9" << "DESK now answers at 10.67.0.9" << "10.67.0.9"
                           << QStringList{"10.67.0.2 -> 10.67.0.9"};
    // Not an address of the device's host: it keeps the old one.
    QTest::newRow("keeps its address") << "10.67.0.7"
                                       << "DESK did not take the new address 10.67.0.7: it still answers at 10.67.0.2"
                                       << "10.67.0.2" << QStringList();
}

// The network Apply sends the new address, then follows the device there;
// the list learns where it answers now.
void TestDeviceActions::moveIsFollowed()
{
    QFETCH(QString, to);
    QFETCH(QString, line);
    QFETCH(QString, answersAt);
    QFETCH(QStringList, moves);
    if (!ownNetwork)
        QSKIP("needs a network namespace of its own (run as root)");
    MovableDevice device;
    QVERIFY(device.start());

    ActionBench b;
    DeviceAction::Times times = b.action->times();
    times.moveRetryMs = 50;
    times.moveAttempts = QTest::currentDataTag() == QByteArray("moves") ? 400 : 3;
    times.replyMs = 2000;
    b.action->setTimes(times);
    const QHostAddress old(QStringLiteral("10.67.0.2"));
    b.listed = {old.toIPv4Address()};
    b.link.select_device(old.toString(), ValueCodes::DeviceId4, ValueCodes::DeviceId5);
    // The simulator may still be starting: a few asks, each bounded.
    for (int i = 0; i < 20 && !b.shown; ++i) {
        b.link.send_read_all();
        waitFor([&] { return b.shown.has_value(); }, 500);
    }
    QVERIFY2(b.shown, device.sim.readAll().constData());

    b.address.setText(to);
    b.mask.setText(QStringLiteral("255.255.255.0"));
    b.gateway.setText(QStringLiteral("10.67.0.1"));
    b.whole->applyNetwork();
    QVERIFY(answer(QStringLiteral("button_yes")));
    QVERIFY(b.waitEnded());
    QVERIFY2(b.lines.contains(QStringLiteral("Network settings sent to DESK (10.67.0.2)")),
             qPrintable(b.lines.join('\n')));


    QVERIFY2(waitFor([&] { return b.line() == line; }, 20000), qPrintable(b.lines.join('\n')));
    QCOMPARE(b.link.deviceAddress(), answersAt);
    QCOMPARE(b.moves, moves);
    QCOMPARE(b.whole->movingFrom(), QString());
}

QTEST_MAIN(TestDeviceActions)
#include "tst_device_actions.moc"
