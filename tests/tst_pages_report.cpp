// A device's status report as the window takes it: what each field turns
// into, what happens with values no list has, reports too short to hold every
// field, and the sending gate that the first report opens.

#include "pages_fixture.h"

using namespace Pages;

namespace {

// Body byte offsets of the report fields the tests write directly.
constexpr int NameAt = 12;   // 17 bytes
// The name field ends where the first UMD block starts: 12 + 17 = 29, the same offset as 2 + 27 in
// the UMD text test.
constexpr int NameSize = 17;

// Puts a raw name into a finished report body and leaves its size unchanged. Working on bytes lets
// a test place characters after a zero or fill the field completely.
QByteArray withName(QByteArray body, const QByteArray &name)
{
    QByteArray field = name.left(NameSize);
    // The padding is needed because replacing 17 bytes with fewer would shrink the body and shift
    // each later field. "QX7316" gets 11 zeros; a name of 17 bytes or more gets none.
    field.append(QByteArray(NameSize - field.size(), '\0'));
    body.replace(NameAt, NameSize, field);
    return body;
}

// Collects the lists that a report sets: 5 single ones and 11 for each of 4 inputs, 49 in total. A
// list added to the report has to be added here too, or the test for unknown values will not check
// it.
QVector<QComboBox *> allLists(const QObject &w)
{
    QVector<QComboBox *> lists{combo(w, QStringLiteral("comboBox_page2_output_format")),
                               combo(w, QStringLiteral("comboBox_page2_border_color")),
                               combo(w, QStringLiteral("comboBox_page2_border_enable")),
                               combo(w, QStringLiteral("comboBox_page6_character_size")),
                               combo(w, QStringLiteral("comboBox_page2_switch_source"))};
    for (int n = 1; n <= 4; ++n) {
        for (const char *stem : {"comboBox_page3_umd_enable_", "comboBox_page3_position_", "comboBox_page3_text_color_",
                                 "comboBox_page3_background_color_", "comboBox_page4_meter_enable_",
                                 "comboBox_page4_position_", "comboBox_page4_channel_", "comboBox_page5_status_enable_",
                                 "comboBox_page5_position_", "comboBox_page5_text_color_",
                                 "comboBox_page5_background_color_"})
            lists << combo(w, QLatin1String(stem) + QString::number(n));
    }
    return lists;
}

} // namespace

// Qt Test runs the private slots, and a slot with a matching _data slot runs once per row. Each
// run builds its own FakeBench, so no window or device state passes from one row to the next.
class TestPagesReport : public QObject
{
    Q_OBJECT

private slots:
    void firmwareText_data();
    void firmwareText();
    void customName_data();
    void customName();
    void outputStatus_data();
    void outputStatus();
    void meterPosition_data();
    void meterPosition();
    void audioSource_data();
    void audioSource();
    void umdTextsReachEditsAndPreview();
    void valuesNoListHasLeaveListsEmpty();
    void shortReportIsIgnored();
    void firstReportOpensSendingGate();
};

void TestPagesReport::firmwareText_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("text");
    QTest::newRow("12 34") << 12 << 34 << QStringLiteral("Ver 1.2.3.4");
    QTest::newRow("0 5") << 0 << 5 << QStringLiteral("Ver 0.0.0.5");
    // The first part of a byte may have two digits: 255 gives 25 and 5, not three separate digits.
    QTest::newRow("255 9") << 255 << 9 << QStringLiteral("Ver 25.5.0.9");
}

void TestPagesReport::firmwareText()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, text);
    FakeBench bench;
    QVERIFY(bench.discover());
    StatusReport r = factoryReport();
    r.firmware[0] = quint8(a);
    r.firmware[1] = quint8(b);
    QVERIFY(bench.report(r));
    QCOMPARE(edit(bench.w, QStringLiteral("lineEdit_page1_firmware_version"))->text(), text);
}

