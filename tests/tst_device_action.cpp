// One whole-device action at a time: a press while another action reads the
// device, asks or pauses is refused and sends nothing, the running action
// ends as the user confirmed it, and the window waits for nothing inside a
// click (no nested event loop anywhere in the window's code).

#include "pages_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QSettings>

using namespace Pages;

namespace {

const QString FileName = QStringLiteral("userSettings_qx7316.ini");

// The question the window has open, or null.
QMessageBox *openQuestion()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->objectName() == QLatin1String("dialog_confirm") ? box : nullptr;
}

} // namespace

class TestDeviceAction : public QObject
{
    Q_OBJECT

private slots:
    void pressWhileAnotherRunsIsRefused_data();
    void pressWhileAnotherRunsIsRefused();
    void nextActionRunsOnceTheFirstEnded();
    void noNestedEventLoop();
};

void TestDeviceAction::pressWhileAnotherRunsIsRefused_data()
{
    QTest::addColumn<bool>("reading"); // else asking
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("done");
    const QString loaded = QStringLiteral("Defaults loaded to QUAD SPLIT (127.0.0.2)");
    const QString loadedZh = QString::fromUtf8("已将出厂设置加载到 QUAD SPLIT (127.0.0.2)");
    for (const bool reading : {true, false}) {
        const QByteArray phase = reading ? "while reading, " : "while asking, ";
        QTest::newRow(phase + "load settings") << reading << "btn_page6_load_settings" << 0
                                               << "Load Settings not done: Load Defaults is still running" << loaded;
        QTest::newRow(phase + "load settings, Chinese")
            << reading << "btn_page6_load_settings" << 1
            << QString::fromUtf8("未执行加载设置：加载默认设置仍在进行") << loadedZh;
        QTest::newRow(phase + "save settings") << reading << "btn_page6_save_settings" << 0
                                               << "Save Settings not done: Load Defaults is still running" << loaded;
        QTest::newRow(phase + "save to custom 1")
            << reading << "btn_page6_save_to_custom1" << 0
            << "Save to Custom1 not done: Load Defaults is still running" << loaded;
        QTest::newRow(phase + "network apply") << reading << "btn_page6_apply" << 0
                                               << "Network change not done: Load Defaults is still running" << loaded;
        QTest::newRow(phase + "whole-record apply") << reading << "btn_page6_apply_2" << 0
                                                    << "Apply not done: Load Defaults is still running" << loaded;
        QTest::newRow(phase + "load defaults again")
            << reading << "btn_page6_load_defaults" << 0
            << "Load Defaults not done: Load Defaults is still running" << loaded;
    }
}

