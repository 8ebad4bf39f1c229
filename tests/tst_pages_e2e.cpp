// The window against the device simulator on loopback, end to end: a scan
// finds the device, its report fills every page and the preview without a
// word sent back, and each kind of change the user makes leaves as exactly
// one frame that the device then holds and reports again.

#include "pages_fixture.h"

#include <functional>

using namespace Pages;

// Checks what the device holds (and, after a fresh report, what the window
// shows); returns a description of the first mismatch, empty when all agree.
using Check = std::function<QString(SimBench &)>;
// Lets a Check travel in a QVariant, which addColumn<Check>() and QFETCH need. The macro has to
// stand at global scope, so it comes before the unnamed namespace, and ahead of the first use of
// the type as a column.
Q_DECLARE_METATYPE(Check)

namespace {

// Indexed by colour code, 0 to 15. The pieces are compared letter by letter with the labels' style
// sheets, so the uneven spaces inside the brackets count. Code 14 is fully transparent and code 15
// half-transparent black.
const char *const TextFragments[16] = {
    "color:rgb( 0,0,0)",        "color:rgb(0,0,255)",      "color:rgb( 255,0,0 )",
    "color:rgb(255,0,255)",     "color:rgb( 0,128,0 )",    "color:rgb( 0,255,255 )",
    "color:rgb( 255,255,0)",    "color:rgb(255,255,255)",  "color:rgb(128,128,128)",
    "color:rgb( 238,130,238)",  "color:rgb(135,206,250)",  "color:rgb( 144,238,144)",
    "color:rgb(224,255,255)",   "color:rgb(255,255,224)",  "color:rgba(  0,0,0,0 )",
    "color:rgba( 0,0,0,0.5)",
};

// Turns a text colour piece into a background one by putting a prefix before "color:". The code
// must be 0 to 15, since the index is not checked.
QString backgroundFragment(int code)
{
    return QStringLiteral("background-") + QLatin1String(TextFragments[code]);
}

// Gives the whole style sheet of a preview label, text first. labelStyle(3, 10) is
// "color:rgb(255,0,255);background-color:rgb(135,206,250);", with a semicolon after the last part
// too.
QString labelStyle(int text, int background)
{
    return QLatin1String(TextFragments[text]) + QLatin1Char(';') + backgroundFragment(background)
           + QLatin1Char(';');
}

// Returns an empty string on a match, the form a Check has to return, so a caller can pass the
// result straight on.
QString mismatch(const QString &what, const QVariant &got, const QVariant &want)
{
    if (got == want)
        return QString();
    // The three texts go into one arg() call, which fills the places in a single pass: a "%1"
    // inside a value is not replaced again.
    return QStringLiteral("%1: got %2, want %3").arg(what, got.toString(), want.toString());
}

// After a fresh report the list shows `index`.
Check shows(const QString &list, int index)
{
    // The captures are copies because the Check is kept in the data table and runs long after
    // shows() has returned.
    return [list, index](SimBench &b) {
        // Without a fresh report the list would still show what the user action put there, and the
        // comparison would pass whatever the device holds.
        if (!b.refresh())
            return QStringLiteral("no report after STATUS");
        return mismatch(list, combo(b.w, list)->currentIndex(), index);
    };
}

// Runs the checks in order and stops at the first problem, so `b` may rely on what `a` did, such
// as a refresh. Nest it for three checks.
Check both(const Check &a, const Check &b)
{
    return [a, b](SimBench &bench) {
        const QString first = a(bench);
        return first.isEmpty() ? b(bench) : first;
    };
}

// Reads the simulator directly, with no report in between. `get` runs when the check does, not
// when the row is built, so it sees the state after the user's action.
Check simHolds(const QString &what, std::function<QVariant(const SimDevice &)> get, const QVariant &want)
{
    return [what, get, want](SimBench &b) { return mismatch(QStringLiteral("device ") + what, get(b.sim), want); };
}

} // namespace

// Qt Test runs the private slots in order and calls the second test once for each row of the slot
// with the same name and the ending _data. Each test call builds its own SimBench, so no settings
// pass from one row to the next.
class TestPagesEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void scanFillsEveryPageAndSendsNothingBack();
    void userChangeSendsExactlyItsFrame_data();
    void userChangeSendsExactlyItsFrame();
};

