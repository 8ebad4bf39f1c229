// The window ends up showing what the device reports: every change is read
// back once the changes pause, the selected device is read every few
// seconds, and a report leaves alone what the user is in the middle of.

#include "pages_fixture.h"
#include "device_settings.h"

using namespace Pages;

namespace {
// The silence that makes a device "not answering", shortened from the
// product's 2 s so that the tests need not wait it out.
constexpr int SilenceMs = 300;
} // namespace

class TestReadBack : public QObject
{
    Q_OBJECT

private slots:
    void changeIsConfirmed_data();
    void changeIsConfirmed();
    void silentDeviceIsReportedAtOnce();
    void pollingShowsChangesMadeElsewhere();
    void pollingNoticesALostDevice();
    void reportSparesTheFieldBeingEdited();
    void renameShowsInTheList();
    void textTheDeviceReportsInPart();
};

void TestReadBack::changeIsConfirmed_data()
{
    QTest::addColumn<bool>("deviceTakesIt");
    QTest::newRow("the device takes the change") << true;
    QTest::newRow("the device keeps its value") << false;
}

// One read-all after a burst of changes, and the widgets end as the device
// reports; a value the device kept is named.
void TestReadBack::changeIsConfirmed()
{
    QFETCH(bool, deviceTakesIt);
    SimBench b;
    b.w.setReadBack(true);
    QVERIFY(b.start());
    QVERIFY(waitFor([&] { return !b.w.scanner()->isScanning(); })); // its line said
    b.sim.setIgnoreCommands(!deviceTakesIt);
    QComboBox *format = combo(b.w, "comboBox_page2_output_format");
    QComboBox *colour = combo(b.w, "comboBox_page3_text_color_2");

    format->setCurrentIndex(3);
    format->setCurrentIndex(4);
    colour->setCurrentIndex(6);
    const int reports = b.reports.count();
    QVERIFY(waitFor([&] { return b.reports.count() > reports; }));
    QList<QByteArray> sent = b.framesAfterQuiet();
    QCOMPARE(sent.count(readAllRequest()), 1);
    QCOMPARE(sent.last(), readAllRequest()); // after every change

    if (deviceTakesIt) {
        QCOMPARE(format->currentIndex(), 4);
        QCOMPARE(colour->currentIndex(), 6);
        // The news replaces the scan's line.
        QCOMPARE(b.w.statusMessage(),
                 QStringLiteral("QUAD SPLIT (127.0.0.2) took output.format = 1080p24, umd.2.text.color = Yellow"));
        return;
    }
    QCOMPARE(format->currentIndex(), 0);
    QCOMPARE(colour->currentIndex(), 7);
    QCOMPARE(b.w.statusMessage(),
             QStringLiteral("QUAD SPLIT (127.0.0.2) kept output.format = 1080p60, umd.2.text.color = White"));
    combo(b.w, "comboBox_language")->setCurrentIndex(1);
    QCOMPARE(b.w.statusMessage(),
             QString::fromUtf8("QUAD SPLIT (127.0.0.2) 保留了 output.format = 1080p60, umd.2.text.color = White"));
}

// No answer within the reply time of a change: the status line says so
// then, not at the next press of STATUS, with the change as the user made
// it and the device's last reported value, which the pages show again.
void TestReadBack::silentDeviceIsReportedAtOnce()
{
    SimBench b;
    b.w.setReadBack(true);
    b.w.dataLink()->setReplyTimeout(SilenceMs);
    QVERIFY(b.start());
    QVERIFY(waitFor([&] { return !b.w.scanner()->isScanning(); })); // its line said
    b.sim.setMute(true);
    button(b.w, "btn_mode5")->click();
    const QString silent = QStringLiteral("QUAD SPLIT (127.0.0.2) is not answering: layout = input1-right-three-left "
                                          "not confirmed — it last reported layout = quad");
    QVERIFY2(waitFor([&] { return b.w.statusMessage() == silent; }, 3000), qPrintable(b.w.statusMessage()));
    QVERIFY(iconImage(button(b.w, "btn_mode1")) == resourceImage(1, true));
    QVERIFY(iconImage(button(b.w, "btn_mode5")) == resourceImage(5, false));
}

void TestReadBack::pollingShowsChangesMadeElsewhere()
{
    SimBench b;
    b.w.setReadBack(true);
    QVERIFY(b.start());
    QVERIFY(waitFor([&] { return !b.w.scanner()->isScanning(); })); // its line said
    b.w.setPollInterval(300);
    // Another tool changes the layout and the border colour.
    QVERIFY(b.poke(frame1(0x94, 7)));
    QVERIFY(b.poke(frame1(0x93, 2)));
    QVERIFY(waitFor([&] { return combo(b.w, "comboBox_page2_border_color")->currentIndex() == 2; }));
    // Applied silently, and nothing is sent back because of it.
    QCOMPARE(b.w.statusMessage(), QStringLiteral("1 device found"));
    QList<QByteArray> sent = b.framesAfterQuiet();
    sent.removeAll(readAllRequest());
    QCOMPARE(sent, QList<QByteArray>());
}