void TestDeviceAction::pressWhileAnotherRunsIsRefused()
{
    QFETCH(bool, reading);
    QFETCH(QString, second);
    QFETCH(int, language);
    QFETCH(QString, refusal);
    QFETCH(QString, done);

    TempWorkDir dir;
    QVERIFY(dir.isValid());
    {
        // A file one setting away from the device's: Load Settings would send it.
        QSettings file(dir.file(FileName), QSettings::IniFormat);
        file.setValue(QStringLiteral("Page_Scale/Output_Layouts"), 4);
    }
    SimBench b;
    b.w.setConfirmActions(true);
    // The read waits for the report however slow the machine is.
    b.w.setActionTimes(0, 60000);
    QVERIFY(b.start());
    combo(b.w, "comboBox_language")->setCurrentIndex(language);
    // Network fields the device may take, so the network Apply would send.
    edit(b.w, "lineEdit_page6_ip_address")->setText(QStringLiteral("10.0.0.5"));
    edit(b.w, "lineEdit_page6_subnet_mask")->setText(QStringLiteral("255.255.255.0"));
    edit(b.w, "lineEdit_page6_gateway")->setText(QStringLiteral("10.0.0.1"));
    const SettingsRecord before = b.sim.record();
    FileChoice file(FileChoice::TakeOffered); // would take a file, were a dialog opened

    if (reading)
        b.sim.setMute(true);
    button(b.w, "btn_page6_load_defaults")->click();
    if (reading)
        QVERIFY(waitFor([&] { return b.frames.contains(readAllRequest()); }));
    else
        QVERIFY(waitFor([] { return openQuestion() != nullptr; }));
    QVERIFY(b.w.deviceActionRunning());

    QVERIFY(button(b.w, second)->isEnabled());
    button(b.w, second)->click();
    QCOMPARE(b.w.statusMessage(), refusal);
    QCOMPARE(file.shown, 0);
    QCOMPARE(withoutReadAlls(b.framesAfterQuiet()), QList<QByteArray>());
    QCOMPARE(b.sim.record().encode(), before.encode());
    QVERIFY(b.w.deviceActionRunning());

    if (reading) {
        // The device answers again: the read ends, and the question follows.
        b.sim.setMute(false);
        QVERIFY(b.refresh());
        QVERIFY(waitFor([] { return openQuestion() != nullptr; }));
    }
    openQuestion()->findChild<QPushButton *>(QStringLiteral("button_yes"))->click();
    QVERIFY(waitFor([&] { return !b.w.deviceActionRunning(); }));

    QCOMPARE(withoutReadAlls(b.framesAfterQuiet()), QList<QByteArray>{blockFrame(0xA6, defaultsRecord())});
    QCOMPARE(b.sim.record().encode(), defaultsRecord());
    QCOMPARE(b.w.statusMessage(), done);
    QCOMPARE(file.shown, 0);
}

// Once Load Defaults has said how it ended, Load Settings runs as usual.
void TestDeviceAction::nextActionRunsOnceTheFirstEnded()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    {
        QSettings file(dir.file(FileName), QSettings::IniFormat);
        file.setValue(QStringLiteral("Page_Scale/Output_Layouts"), 4);
    }
    SimBench b;
    QVERIFY(b.start());

    QVERIFY(press(b.w, "btn_page6_load_defaults"));
    QCOMPARE(b.w.statusMessage(), QStringLiteral("Defaults loaded to QUAD SPLIT (127.0.0.2)"));
    QCOMPARE(b.sim.record().encode(), defaultsRecord());

    FileChoice file(FileChoice::TakeOffered);
    QVERIFY(press(b.w, "btn_page6_load_settings"));
    QCOMPARE(file.shown, 1);
    QVERIFY2(b.w.statusMessage().startsWith(QStringLiteral("Loaded 1 of 53 settings from ")),
             qPrintable(b.w.statusMessage()));
    const QList<QByteArray> sent = withoutReadAlls(b.framesAfterQuiet());
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.first(), blockFrame(0xA6, defaultsRecord()));
    QByteArray fromFile = defaultsRecord();
    fromFile[2] = 4; // the layout
    QCOMPARE(sent.last(), blockFrame(0xA6, fromFile));
    QCOMPARE(b.sim.record().encode(), fromFile);
}

// Every step of an action goes on from a signal or a timer: nothing in the
// window's code, nor in the link under it, waits inside a click.
void TestDeviceAction::noNestedEventLoop()
{
    QStringList checked;
    QStringList found;
    for (const QString &folder : {QStringLiteral("/ui"), QStringLiteral("/ui/pages"), QStringLiteral("/link")}) {
        QDirIterator it(QStringLiteral(SOURCE_DIR) + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
            const QByteArray source = f.readAll();
            checked << path;
            for (const char *nested : {"QEventLoop", ".exec()", "->exec()", "processEvents"})
                if (source.contains(nested))
                    found << path + QLatin1Char(':') + QLatin1String(nested);
        }
    }
    QVERIFY2(checked.size() > 10, qPrintable(checked.join(QLatin1Char(' '))));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestDeviceAction)
#include "tst_device_action.moc"