// Settings are put into the simulator first and the scan comes after, so the first report already
// carries them. The widgets are then compared with the record, and last the frames the device
// heard are compared with the two it should have heard.
void TestPagesEndToEnd::scanFillsEveryPageAndSendsNothingBack()
{
    SimBench b;
    QVERIFY(b.bindSim());

    // A device whose every setting differs from the window's start values.
    SettingsRecord rec;
    // Format 13 is expected below both as the list index and as the text "1080i59.94" on the
    // status page.
    rec.outputFormat = 13;
    rec.borderColor = 2;
    // Layout codes count from 0, so 3 is the fourth layout; layout button 3 sends 2.
    rec.layoutMode = 3;
    rec.borderEnable = 1;
    rec.characterSize = 1;
    // One overlay of each kind is off, a different one each time: UMD 2, meter 3 and status 4. A
    // mix-up between kinds or between windows then shows. For i = 1 the UMD is off, at position 1,
    // with colours 4 and 11 and the text "Cam 2".
    for (int i = 0; i < 4; ++i) {
        rec.umd[size_t(i)] = UmdSettings{i == 1 ? 0 : 1, i % 3, 3 + i, 10 + i, QStringLiteral("Cam %1").arg(i + 1)};
        rec.meter[size_t(i)] = MeterSettings{i == 2 ? 0 : 1, i % 2, i + 4};
        // The positions run 2, 1, 0, 2, against 0, 1, 2, 0 for the UMDs, and the text colours are
        // 9 to 12 over backgrounds 0 to 3.
        rec.status[size_t(i)] = StatusSettings{i == 3 ? 0 : 1, 2 - i % 3, 9 + i, i};
    }
    QVERIFY(b.poke(blockFrame(0xA6, rec.encode())));
    // The audio source is not a field of the record, so it needs a frame of its own.
    QVERIFY(b.poke(frame1(0x39, 3)));
    // Nine bytes for eight characters: the name goes out with its closing zero byte.
    QVERIFY(b.poke(blockFrame(0x91, QByteArray("Studio A", 9))));

    QVERIFY(b.scan());
    const Vanto_Widget &w = b.w;

    QComboBox *devices = combo(w, QStringLiteral("comboBox_devName"));
    QCOMPARE(devices->count(), 1);
    // The renamed device answers discovery under its new name.
    QCOMPARE(devices->currentText(), QStringLiteral("Studio A------127.0.0.2"));
    // isHidden() tells whether the widget itself was hidden, so the result does not depend on the
    // window being on screen, as isVisible() would.
    QVERIFY(!button(w, QStringLiteral("btn_status"))->isHidden());
    QVERIFY(!box(w, QStringLiteral("groupBox"))->isHidden());

    // Status page
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page1_custom_name"))->text(), QStringLiteral("Studio A"));
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page1_firmware_version"))->text(), QStringLiteral("Ver 1.2.3.4"));
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page1_output_status"))->text(), QStringLiteral("1080i59.94"));

    // Output page and the preview's border and layout
    QCOMPARE(combo(w, QStringLiteral("comboBox_page2_output_format"))->currentIndex(), 13);
    QCOMPARE(combo(w, QStringLiteral("comboBox_page2_border_color"))->currentIndex(), 2);
    QVERIFY(combo(w, QStringLiteral("comboBox_page2_border_color"))->isEnabled());
    QCOMPARE(combo(w, QStringLiteral("comboBox_page2_border_enable"))->currentIndex(), 1);
    // Sources count from 1 on the device: 3 is SDI3, which stands at list index 2.
    QCOMPARE(combo(w, QStringLiteral("comboBox_page2_switch_source"))->currentText(), QStringLiteral("SDI3"));
    // Border colour 2 with the border on. The outer box and the four windows must carry exactly
    // this string.
    const QString green = QStringLiteral("QGroupBox{border:2px solid Green;}");
    QCOMPARE(box(w, QStringLiteral("groupBox"))->styleSheet(), green);
    // The windows for layout code 3 fill an area of 480 by 270. The large one is centred in
    // height, (270 - 180) / 2 = 45, and the three small ones stack in steps of 90 to its right.
    const QRect mode3[] = {{0, 45, 320, 180}, {320, 0, 160, 90}, {320, 90, 160, 90}, {320, 180, 160, 90}};
    for (int n = 1; n <= 4; ++n) {
        QGroupBox *window = box(w, QStringLiteral("g_sdi%1").arg(n));
        QCOMPARE(window->styleSheet(), green);
        QVERIFY(!window->isHidden());
        QCOMPARE(window->geometry(), mode3[n - 1]);
    }
    QCOMPARE(combo(w, QStringLiteral("comboBox_page6_character_size"))->currentIndex(), 1);

    // Overlay pages and their preview labels
    for (int n = 1; n <= 4; ++n) {
        // Widget names count from 1, the record's arrays from 0.
        const int i = n - 1;
        const QString N = QString::number(n);
        // Must match the overlays switched off when the record was filled: i == 1, 2 and 3 there
        // are n == 2, 3 and 4 here.
        const bool umdOn = n != 2, meterOn = n != 3, statusOn = n != 4;
        QCOMPARE(combo(w, "comboBox_page3_umd_enable_" + N)->currentIndex(), umdOn ? 1 : 0);
        QCOMPARE(combo(w, "comboBox_page3_position_" + N)->currentIndex(), i % 3);
        QCOMPARE(combo(w, "comboBox_page3_text_color_" + N)->currentIndex(), 3 + i);
        QCOMPARE(combo(w, "comboBox_page3_background_color_" + N)->currentIndex(), 10 + i);
        QCOMPARE(edit(w, "lineEdit_page3_content_" + N)->text(), "Cam " + N);
        // An overlay that is off has its other fields disabled, yet they must still show the
        // reported values, as the lines above check for UMD 2 too.
        QCOMPARE(combo(w, "comboBox_page3_position_" + N)->isEnabled(), umdOn);
        QCOMPARE(edit(w, "lineEdit_page3_content_" + N)->isEnabled(), umdOn);
        QCOMPARE(label(w, "label_umd_char" + N)->isHidden(), !umdOn);
        // Checked for the hidden label as well: UMD 2 must carry the style for codes 4 and 11
        // although it is not shown.
        QCOMPARE(label(w, "label_umd_char" + N)->styleSheet(), labelStyle(3 + i, 10 + i));

        QCOMPARE(combo(w, "comboBox_page4_meter_enable_" + N)->currentIndex(), meterOn ? 1 : 0);
        // A reported 1 must show as index 1 here. The row "meter 1 Right" below expects the same
        // index for a reported 2, so both values have to be accepted.
        QCOMPARE(combo(w, "comboBox_page4_position_" + N)->currentIndex(), i % 2);
        QCOMPARE(combo(w, "comboBox_page4_channel_" + N)->currentIndex(), i + 4);
        QCOMPARE(combo(w, "comboBox_page4_channel_" + N)->isEnabled(), meterOn);
        QCOMPARE(label(w, "label_audio_meter_" + N)->isHidden(), !meterOn);

        QCOMPARE(combo(w, "comboBox_page5_status_enable_" + N)->currentIndex(), statusOn ? 1 : 0);
        QCOMPARE(combo(w, "comboBox_page5_position_" + N)->currentIndex(), 2 - i % 3);
        QCOMPARE(combo(w, "comboBox_page5_text_color_" + N)->currentIndex(), 9 + i);
        QCOMPARE(combo(w, "comboBox_page5_background_color_" + N)->currentIndex(), i);
        QCOMPARE(combo(w, "comboBox_page5_text_color_" + N)->isEnabled(), statusOn);
        QCOMPARE(label(w, "label_osd_" + N)->isHidden(), !statusOn);
        QCOMPARE(label(w, "label_osd_" + N)->styleSheet(), labelStyle(9 + i, i));
    }

    // Network fields prefilled from the device's address
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page6_ip_address"))->text(), QStringLiteral("127.0.0.2"));
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page6_subnet_mask"))->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(edit(w, QStringLiteral("lineEdit_page6_gateway"))->text(), QStringLiteral("127.0.0.1"));

    // The device heard the scan and one read-all, and nothing while the
    // report was put into the pages.
    const QList<QByteArray> heard = b.framesAfterQuiet();
    // The comparison covers order and number: the scan, then a single read-all. A list that sent
    // its command while being filled from the report would add a frame here.
    QVERIFY2(heard == (QList<QByteArray>{scanRequest(), readAllRequest()}), qPrintable(hexList(heard)));

    // A later report that changes every page back is taken just as quietly.
    QVERIFY(b.poke(blockFrame(0xA6, SimDevice::factoryRecord().encode())));
    // Sent apart from the factory record, which does not hold the audio source; otherwise it would
    // stay at 3.
    QVERIFY(b.poke(frame1(0x39, 1)));
    QVERIFY(b.refresh());
    QCOMPARE(combo(w, QStringLiteral("comboBox_page2_output_format"))->currentIndex(), 0);
    QCOMPARE(combo(w, QStringLiteral("comboBox_page2_switch_source"))->currentIndex(), 0);
    QCOMPARE(combo(w, QStringLiteral("comboBox_page6_character_size"))->currentIndex(), 0);
    QCOMPARE(combo(w, QStringLiteral("comboBox_page5_background_color_1"))->currentIndex(), 15);
    // Back at the first layout each side is half of the 480 by 270 area: 240 by 135.
    QCOMPARE(box(w, QStringLiteral("g_sdi1"))->geometry(), QRect(0, 1, 240, 135));
    // The scan and the first read-all were taken by the earlier call, so only the request made by
    // refresh() is left to find.
    const QList<QByteArray> later = b.framesAfterQuiet();
    QVERIFY2(later == QList<QByteArray>{readAllRequest()}, qPrintable(hexList(later)));
}