// The factory name is replaced by a display name when it is wholly in upper or wholly in lower
// case. Other spellings are shown as they arrive.
void TestPagesReport::customName_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("shown");
    QTest::newRow("factory name") << QByteArray("QX7316") << QStringLiteral("QUAD SPLIT");
    QTest::newRow("factory name, lower case") << QByteArray("qx7316") << QStringLiteral("QUAD SPLIT");
    QTest::newRow("mixed case is a name") << QByteArray("Qx7316") << QStringLiteral("Qx7316");
    // The comparison covers the whole name, so one that merely starts with the factory name is
    // kept.
    QTest::newRow("longer name") << QByteArray("QX7316B") << QStringLiteral("QX7316B");
    // The device sends one byte, 0xFC, for the letter that the expected text spells with two UTF-8
    // bytes. Reading the field as UTF-8 would fail here.
    QTest::newRow("Latin-1") << QByteArray("B\xfcro 2") << QString::fromUtf8("B\xc3\xbcro 2");
    // The length 7 is given because the constructor would otherwise stop at the embedded zero and
    // the leftover bytes "xyz" would not reach the field.
    QTest::newRow("ends at first zero") << QByteArray("Cam\0xyz", 7) << QStringLiteral("Cam");
    // With no terminator in the field, reading has to stop at its end; the next byte already
    // belongs to the first UMD block.
    QTest::newRow("17 bytes, no zero") << QByteArray("ABCDEFGHIJKLMNOPQ") << QStringLiteral("ABCDEFGHIJKLMNOPQ");
}

void TestPagesReport::customName()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, shown);
    FakeBench bench;
    QVERIFY(bench.discover());
    QVERIFY(bench.sendFrame(reportFrame(withName(factoryReport().body(), field))));
    QLineEdit *name = edit(bench.w, QStringLiteral("lineEdit_page1_custom_name"));
    QCOMPARE(name->text(), shown);

    // Shown, not sent back: not even when the user merely visits the field.
    bench.w.show();
    // A widget has keyboard focus only while its window is active, so the focus checks below
    // depend on this activation having arrived.
    bench.w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&bench.w));
    name->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(name->hasFocus());
    // Return and the later loss of focus are two separate moments at which a line edit reports
    // that editing is finished. Neither may send the unchanged name.
    QTest::keyClick(name, Qt::Key_Return);
    edit(bench.w, QStringLiteral("lineEdit_page1_firmware_version"))->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!name->hasFocus());
    QCOMPARE(name->text(), shown);
    // The one command expected is the read-all request that already went out on discovery, before
    // the report came.
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>{readAllRequest()});
}

void TestPagesReport::outputStatus_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QStringLiteral("1080p60");
    QTest::newRow("1") << 1 << QStringLiteral("1080p50");
    QTest::newRow("13") << 13 << QStringLiteral("1080i59.94");
    QTest::newRow("15") << 15 << QStringLiteral("720p29.97");
}

// One report value has to reach two places: the list on page 2 by index, and the status line on
// page 1 as the text of that entry.
void TestPagesReport::outputStatus()
{
    QFETCH(int, format);
    QFETCH(QString, text);
    FakeBench bench;
    QVERIFY(bench.discover());
    StatusReport r = factoryReport();
    r.record.outputFormat = format;
    QVERIFY(bench.report(r));
    QCOMPARE(combo(bench.w, QStringLiteral("comboBox_page2_output_format"))->currentIndex(), format);
    QCOMPARE(combo(bench.w, QStringLiteral("comboBox_page2_output_format"))->currentText(), text);
    QCOMPARE(edit(bench.w, QStringLiteral("lineEdit_page1_output_status"))->text(), text);
}

// The list has two entries but the wire has three valid values, since 1 and 2 both mean Right.
// Anything above 2 clears the selection instead of being clamped to it.
void TestPagesReport::meterPosition_data()
{
    QTest::addColumn<int>("before");   // reported first, so that the list has to move
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("index");
    QTest::newRow("0 is Left") << 2 << 0 << 0;
    QTest::newRow("1 is Right") << 0 << 1 << 1;
    QTest::newRow("2 is Right") << 0 << 2 << 1;
    QTest::newRow("3 is nothing") << 0 << 3 << -1;
    QTest::newRow("255 is nothing") << 2 << 255 << -1;
}