void TestReadBack::pollingNoticesALostDevice()
{
    SimBench b;
    b.w.setReadBack(true);
    QVERIFY(b.start());
    QVERIFY(waitFor([&] { return !b.w.scanner()->isScanning(); })); // its line said
    b.w.dataLink()->setReplyTimeout(SilenceMs);
    b.w.setPollInterval(300);
    b.sim.setMute(true);
    // Within one interval plus the time a device has to answer.
    const QString silent = QStringLiteral("QUAD SPLIT (127.0.0.2) is not answering");
    QVERIFY2(waitFor([&] { return b.w.statusMessage() == silent; }, 3000), qPrintable(b.w.statusMessage()));
    QVERIFY(!TestSupport::find<QWidget>(&b.w, QStringLiteral("stackedWidget"))->isEnabled());
    QVERIFY(combo(b.w, "comboBox_devName")->currentText().endsWith(QStringLiteral("(not answering)")));
    // Back again: the next poll's report says so.
    b.sim.setMute(false);
    QVERIFY(waitFor([&] { return b.w.statusMessage() == QStringLiteral("QUAD SPLIT (127.0.0.2) answers again"); }));
    QVERIFY(TestSupport::find<QWidget>(&b.w, QStringLiteral("stackedWidget"))->isEnabled());
}

void TestReadBack::reportSparesTheFieldBeingEdited()
{
    SimBench b;
    b.w.setReadBack(true);
    QVERIFY(b.start());
    QVERIFY(waitFor([&] { return !b.w.scanner()->isScanning(); })); // its line said
    b.w.show();
    QLineEdit *text = edit(b.w, "lineEdit_page3_content_1");
    button(b.w, "btn_overlay")->click();
    text->setFocus();
    QVERIFY(waitFor([&] { return text->hasFocus(); }, 1000));
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("Half typ"));
    // The device's text changes elsewhere meanwhile, and is reported.
    QVERIFY(b.poke(frame1Block(0x99, 0, QByteArray("X\0Y\0", 4))));
    QVERIFY(b.refresh());
    QCOMPARE(text->text(), QStringLiteral("Half typ"));
    QCOMPARE(edit(b.w, "lineEdit_page3_content_2")->text(), QStringLiteral("SDI 2"));
}

void TestReadBack::renameShowsInTheList()
{
    SimBench b;
    b.w.setReadBack(true);
    QVERIFY(b.start());
    QVERIFY(waitFor([&] { return !b.w.scanner()->isScanning(); })); // its line said
    QComboBox *list = combo(b.w, "comboBox_devName");
    QCOMPARE(list->currentText(), QStringLiteral("QUAD SPLIT------127.0.0.2"));
    // Renamed by another tool: the next report renames the list's item.
    QVERIFY(b.poke(blockFrame(0x91, QByteArray("STUDIO_A", 9))));
    QVERIFY(b.refresh());
    QCOMPARE(list->currentText(), QStringLiteral("STUDIO_A------127.0.0.2"));
    QCOMPARE(list->count(), 1);
}

QTEST_MAIN(TestReadBack)
// A Chinese UMD text goes out as typed; the device reports the low byte of
// each character back. The window keeps the text, counts the report as
// agreeing, and says once what the device can report.
void TestReadBack::textTheDeviceReportsInPart()
{
    SimBench b;
    b.w.setReadBack(true);
    QVERIFY(b.start());
    QVERIFY(waitFor([&] { return !b.w.scanner()->isScanning(); }));
    button(b.w, "btn_overlay")->click();
    QLineEdit *line = edit(b.w, "lineEdit_page3_content_2");
    const QString text = QString::fromUtf8("\xe6\xbc\x94\xe6\x92\xad\xe5\xae\xa4 2"); // U+6F14 U+64AD U+5BA4
    typeAndReturn(line, text);
    const int reports = b.reports.count();
    QVERIFY(waitFor([&] { return b.reports.count() > reports; }));
    const QList<QByteArray> sent = b.framesAfterQuiet();
    QCOMPARE(sent.first(), frame1Block(0x99, 1, DeviceSettings::umdTextBytes(text)));
    QCOMPARE(sent.last(), readAllRequest());
    QCOMPARE(b.sim.record().umd[1].text, text);

    QCOMPARE(line->text(), text);
    const QString told = b.w.statusMessage();
    QVERIFY2(told.contains(QStringLiteral("reports only the low byte of each character")) && !told.contains(QLatin1String("kept")),
             qPrintable(told));
    // Reports that agree with it leave the text as typed.
    QVERIFY(b.refresh());
    QCOMPARE(line->text(), text);
    // Told once: the next such text says nothing more.
    const QString other = QString::fromUtf8("\xe6\x9c\xba 3");
    typeAndReturn(line, other);
    QVERIFY(waitFor([&] { return b.sim.record().umd[1].text == other; }));
    QVERIFY(b.settle());
    QCOMPARE(b.w.statusMessage(), QStringLiteral("QUAD SPLIT (127.0.0.2) took umd.2.text = \"") + other + QLatin1Char('"'));
    QCOMPARE(line->text(), other);

    // The device changed elsewhere: the window shows what it reports.
    QVERIFY(b.poke(frame1Block(0x99, 1, QByteArray("A\0B\0", 4))));
    QVERIFY(b.refresh());
    QCOMPARE(line->text(), QStringLiteral("AB"));
}

#include "tst_read_back.moc"