// Each row gives a user action, the one frame it must send and a check of the outcome. List
// indexes and device values differ in places, so the frame and the check are written with the
// device's value and shows() with the index.
void TestPagesEndToEnd::userChangeSendsExactlyItsFrame_data()
{
    // The action decides how `value` is read: a list index for combo, a text for type, three
    // addresses for network. A click does not use it.
    QTest::addColumn<QString>("action"); // combo, click, type, network
    QTest::addColumn<QString>("object");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<Check>("check");

    // Taking the check as a const Check & turns a lambda into a Check before it is streamed. The
    // column holds that exact type, so a bare lambda would not fit it. The streaming order must
    // follow the addColumn() calls.
    auto row = [](const char *name, const char *action, const char *object, const QVariant &value,
                  const QByteArray &expected, const Check &check) {
        QTest::newRow(name) << QString::fromLatin1(action) << QString::fromLatin1(object) << value << expected
                            << check;
    };
    // Adapts a getter on the record to the getter on the simulator that simHolds() takes. It is
    // copied into the result, which outlives this call.
    auto recordField = [](std::function<int(const SettingsRecord &)> field) {
        return [field](const SimDevice &s) { return QVariant(field(s.record())); };
    };

    // The bytes are written out here and in some rows below, so these rows do not lean on the
    // fixture's frame builders.
    row("output format 1080p50", "combo", "comboBox_page2_output_format", 1,
        hex("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 92 01 5c 03 ae"),
        both(simHolds("format", recordField([](const SettingsRecord &r) { return r.outputFormat; }), 1),
             both(shows("comboBox_page2_output_format", 1), [](SimBench &b) {
                 // Makes no refresh of its own: it relies on shows() having fetched a report just
                 // before, so it has to stay second in both().
                 return mismatch("output status", edit(b.w, "lineEdit_page1_output_status")->text(),
                                 QStringLiteral("1080p50"));
             })));
    row("border on", "combo", "comboBox_page2_border_enable", 1, frame1(0xA4, 1),
        both(simHolds("border", recordField([](const SettingsRecord &r) { return r.borderEnable; }), 1),
             shows("comboBox_page2_border_enable", 1)));
    row("border colour Green", "combo", "comboBox_page2_border_color", 2, frame1(0x93, 2),
        both(simHolds("border colour", recordField([](const SettingsRecord &r) { return r.borderColor; }), 2),
             shows("comboBox_page2_border_color", 2)));
    // List index 2 leaves as 3, because sources count from 1, and a reported 3 must come back as
    // index 2.
    row("audio source SDI3", "combo", "comboBox_page2_switch_source", 2,
        hex("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 39 03 05 03 ae"),
        both(simHolds("audio source", [](const SimDevice &s) { return QVariant(s.audioSource()); }, 3),
             shows("comboBox_page2_switch_source", 2)));
    // Button 3 sends layout code 2, as layouts count from 0.
    row("layout button 3", "click", "btn_mode3", QVariant(),
        hex("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 94 02 5f 03 ae"),
        both(simHolds("layout", recordField([](const SettingsRecord &r) { return r.layoutMode; }), 2),
             [](SimBench &b) {
                 if (!b.refresh())
                     return QStringLiteral("no report");
                 // In layout code 2 the first window is 320 wide and centred: (480 - 320) / 2 =
                 // 80.
                 return mismatch("window 1", box(b.w, "g_sdi1")->geometry(), QRect(80, 0, 320, 180));
             }));
    // Overlay frames carry the window counted from 0 and then the value, so UMD 2 off is 1, 0.
    // Meters and status overlays do the same.
    row("UMD 2 off", "combo", "comboBox_page3_umd_enable_2", 0, frame2(0x95, 1, 0),
        both(simHolds("UMD 2 enable", recordField([](const SettingsRecord &r) { return r.umd[1].enable; }), 0),
             shows("comboBox_page3_umd_enable_2", 0)));
    row("UMD 2 Right", "combo", "comboBox_page3_position_2", 2,
        hex("a5 6c 16 00 a3 ff 01 00 00 00 00 00 00 00 00 00 96 01 02 63 03 ae"),
        both(simHolds("UMD 2 position", recordField([](const SettingsRecord &r) { return r.umd[1].position; }), 2),
             shows("comboBox_page3_position_2", 2)));
    row("UMD 1 text Yellow", "combo", "comboBox_page3_text_color_1", 6, frame2(0x97, 0, 6),
        both(simHolds("UMD 1 text colour", recordField([](const SettingsRecord &r) { return r.umd[0].textColor; }), 6),
             shows("comboBox_page3_text_color_1", 6)));
    // The two threes differ in meaning: the first is UMD 4 counted from 0, the second the colour
    // code.
    row("UMD 4 background Megenta", "combo", "comboBox_page3_background_color_4", 3, frame2(0x98, 3, 3),
        both(simHolds("UMD 4 background",
                      recordField([](const SettingsRecord &r) { return r.umd[3].backgroundColor; }), 3),
             shows("comboBox_page3_background_color_4", 3)));
    // UMD text goes out as two bytes a character, low byte first and with no closing zero, unlike
    // the custom name.
    row("UMD 1 text AB", "type", "lineEdit_page3_content_1", QStringLiteral("AB"),
        hex("a5 6c 19 00 a3 ff 01 00 00 00 00 00 00 00 00 00 99 00 41 00 42 00 e9 03 ae"),
        both(simHolds("UMD 1 text", [](const SimDevice &s) { return QVariant(s.record().umd[0].text); },
                      QStringLiteral("AB")),
             [](SimBench &b) {
                 if (!b.refresh())
                     return QStringLiteral("no report");
                 return mismatch("UMD 1 text", edit(b.w, "lineEdit_page3_content_1")->text(), QStringLiteral("AB"));
             }));
    row("meter 3 off", "combo", "comboBox_page4_meter_enable_3", 0, frame2(0x9A, 2, 0),
        both(simHolds("meter 3 enable", recordField([](const SettingsRecord &r) { return r.meter[2].enable; }), 0),
             shows("comboBox_page4_meter_enable_3", 0)));
    // Right leaves as 2, the device reports 2, and the list shows Right again.
    row("meter 1 Right", "combo", "comboBox_page4_position_1", 1,
        hex("a5 6c 16 00 a3 ff 01 00 00 00 00 00 00 00 00 00 9b 00 02 67 03 ae"),
        both(simHolds("meter 1 position", recordField([](const SettingsRecord &r) { return r.meter[0].position; }), 2),
             shows("comboBox_page4_position_1", 1)));
    row("meter 4 CH5-6", "combo", "comboBox_page4_channel_4", 2, frame2(0x9E, 3, 2),
        both(simHolds("meter 4 channel", recordField([](const SettingsRecord &r) { return r.meter[3].channel; }), 2),
             shows("comboBox_page4_channel_4", 2)));
    row("status 2 off", "combo", "comboBox_page5_status_enable_2", 0, frame2(0x9F, 1, 0),
        both(simHolds("status 2 enable", recordField([](const SettingsRecord &r) { return r.status[1].enable; }), 0),
             shows("comboBox_page5_status_enable_2", 0)));
    // Status commands do not follow the order of the UMD ones: position is 0xA2, after text 0xA0
    // and background 0xA1, while for UMDs position 0x96 comes before 0x97 and 0x98.
    row("status 3 Right", "combo", "comboBox_page5_position_3", 2, frame2(0xA2, 2, 2),
        both(simHolds("status 3 position", recordField([](const SettingsRecord &r) { return r.status[2].position; }), 2),
             shows("comboBox_page5_position_3", 2)));
    row("status 1 text Yellow", "combo", "comboBox_page5_text_color_1", 6, frame2(0xA0, 0, 6),
        both(simHolds("status 1 text colour",
                      recordField([](const SettingsRecord &r) { return r.status[0].textColor; }), 6),
             shows("comboBox_page5_text_color_1", 6)));
    row("status 4 background Blue", "combo", "comboBox_page5_background_color_4", 1, frame2(0xA1, 3, 1),
        both(simHolds("status 4 background",
                      recordField([](const SettingsRecord &r) { return r.status[3].backgroundColor; }), 1),
             shows("comboBox_page5_background_color_4", 1)));
    row("character size Large", "combo", "comboBox_page6_character_size", 2, frame1(0xA5, 2),
        both(simHolds("character size", recordField([](const SettingsRecord &r) { return r.characterSize; }), 2),
             shows("comboBox_page6_character_size", 2)));
    // Presets count from 1. The second check makes sure that the other preset was left alone,
    // which works because every row starts with a new simulator.
    row("save to custom 1", "click", "btn_page6_save_to_custom1", QVariant(), frame1(0xA3, 1),
        both(simHolds("preset 1", [](const SimDevice &s) { return QVariant(s.preset(1).saved); }, true),
             simHolds("preset 2", [](const SimDevice &s) { return QVariant(s.preset(2).saved); }, false)));
    row("save to custom 2", "click", "btn_page6_save_to_custom2", QVariant(),
        hex("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 a3 02 6e 03 ae"),
        both(simHolds("preset 2", [](const SimDevice &s) { return QVariant(s.preset(2).saved); }, true),
             simHolds("preset 1", [](const SimDevice &s) { return QVariant(s.preset(1).saved); }, false)));
    // The defaults go out as one whole record, not as a frame for each setting. One text and one
    // list stand for the rest in the check.
    row("load defaults", "click", "btn_page6_load_defaults", QVariant(), blockFrame(0xA6, defaultsRecord()),
        both(simHolds("UMD 3 text", [](const SimDevice &s) { return QVariant(s.record().umd[2].text); },
                      QStringLiteral("SDI 3")),
             shows("comboBox_page3_background_color_3", 15)));
    // Twelve bytes, four each for address, mask and gateway in that order. Only the simulator is
    // checked here; no new report is asked for.
    row("network apply", "network", "btn_page6_apply",
        QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("255.255.255.0"), QStringLiteral("10.0.0.1")},
        blockFrame(0xA7, hex("0a 00 00 05 ff ff ff 00 0a 00 00 01")),
        both(simHolds("address", [](const SimDevice &s) { return QVariant(s.networkAddress().toString()); },
                      QStringLiteral("10.0.0.5")),
             simHolds("gateway", [](const SimDevice &s) { return QVariant(s.networkGateway().toString()); },
                      QStringLiteral("10.0.0.1"))));
    row("custom name", "type", "lineEdit_page1_custom_name", QStringLiteral("Studio A"),
        blockFrame(0x91, QByteArray("Studio A", 9)),
        both(simHolds("name", [](const SimDevice &s) { return QVariant(s.customName()); }, QStringLiteral("Studio A")),
             [](SimBench &b) {
                 if (!b.refresh())
                     return QStringLiteral("no report");
                 return mismatch("custom name", edit(b.w, "lineEdit_page1_custom_name")->text(),
                                 QStringLiteral("Studio A"));
             }));
    // What the device cannot carry (the omega) is refused while typing.
    row("custom name outside Latin-1", "type", "lineEdit_page1_custom_name", QString::fromUtf8("Caf\xc3\xa9 \xce\xa9"),
        blockFrame(0x91, QByteArray("Caf\xe9 ", 6)),
        simHolds("name", [](const SimDevice &s) { return QVariant(s.customName()); },
                 QString::fromUtf8("Caf\xc3\xa9 ")));
    // Text a user can type reads back unchanged from the device's report.
    const QString cafe = QString::fromUtf8("Caf\xc3\xa9 \xc3\x9c");
    // Seven bytes: six characters at one byte each, with e9 and dc for the accented ones, and the
    // closing zero.
    row("custom name Latin-1 round trip", "type", "lineEdit_page1_custom_name", cafe,
        blockFrame(0x91, QByteArray("Caf\xe9 \xdc", 7)),
        [cafe](SimBench &b) {
            if (!b.refresh())
                return QStringLiteral("no report");
            return mismatch("custom name", edit(b.w, "lineEdit_page1_custom_name")->text(), cafe);
        });
    // The same six characters take twelve bytes here, and UMD 3 is sent as 2.
    row("UMD 3 text Latin-1 round trip", "type", "lineEdit_page3_content_3", cafe,
        frame1Block(0x99, 2, hex("43 00 61 00 66 00 e9 00 20 00 dc 00")),
        [cafe](SimBench &b) {
            if (!b.refresh())
                return QStringLiteral("no report");
            return mismatch("UMD 3 text", edit(b.w, "lineEdit_page3_content_3")->text(), cafe);
        });
    // Twenty letters are typed and the first sixteen stay, A to P. The seventeenth byte is the
    // closing zero.
    row("custom name cut to 16", "type", "lineEdit_page1_custom_name", QStringLiteral("ABCDEFGHIJKLMNOPQRST"),
        blockFrame(0x91, QByteArray("ABCDEFGHIJKLMNOP", 17)),
        simHolds("name", [](const SimDevice &s) { return QVariant(s.customName()); },
                 QStringLiteral("ABCDEFGHIJKLMNOP")));
}