// Sends two reports in a row. The second changes inputs 1, 2 and 4 and repeats the old value for
// input 3, which shows that each input is read from its own block.
void TestPagesReport::meterPosition()
{
    QFETCH(int, before);
    QFETCH(int, reported);
    QFETCH(int, index);
    FakeBench bench;
    QVERIFY(bench.discover());
    StatusReport r = factoryReport();
    for (MeterSettings &m : r.record.meter)
        m.position = before;
    QVERIFY(bench.report(r));
    for (int n = 0; n < 4; ++n)
        r.record.meter[size_t(n)].position = n == 2 ? before : reported; // input 3 keeps its value
    QVERIFY(bench.report(r));
    for (int n = 1; n <= 4; ++n) {
        // Input 3 still shows the first report's value as an index: 0 stays 0, and 2 becomes 1.
        // Here n counts from 1, while the loop above counts from 0.
        const int want = n == 3 ? (before == 0 ? 0 : 1) : index;
        QCOMPARE(combo(bench.w, QStringLiteral("comboBox_page4_position_%1").arg(n))->currentIndex(), want);
    }
    if (index >= 0)
        QCOMPARE(combo(bench.w, QStringLiteral("comboBox_page4_position_1"))->currentText(),
                 QLatin1String(index == 0 ? "Left" : "Right"));
    // The lists moved twice by program, which raises the same change signals as a user's choice.
    // Those changes must not go back to the device as commands.
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>{readAllRequest()});
}

// The wire counts inputs from 1 and the list from 0, so 4 selects index 3. Both 0 and 5 fall
// outside the four inputs and leave no selection.
void TestPagesReport::audioSource_data()
{
    QTest::addColumn<int>("reported"); // the input number on the wire
    QTest::addColumn<int>("index");
    QTest::newRow("4 is SDI4") << 4 << 3;
    QTest::newRow("2 is SDI2") << 2 << 1;
    QTest::newRow("0 is nothing") << 0 << -1;
    QTest::newRow("5 is nothing") << 5 << -1;
}

void TestPagesReport::audioSource()
{
    QFETCH(int, reported);
    QFETCH(int, index);
    FakeBench bench;
    QVERIFY(bench.discover());
    StatusReport r = factoryReport();
    // For the row with 0 this stores -1, which is encoded as 0 on the wire.
    r.audioSource = reported - 1; // the field holds the list index
    QVERIFY(bench.report(r));
    QComboBox *list = combo(bench.w, QStringLiteral("comboBox_page2_switch_source"));
    QCOMPARE(list->currentIndex(), index);
    if (index >= 0)
        QCOMPARE(list->currentText(), QStringLiteral("SDI%1").arg(reported));
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>{readAllRequest()});
}

// Compares the two ways a text gets into the preview labels, typing and a report. The bench is
// started rather than just discovered, so the gate is open and the typed text is really sent.
void TestPagesReport::umdTextsReachEditsAndPreview()
{
    FakeBench bench;
    QVERIFY(bench.start());
    const Vanto_Widget &w = bench.w;

    // The user's own text shows in the preview...
    typeAndReturn(edit(w, QStringLiteral("lineEdit_page3_content_3")), QStringLiteral("XY"));
    QCOMPARE(label(w, QStringLiteral("label_umd_char3"))->text(), QStringLiteral("XY"));
    // Waiting for the typed text's command before clearing keeps it from arriving late and being
    // counted as an answer to the report.
    QVERIFY(waitFor([&] { return bench.dev.commands().size() == 1; }));
    bench.dev.frames.clear();

    // ...and so do a report's texts, which replace it; nothing is sent back.
    QByteArray body = factoryReport().body();
    // Writes one input's text block: the length in bytes at offset 7, then 32 bytes of two-byte
    // units, low byte first. For input index 2 the block starts at 2 + 27 + 80 = 109, its length
    // is at 116 and its text at 117.
    const auto setText = [&body](int input, const QByteArray &units, int length) {
        const int base = 2 + 27 + 40 * input;
        body[base + 7] = char(length);
        body.replace(base + 8, 32, units + QByteArray(32 - units.size(), '\0'));
    };
    setText(0, hex("41 00 42 00"), 4);                // "AB"
    setText(1, hex("4d 00 fc 00"), 4);                // "Mü", one Latin-1 byte per unit
    // Three octal digits are the most an escape takes, so \000 ends before the 3 and the digit
    // stays a character of its own. Five characters make 10 bytes.
    setText(2, QByteArray("C\0a\0m\0 \0003\0", 10), 10); // "Cam 3"
    // An empty text must clear the edit and the label, not leave the earlier text standing.
    setText(3, QByteArray(), 0);                      // empty
    QVERIFY(bench.sendFrame(reportFrame(body)));

    QCOMPARE(edit(w, QStringLiteral("lineEdit_page3_content_1"))->text(), QStringLiteral("AB"));
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page3_content_2"))->text(), QString::fromUtf8("M\xc3\xbc"));
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page3_content_3"))->text(), QStringLiteral("Cam 3"));
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page3_content_4"))->text(), QString());
    QCOMPARE(label(w, QStringLiteral("label_umd_char1"))->text(), QStringLiteral("AB"));
    QCOMPARE(label(w, QStringLiteral("label_umd_char2"))->text(), QString::fromUtf8("M\xc3\xbc"));
    QCOMPARE(label(w, QStringLiteral("label_umd_char3"))->text(), QStringLiteral("Cam 3"));
    QCOMPARE(label(w, QStringLiteral("label_umd_char4"))->text(), QString());
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>());
}

