// The function page's whole-device actions against the simulator: each
// reads the device first, asks before it acts (Cancel by default), and ends
// with a line that says how it went.

#include "look.h"
#include "pages_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QProcess>
#include <QSettings>
#include <QTimer>

using namespace Pages;

namespace {

const QString FileName = QStringLiteral("userSettings_qx7316.ini");

// Answers the next question the window asks: clicks `buttonName`, or
// presses Enter to take the default button when it is empty. Keeps the text
// that was asked.
class Answer
{
public:
    explicit Answer(const QString &buttonName) : button(buttonName)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { tryAnswer(); });
        timer.start();
    }
    bool asked() const { return !question.isEmpty(); }
    QString question;
    std::function<void()> meanwhile; // runs while the question is open, before the answer

private:
    void tryAnswer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("dialog_confirm"))
            return;
        timer.stop();
        question = box->text();
        if (meanwhile)
            meanwhile();
        if (button.isEmpty())
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->findChild<QPushButton *>(button)->click();
    }

    QString button;
    QTimer timer;
};

// Each action and how to start it on a bench whose device is ready.
struct Action {
    const char *name;
    const char *button;
    QByteArray frame;              // what it sends after a yes
    const char *asks;              // in the question
    const char *done;              // in the status line afterwards
};

QList<Action> actions()
{
    return {
        {"load defaults", "btn_page6_load_defaults", blockFrame(0xA6, defaultsRecord()), "factory settings",
         "Defaults loaded to QUAD SPLIT (127.0.0.2)"},
        {"save to custom 1", "btn_page6_save_to_custom1", frame1(0xA3, 1), "Overwrite preset Custom1 on QUAD SPLIT",
         "Saved to Custom1 on QUAD SPLIT (127.0.0.2)"},
        {"save to custom 2", "btn_page6_save_to_custom2", frame1(0xA3, 2), "Overwrite preset Custom2",
         "Saved to Custom2 on QUAD SPLIT (127.0.0.2)"},
        {"load settings", "btn_page6_load_settings", QByteArray(), "1 setting(s) differ",
         "Loaded 1 of 53 settings"},
        {"network apply", "btn_page6_apply", blockFrame(0xA7, hex("0a 00 00 05 ff ff ff 00 0a 00 00 01")),
         "127.0.0.2 \xe2\x86\x92 10.0.0.5", "10.0.0.5"},
    };
}

// A settings file one setting away from the device's (the layout), the
// questions on, the device found, and network fields a device may take.
bool readyForEveryAction(const TempWorkDir &dir, SimBench &b)
{
    {
        QSettings file(dir.file(FileName), QSettings::IniFormat);
        file.setValue(QStringLiteral("Page_Scale/Output_Layouts"), 4);
    }
    b.w.setConfirmActions(true);
    if (!b.start())
        return false;
    edit(b.w, "lineEdit_page6_ip_address")->setText(QStringLiteral("10.0.0.5"));
    edit(b.w, "lineEdit_page6_subnet_mask")->setText(QStringLiteral("255.255.255.0"));
    edit(b.w, "lineEdit_page6_gateway")->setText(QStringLiteral("10.0.0.1"));
    return true;
}

} // namespace

class TestPagesConfirm : public QObject
{
    Q_OBJECT

private slots:
    void questionGuardsEveryAction_data();
    void questionGuardsEveryAction();
    void silentDeviceGetsNothing_data();
    void silentDeviceGetsNothing();
    void loadSaysWhereTheFileCameFrom_data();
    void loadSaysWhereTheFileCameFrom();
    void addressOfAnotherListedDeviceIsRefused();
    void deviceThatKeepsItsAddressIsFoundThere();
};

void TestPagesConfirm::questionGuardsEveryAction_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("answer"); // a button's name, or empty for Enter
    QTest::addColumn<bool>("sent");
    for (int i = 0; i < actions().size(); ++i) {
        const QByteArray name = actions().at(i).name;
        QTest::newRow(name + ", yes") << i << "button_yes" << true;
        QTest::newRow(name + ", cancel") << i << "button_cancel" << false;
        QTest::newRow(name + ", Enter takes the default") << i << "" << false;
    }
}

void TestPagesConfirm::questionGuardsEveryAction()
{
    QFETCH(int, action);
    QFETCH(QString, answer);
    QFETCH(bool, sent);
    const Action a = actions().at(action);

    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(readyForEveryAction(dir, b));
    const SettingsRecord before = b.sim.record();

    Answer reply(answer);
    FileChoice file(FileChoice::TakeOffered); // Load Settings asks for its file first
    QVERIFY(press(b.w, a.button));
    QVERIFY(reply.asked());
    QVERIFY2(reply.question.contains(QString::fromUtf8(a.asks)), qPrintable(reply.question));
    QVERIFY2(reply.question.contains(QStringLiteral("QUAD SPLIT")), qPrintable(reply.question));

    const QList<QByteArray> frames = withoutReadAlls(b.framesAfterQuiet());
    if (!sent) {
        QCOMPARE(frames, QList<QByteArray>());
        QCOMPARE(b.sim.record().encode(), before.encode());
        QVERIFY2(b.w.statusMessage().contains(QStringLiteral("cancelled: nothing was sent to QUAD SPLIT (127.0.0.2)")),
                 qPrintable(b.w.statusMessage()));
        return;
    }
    QCOMPARE(frames.size(), 1);
    if (!a.frame.isEmpty())
        QCOMPARE(frames.first(), a.frame);
    else
        QCOMPARE(codeOf(frames.first()), quint8(0xA6));
    QVERIFY2(b.w.statusMessage().contains(QString::fromUtf8(a.done)), qPrintable(b.w.statusMessage()));
    QCOMPARE(button(b.w, a.button)->styleSheet(), QString::fromLatin1(Look::NormalButton));
}