// Carries out the row's action, collects what was sent and only then runs the check. That order
// matters because many checks call refresh(), which sends a read-all of its own.
void TestPagesEndToEnd::userChangeSendsExactlyItsFrame()
{
    QFETCH(QString, action);
    QFETCH(QString, object);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, expected);
    QFETCH(Check, check);

    SimBench b;
    QVERIFY(b.start());

    if (action == QLatin1String("combo")) {
        QComboBox *list = combo(b.w, object);
        // Setting a list to the index it already has emits no change signal, so such a row would
        // wait for a frame that never comes.
        QVERIFY2(list->currentIndex() != value.toInt(), "the row must change the list");
        list->setCurrentIndex(value.toInt());
    } else if (action == QLatin1String("click")) {
        QVERIFY(press(b.w, object));
    } else if (action == QLatin1String("type")) {
        // Typed rather than set with setText(), which skips a line edit's validator; the rows with
        // refused or cut text depend on real input.
        typeAndReturn(edit(b.w, object), value.toString());
    } else if (action == QLatin1String("network")) {
        const QStringList fields = value.toStringList();
        // Filling the fields must send nothing by itself. An extra frame from any of them would
        // fail the comparison with the single expected frame.
        edit(b.w, "lineEdit_page6_ip_address")->setText(fields.at(0));
        edit(b.w, "lineEdit_page6_subnet_mask")->setText(fields.at(1));
        edit(b.w, "lineEdit_page6_gateway")->setText(fields.at(2));
        QVERIFY(press(b.w, object));
    } else {
        // Catches a misspelt action in the table, which would otherwise do nothing and show up
        // only as a missing frame.
        QFAIL("unknown action");
    }

    // Whole-device actions read the device first.
    QVERIFY(b.waitFrames(object.startsWith(QLatin1String("btn_page6")) ? 2 : 1));
    // Read-alls are dropped, so rows with and without a read beforehand compare alike. Waiting for
    // quiet also catches a second frame that follows the expected one.
    const QList<QByteArray> sent = withoutReadAlls(b.framesAfterQuiet());
    QVERIFY2(sent == QList<QByteArray>{expected},
             qPrintable(QStringLiteral("sent %1\nwant %2").arg(hexList(sent), QString::fromLatin1(expected.toHex(' ')))));

    // An empty string means that everything agreed; any other text names the first mismatch and
    // becomes the failure message.
    const QString problem = check(b);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_MAIN(TestPagesEndToEnd)
#include "tst_pages_e2e.moc"