// Separates two reactions to unknown values: lists and the status text become empty, while the
// displays keep their last valid look. The known state is set first so that keeping it can be told
// from falling back to the factory state.
void TestPagesReport::valuesNoListHasLeaveListsEmpty()
{
    FakeBench bench;
    QVERIFY(bench.discover());
    const Vanto_Widget &w = bench.w;

    // A known state first: layout 5, border on in Red, colours set.
    StatusReport r = factoryReport();
    r.record.layoutMode = 5;
    r.record.borderEnable = 1;
    r.record.borderColor = 1;
    QVERIFY(bench.report(r));
    const QString red = QStringLiteral("QGroupBox{border:2px solid Red;}");
    QCOMPARE(box(w, QStringLiteral("g_sdi1"))->styleSheet(), red);
    const QString umdStyle = label(w, QStringLiteral("label_umd_char2"))->styleSheet();
    const QString osdStyle = label(w, QStringLiteral("label_osd_3"))->styleSheet();
    // Without this, two empty style sheets would compare equal below and prove nothing about kept
    // colours.
    QVERIFY(!umdStyle.isEmpty());

    // Starting from a copy keeps the other fields equal to the previous report, so what changes on
    // the pages comes from the invalid values.
    StatusReport bad = r;
    SettingsRecord &x = bad.record;
    // Several values sit just past the end of their range: formats run from 0 to 15, and the
    // twenty layout buttons stand for 0 to 19.
    x.outputFormat = 16;
    x.borderColor = 4;
    x.layoutMode = 20;
    x.borderEnable = 2;
    x.characterSize = 3;
    for (int i = 0; i < 4; ++i) {
        x.umd[size_t(i)] = UmdSettings{2, 3, 16, 255, QStringLiteral("SDI %1").arg(i + 1)};
        x.meter[size_t(i)] = MeterSettings{7, 9, 8};
        x.status[size_t(i)] = StatusSettings{5, 3, 16, 200};
    }
    bad.audioSource = -1; // 0 on the wire
    QVERIFY(bench.report(bad));

    for (QComboBox *list : allLists(w))
        QVERIFY2(list->currentIndex() == -1, qPrintable(list->objectName()));
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page1_output_status"))->text(), QString());

    // Displays keep what they had: arrangement of layout 5, no lit button,
    // border colour and label colours as before, rows and labels as before.
    QVERIFY(box(w, QStringLiteral("g_sdi4"))->isHidden());
    QCOMPARE(box(w, QStringLiteral("g_sdi1"))->geometry(), QRect(0, 0, 480, 270));
    // Layout 20 matches no button, so each of the twenty must show its unlit picture, including
    // the one that was lit for layout 5.
    for (int n = 1; n <= 20; ++n)
        QVERIFY2(iconImage(button(w, QStringLiteral("btn_mode%1").arg(n))) == resourceImage(n, false),
                 qPrintable(QStringLiteral("btn_mode%1 lit").arg(n)));
    QCOMPARE(box(w, QStringLiteral("g_sdi1"))->styleSheet(), red);
    QCOMPARE(box(w, QStringLiteral("groupBox"))->styleSheet(), red);
    // The enable list is empty now, but the border counts as on since the last valid report, so
    // its colour can still be chosen.
    QVERIFY(combo(w, QStringLiteral("comboBox_page2_border_color"))->isEnabled());
    QCOMPARE(label(w, QStringLiteral("label_umd_char2"))->styleSheet(), umdStyle);
    QCOMPARE(label(w, QStringLiteral("label_osd_3"))->styleSheet(), osdStyle);
    QVERIFY(!label(w, QStringLiteral("label_umd_char1"))->isHidden());
    QVERIFY(!label(w, QStringLiteral("label_osd_1"))->isHidden());
    QVERIFY(combo(w, QStringLiteral("comboBox_page3_position_1"))->isEnabled());

    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>{readAllRequest()});
}