void TestPagesConfirm::silentDeviceGetsNothing_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("whileAsked"); // silent from the press on, or only once asked
    for (int i = 0; i < actions().size(); ++i) {
        QTest::newRow(actions().at(i).name) << i << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, silent while asked").arg(QLatin1String(actions().at(i).name))))
            << i << true;
    }
}

// A device that stopped answering is not sent a change it may never show:
// not asked at all, or, silent while the question was open, read again on
// Yes and sent nothing.
void TestPagesConfirm::silentDeviceGetsNothing()
{
    QFETCH(int, action);
    QFETCH(bool, whileAsked);
    const Action a = actions().at(action);
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(readyForEveryAction(dir, b));
    // The device's time to answer, shortened from the product's 2 s.
    b.w.setActionTimes(200, 300);
    b.w.dataLink()->setReplyTimeout(300);

    Answer reply(QStringLiteral("button_yes"));
    if (whileAsked)
        reply.meanwhile = [&b] { b.sim.setMute(true); };
    else
        b.sim.setMute(true);
    FileChoice file(FileChoice::TakeOffered);
    b.framesAfterQuiet();
    QVERIFY(press(b.w, a.button));
    const QString told = QStringLiteral("QUAD SPLIT (127.0.0.2) is not answering — nothing was sent");
    QVERIFY2(waitFor([&] { return b.w.statusMessage().contains(told); }), qPrintable(b.w.statusMessage()));
    QCOMPARE(reply.asked(), whileAsked);
    QCOMPARE(withoutReadAlls(b.framesAfterQuiet()), QList<QByteArray>());
}

void TestPagesConfirm::loadSaysWhereTheFileCameFrom_data()
{
    // The file's [Device] group, in the question and in the line after the
    // load; %T stands for the time saved as this machine's clock shows it.
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("asked");  // empty: nothing about a source
    QTest::addColumn<QString>("said");
    const QByteArray studio = "[Device]\nName=STUDIO_A\nAddress=10.0.0.5\nFirmware=Ver 1.2.3.4\n";
    const QByteArray dated = studio + "Saved=2026-12-16T10:20:00Z\n";
    QTest::newRow("dated, English") << dated << 0 << "\nThe file was saved from STUDIO_A (10.0.0.5) on %T.\n"
                                    << " (saved from STUDIO_A (10.0.0.5) on %T)";
    QTest::newRow("dated, Chinese") << dated << 1 << "\n该文件于 %T 保存自 STUDIO_A (10.0.0.5)。\n"
                                    << "（于 %T 保存自 STUDIO_A (10.0.0.5)）";
    QTest::newRow("undated") << studio << 0 << "\nThe file was saved from STUDIO_A (10.0.0.5).\n"
                             << " (saved from STUDIO_A (10.0.0.5))";
    QTest::newRow("no group") << QByteArray() << 0 << "" << "";
}

void TestPagesConfirm::loadSaysWhereTheFileCameFrom()
{
    QFETCH(QByteArray, group);
    QFETCH(int, language);
    QFETCH(QString, asked);
    QFETCH(QString, said);
    const QString when = QDateTime::fromString(QStringLiteral("2026-12-16T10:20:00Z"), Qt::ISODate)
                             .toLocalTime()
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    asked.replace(QLatin1String("%T"), when);
    said.replace(QLatin1String("%T"), when);

    TempWorkDir dir;
    QVERIFY(dir.isValid());
    // One setting away from the device's: the layout.
    QVERIFY(TestSupport::writeBytes(dir.file(FileName), group + "[Page_Scale]\nOutput_Layouts=4\n"));
    SimBench b;
    b.w.setConfirmActions(true);
    QVERIFY(b.start());
    combo(b.w, "comboBox_language")->setCurrentIndex(language);

    Answer reply(QStringLiteral("button_yes"));
    FileChoice file(FileChoice::TakeOffered);
    QVERIFY(press(b.w, "btn_page6_load_settings"));

    QVERIFY(reply.asked());
    QVERIFY(b.waitFrames(2));
    QCOMPARE(codeOf(withoutReadAlls(b.framesAfterQuiet()).value(0)), quint8(0xA6));
    if (asked.isEmpty()) {
        QVERIFY2(!reply.question.contains(QStringLiteral("saved from")), qPrintable(reply.question));
        QVERIFY2(!b.w.statusMessage().contains(QStringLiteral("saved from")), qPrintable(b.w.statusMessage()));
        return;
    }
    QVERIFY2(reply.question.contains(asked), qPrintable(reply.question));
    QVERIFY2(b.w.statusMessage().contains(said), qPrintable(b.w.statusMessage()));
}