// Checks a report that lacks its last byte twice, before and after a complete one, because the
// gate and the shown values are separate things it could disturb.
void TestPagesReport::shortReportIsIgnored()
{
    FakeBench bench;
    QVERIFY(bench.discover());
    const Vanto_Widget &w = bench.w;

    // These values differ from the factory report, so even one field taken from the short frame
    // would show up in the checks below.
    StatusReport r = factoryReport();
    r.firmware[0] = 99;
    r.record.outputFormat = 5;
    r.record.deviceName = QStringLiteral("Short");
    r.audioSource = 3;
    QByteArray body = r.body();
    QCOMPARE(body.size(), 238);
    body.chop(1); // one byte short of the audio source: a 258-byte frame
    QCOMPARE(reportFrame(body).size(), 258);

    // A short frame is not passed on as a report at all.
    auto sendShort = [&bench, &body] {
        // Compares the count of delivered reports before and after. Nothing signals that a frame
        // was dropped, so the events are drained and another 50 ms allowed before counting.
        const int before = bench.reports.count();
        bench.dev.send(reportFrame(body));
        TestSupport::drainEvents();
        QTest::qWait(50);
        return bench.reports.count() == before;
    };
    // As the first report: nothing is applied and the gate stays shut.
    QVERIFY(sendShort());
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page1_firmware_version"))->text(), QString());
    QCOMPARE(combo(w, QStringLiteral("comboBox_page2_output_format"))->currentIndex(), 0);
    QCOMPARE(combo(w, QStringLiteral("comboBox_page2_switch_source"))->currentIndex(), 0);
    typeAndReturn(edit(w, QStringLiteral("lineEdit_page1_custom_name")), QStringLiteral("Early"));
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>{readAllRequest()});

    // After a whole report, a short one changes nothing either.
    QVERIFY(bench.report(factoryReport()));
    // The body still holds the values set above, such as format 5, so the factory values found
    // afterwards show that none was applied.
    QVERIFY(sendShort());
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page1_firmware_version"))->text(), QStringLiteral("Ver 1.2.3.4"));
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page1_custom_name"))->text(), QStringLiteral("QUAD SPLIT"));
    QCOMPARE(combo(w, QStringLiteral("comboBox_page2_output_format"))->currentIndex(), 0);
    QCOMPARE(combo(w, QStringLiteral("comboBox_page2_switch_source"))->currentIndex(), 0);
}

// Makes the same kinds of change before and after the first report. Those made early are dropped,
// not queued: the final list of commands holds nothing from before.
void TestPagesReport::firstReportOpensSendingGate()
{
    FakeBench bench;
    QVERIFY(bench.discover());
    const Vanto_Widget &w = bench.w;

    // Before any report: neither names, lists nor layout buttons send.
    typeAndReturn(edit(w, QStringLiteral("lineEdit_page1_custom_name")), QStringLiteral("Early"));
    combo(w, QStringLiteral("comboBox_page2_output_format"))->setCurrentIndex(3);
    button(w, QStringLiteral("btn_mode2"))->click();
    typeAndReturn(edit(w, QStringLiteral("lineEdit_page3_content_1")), QStringLiteral("Cam"));
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>{readAllRequest()});

    QVERIFY(bench.report(factoryReport()));
    // Removes the read-all request from discovery, so the comparison at the end covers just the
    // two later changes.
    bench.dev.frames.clear();
    typeAndReturn(edit(w, QStringLiteral("lineEdit_page1_custom_name")), QStringLiteral("Late"));
    // The factory report has put the list back to 0. Without that, choosing 3 again would be no
    // change and the list would raise no signal.
    combo(w, QStringLiteral("comboBox_page2_output_format"))->setCurrentIndex(3);
    QVERIFY(waitFor([&] { return bench.dev.commands().size() >= 2; }));
    // Order counts here: the name goes first, then the format. The length 5 includes the
    // terminating zero after "Late".
    QCOMPARE(bench.commandsAfterQuiet(),
             (QList<QByteArray>{blockFrame(0x91, QByteArray("Late", 5)), frame1(0x92, 3)}));
}

// Supplies main with a QApplication. The moc file has to be included below because the class with
// Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(TestPagesReport)
#include "tst_pages_report.moc"