// Gives the loopback interface of this test's own network namespace the
// addresses given, for devices outside 127/8. Only where loopback is the only
// interface, which a private namespace is and a real host never is.
bool addLocalAddresses(const QStringList &addresses)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    if (interfaces.size() != 1 || !(interfaces.first().flags() & QNetworkInterface::IsLoopBack))
        return false;
    auto ip = [](const QStringList &args) { return QProcess::execute(QStringLiteral("ip"), args) == 0; };
    for (const QString &a : addresses)
        if (!ip({"addr", "add", a + QStringLiteral("/24"), "dev", "lo"}))
            return false;
    return true;
}

// Two devices would answer at one address. The devices sit on addresses
// of this host outside 127/8 (127/8 is no address to give a device); a
// simulator there would hear its own reports, so two bare sockets play them.
void TestPagesConfirm::addressOfAnotherListedDeviceIsRefused()
{
    if (!addLocalAddresses({QStringLiteral("10.66.0.2"), QStringLiteral("10.66.0.3")}))
        QSKIP("needs a network namespace of its own (run as root)");
    ProgramLook look;
    Vanto_Widget w;
    FakeDevice one(QHostAddress(QStringLiteral("10.66.0.2")));
    FakeDevice two(QHostAddress(QStringLiteral("10.66.0.3")));
    QVERIFY(one.bound() && two.bound());
    one.answerReadAll = two.answerReadAll = reportFrame(factoryReport().body());
    w.scanner()->setScanTargets({one.address(), two.address()});
    // The answers are given by hand: on a loaded machine the default window
    // may end before they leave, and the scan's end would move the selection.
    w.scanner()->setAnswerWindow(4 * WaitMs);
    QSignalSpy reports(w.dataLink(), &Vanto7356_workdata::on_signals_7356Data);
    button(w, "btn_scan")->click();
    QVERIFY(one.waitDiscovery() && two.waitDiscovery());
    one.answerDiscovery(QStringLiteral("ONE"));
    two.answerDiscovery(QStringLiteral("TWO"));
    QVERIFY(waitFor([&] { return combo(w, "comboBox_devName")->count() == 2 && reports.count() >= 1; }));
    const QString selected = w.dataLink()->deviceAddress();
    const QString taken = selected == one.address().toString() ? two.address().toString() : one.address().toString();
    QVERIFY(one.settle() && two.settle());
    const int before = one.commands().size() + two.commands().size();

    edit(w, "lineEdit_page6_ip_address")->setText(taken);
    edit(w, "lineEdit_page6_subnet_mask")->setText(QStringLiteral("255.255.255.0"));
    edit(w, "lineEdit_page6_gateway")->setText(QStringLiteral("10.66.0.1"));
    QVERIFY(press(w, "btn_page6_apply"));
    QVERIFY(one.settle() && two.settle());
    QCOMPARE(one.commands().size() + two.commands().size(), before);
    QCOMPARE(w.statusMessage(), QStringLiteral("Not sent: another device in the list already has this IP address"));
    combo(w, "comboBox_language")->setCurrentIndex(1);
    QCOMPARE(w.statusMessage(), QString::fromUtf8("未发送：列表中的另一台设备已经使用这个IP地址"));
}

// The simulator keeps its address when this host does not have the new one:
// the tool asks the new address for a while, then finds the device at the
// old one and says so.
void TestPagesConfirm::deviceThatKeepsItsAddressIsFoundThere()
{
    SimBench b;
    QVERIFY(b.start());
    edit(b.w, "lineEdit_page6_ip_address")->setText(QStringLiteral("10.0.0.5"));
    edit(b.w, "lineEdit_page6_subnet_mask")->setText(QStringLiteral("255.255.255.0"));
    edit(b.w, "lineEdit_page6_gateway")->setText(QStringLiteral("10.0.0.1"));
    QVERIFY(press(b.w, "btn_page6_apply"));
    QVERIFY2(b.w.statusMessage().contains(QStringLiteral("10.0.0.5")), qPrintable(b.w.statusMessage()));
    QVERIFY2(waitFor([&] { return b.w.statusMessage().contains(QStringLiteral("did not take")); }, 20000),
             qPrintable(b.w.statusMessage()));
    QCOMPARE(b.w.statusMessage(),
             QStringLiteral("QUAD SPLIT did not take the new address 10.0.0.5: it still answers at 127.0.0.2"));
    QCOMPARE(b.w.dataLink()->deviceAddress(), DeviceAddress.toString());
    QVERIFY(combo(b.w, "comboBox_devName")->currentText().endsWith(DeviceAddress.toString()));
}

QTEST_MAIN(TestPagesConfirm)
#include "tst_pages_confirm.moc"
