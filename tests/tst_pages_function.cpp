// The function page against the device simulator: Load Defaults, the whole
// settings record, the network address with its refusals, the preset slots,
// and the character size that must not echo what a report, a language switch
// or loading put into it.

#include "look.h"
#include "address_rules.h"
#include "pages_fixture.h"

using namespace Pages;

namespace {

// The record sits between a 17-byte head and a 3-byte tail of a 255-byte frame: 17 + 235 = 252.
// mid() returns fewer bytes for a short frame, so callers rely on the size check in recordDiff.
QByteArray recordOf(const QByteArray &frame)
{
    return frame.mid(17, 235);
}

// Names the first differing record byte, for a readable failure.
QString recordDiff(const QByteArray &got, const QByteArray &want)
{
    // The sizes are compared first because the loop indexes both arrays by the length of got.
    if (got.size() != want.size())
        return QStringLiteral("size %1, want %2").arg(got.size()).arg(want.size());
    // quint8 makes the bytes print as numbers from 0 to 255, so 0xA6 reads as 166 rather than as a
    // character or a negative value. An empty result means the records are equal, which is what
    // callers test for.
    for (int i = 0; i < got.size(); ++i)
        if (got.at(i) != want.at(i))
            return QStringLiteral("record byte %1 is %2, want %3")
                .arg(i).arg(quint8(got.at(i))).arg(quint8(want.at(i)));
    return QString();
}

} // namespace

// Qt Test runs each private slot as a test, except networkApply_data, which supplies the rows for
// networkApply. Every test function builds its own SimBench, so no test depends on the settings
// another one left behind.
class TestPagesFunction : public QObject
{
    Q_OBJECT

private slots:
    void loadDefaultsSendsOnlyTheDefaultRecord();
    void applySendsRecordOfThePages();
    void applyModeShowsSecondApply();
    void networkApply_data();
    void networkApply();
    void presetKeepsCurrentSettings();
    void characterSizeGuards();
    void pressDuringThePauseIsRefused();
};

// Moves the widgets off their defaults, lets those commands drain, then checks Load Defaults from
// three sides: the bytes sent, the widgets, and the state the simulator ends up with.
void TestPagesFunction::loadDefaultsSendsOnlyTheDefaultRecord()
{
    SimBench b;
    QVERIFY(b.start());
    const Vanto_Widget &w = b.w;

    // Move away from the defaults everywhere the defaults reach, and a few
    // places they must not reach.
    combo(w, "comboBox_page2_output_format")->setCurrentIndex(3);
    combo(w, "comboBox_page2_border_enable")->setCurrentIndex(1);
    combo(w, "comboBox_page2_border_color")->setCurrentIndex(2);
    button(w, "btn_mode6")->click();
    combo(w, "comboBox_page6_character_size")->setCurrentIndex(2);
    combo(w, "comboBox_page2_switch_source")->setCurrentIndex(1);
    // The values differ per input and avoid the defaults: text colors become 1 to 4 and 9 to 12
    // against a default of 7, backgrounds 5 to 8 and 1 to 4 against 15. Without a real change, the
    // later checks would pass even if Load Defaults did nothing.
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        combo(w, "comboBox_page3_position_" + N)->setCurrentIndex(2);
        combo(w, "comboBox_page3_text_color_" + N)->setCurrentIndex(n);
        combo(w, "comboBox_page3_background_color_" + N)->setCurrentIndex(n + 4);
        typeAndReturn(edit(w, "lineEdit_page3_content_" + N), "Zed " + N);
        combo(w, "comboBox_page3_umd_enable_" + N)->setCurrentIndex(0);
        combo(w, "comboBox_page4_position_" + N)->setCurrentIndex(1);
        combo(w, "comboBox_page4_channel_" + N)->setCurrentIndex(n + 2);
        combo(w, "comboBox_page4_meter_enable_" + N)->setCurrentIndex(0);
        combo(w, "comboBox_page5_position_" + N)->setCurrentIndex(2);
        combo(w, "comboBox_page5_text_color_" + N)->setCurrentIndex(n + 8);
        combo(w, "comboBox_page5_background_color_" + N)->setCurrentIndex(n);
        combo(w, "comboBox_page5_status_enable_" + N)->setCurrentIndex(0);
    }
    typeAndReturn(edit(w, "lineEdit_page1_custom_name"), "Other");
    // This address and the mode box below produce no device command; they are there to show later
    // that Load Defaults leaves them alone.
    edit(w, "lineEdit_page6_ip_address")->setText("10.9.8.7");
    combo(w, "comboBox_page6_setting")->setCurrentIndex(1);
    QVERIFY(!button(w, "btn_page6_apply_2")->isHidden());
    // 55 is one command per change: six single settings before and up to the loop, 12 for each of
    // four inputs (48), and the custom name. All of them must arrive before the list is cleared,
    // or a late one would be counted as part of Load Defaults.
    QVERIFY(b.waitFrames(55));
    QVERIFY(b.settle());
    b.frames.clear();

    QVERIFY(press(w, "btn_page6_load_defaults"));

    QVERIFY(b.waitFrames(2));
    const QList<QByteArray> sent = withoutReadAlls(b.framesAfterQuiet());
    // Read-all requests are filtered out beforehand, so exactly one remaining frame means the
    // defaults travel as a single record, with no single commands caused by the widgets being
    // refilled.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().size(), 255);
    QCOMPARE(codeOf(sent.first()), quint8(0xA6));
    const QString diff = recordDiff(recordOf(sent.first()), defaultsRecord());
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The record has been compared already, with a readable message; this adds the bytes before
    // and after it.
    QCOMPARE(sent.first(), blockFrame(0xA6, defaultsRecord()));

    // The pages show the defaults...
    QCOMPARE(combo(w, "comboBox_page2_output_format")->currentIndex(), 0);
    QCOMPARE(combo(w, "comboBox_page2_border_enable")->currentIndex(), 0);
    QCOMPARE(combo(w, "comboBox_page2_border_color")->currentIndex(), 0);
    QCOMPARE(combo(w, "comboBox_page6_character_size")->currentIndex(), 0);
    QCOMPARE(edit(w, "lineEdit_page1_custom_name")->text(), QStringLiteral("QUAD SPLIT"));
    // This geometry, together with a visible fourth box, shows that the layout picture has left
    // mode 6 and not just that the record carries layout 0.
    QCOMPARE(box(w, "g_sdi1")->geometry(), QRect(0, 1, 240, 135));
    QVERIFY(!box(w, "g_sdi4")->isHidden());
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        QCOMPARE(combo(w, "comboBox_page3_umd_enable_" + N)->currentIndex(), 1);
        QCOMPARE(combo(w, "comboBox_page3_position_" + N)->currentIndex(), 1);
        QCOMPARE(combo(w, "comboBox_page3_text_color_" + N)->currentIndex(), 7);
        QCOMPARE(combo(w, "comboBox_page3_background_color_" + N)->currentIndex(), 15);
        QCOMPARE(edit(w, "lineEdit_page3_content_" + N)->text(), "SDI " + N);
        QCOMPARE(combo(w, "comboBox_page4_meter_enable_" + N)->currentIndex(), 1);
        QCOMPARE(combo(w, "comboBox_page4_position_" + N)->currentIndex(), 0);
        QCOMPARE(combo(w, "comboBox_page4_channel_" + N)->currentIndex(), 0);
        QCOMPARE(combo(w, "comboBox_page5_status_enable_" + N)->currentIndex(), 1);
        QCOMPARE(combo(w, "comboBox_page5_position_" + N)->currentIndex(), 0);
        QCOMPARE(combo(w, "comboBox_page5_text_color_" + N)->currentIndex(), 7);
        QCOMPARE(combo(w, "comboBox_page5_background_color_" + N)->currentIndex(), 15);
        QVERIFY(!label(w, "label_osd_" + N)->isHidden());
        // Text color 7 shows as white and background 15 as half-transparent black, so the preview
        // label must follow the same defaults as the lists.
        QCOMPARE(label(w, "label_osd_" + N)->styleSheet(),
                 QStringLiteral("color:rgb(255,255,255);background-color:rgba( 0,0,0,0.5);"));
    }
    // ...but not where the defaults do not reach.
    QCOMPARE(combo(w, "comboBox_page2_switch_source")->currentIndex(), 1);
    QCOMPARE(edit(w, "lineEdit_page6_ip_address")->text(), QStringLiteral("10.9.8.7"));
    QCOMPARE(combo(w, "comboBox_page6_setting")->currentIndex(), 1);
    // The mode box still stands at 1, the choice that made this button appear, yet loading the
    // defaults hides it.
    QVERIFY(button(w, "btn_page6_apply_2")->isHidden());

    // The device took them.
    QCOMPARE(b.sim.record().layoutMode, 0);
    // The simulator counts inputs from 0, so umd[3] is the input the pages call 4.
    QCOMPARE(b.sim.record().umd[3].text, QStringLiteral("SDI 4"));
    // The name edit shows QUAD SPLIT by now while the device still holds Other: the defaults
    // record does not change the name on the device.
    QCOMPARE(b.sim.customName(), QStringLiteral("Other"));
}

// Builds the expected record by patching the defaults at fixed offsets, so a setting that lands in
// the wrong byte, or any untouched byte that changes, fails the comparison.
void TestPagesFunction::applySendsRecordOfThePages()
{
    SimBench b;
    QVERIFY(b.start());
    const Vanto_Widget &w = b.w;

    // Layout 19 has no visible button: the device reports it.
    QVERIFY(b.poke(frame1(0x94, 19)));
    // The refresh brings the poked layout into the window, from where Apply has to put it in the
    // record; it is expected again in byte 2 below.
    QVERIFY(b.refresh());
    b.frames.clear();

    combo(w, "comboBox_page2_output_format")->setCurrentIndex(4);
    combo(w, "comboBox_page4_position_2")->setCurrentIndex(1);
    combo(w, "comboBox_page5_background_color_3")->setCurrentIndex(2);
    typeAndReturn(edit(w, "lineEdit_page3_content_1"), QStringLiteral("Hi"));
    // The euro sign is U+20AC, which no single byte of Latin-1 can hold. It tests a text the
    // record cannot carry in full.
    typeAndReturn(edit(w, "lineEdit_page3_content_2"), QString::fromUtf8("1\xe2\x82\xac"));
    typeAndReturn(edit(w, "lineEdit_page3_content_3"), QString());
    // Sixteen characters take 32 bytes in UTF-16, exactly the text field, so this input leaves no
    // room for padding.
    typeAndReturn(edit(w, "lineEdit_page3_content_4"), QStringLiteral("0123456789abcdef"));
    // Seven edits, seven commands: three lists and four texts. They are cleared away afterwards so
    // that only the frames of Apply remain.
    QVERIFY(b.waitFrames(7));
    QVERIFY(b.settle());
    b.frames.clear();

    combo(w, "comboBox_page6_setting")->setCurrentIndex(1);
    QVERIFY(press(w, "btn_page6_apply_2"));
    QVERIFY(b.waitFrames(2));
    const QList<QByteArray> sent = b.framesAfterQuiet();
    // Only input 2 gets a text command after the record, because the other three texts survive the
    // record unchanged. Read-alls are not filtered here, so none may appear either.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.first().size(), 255);
    // The record carries "?" for the euro sign; the UMD text command the text itself.
    QCOMPARE(sent.at(1), frame1Block(0x99, 1, hex("31 00 ac 20")));

    QByteArray want = defaultsRecord();
    want[0] = 4;
    want[2] = 19;
    // Meter settings start at byte 187 with 6 bytes per input. Input 2 is index 1, so its position
    // is byte 187 + 6 + 1 = 194.
    want[187 + 6 + 1] = 1; // the list index for Right, not the 2 of the single command
    // Status settings start at 211, after four meter blocks of 6 bytes. Input 3 is index 2, giving
    // 211 + 12 + 3 = 226 for its background color.
    want[211 + 12 + 3] = 2;
    auto setText = [&want](int input, const QByteArray &units) {
        // Each input takes 40 bytes from 27 on: settings, a length at offset 7, and 32 bytes of
        // text at offset 8. Input 4 starts at 27 + 120 = 147 and ends right before the meter
        // settings at 187.
        const int base = 27 + 40 * input;
        // The length counts bytes, not characters: "Hi" gives 4.
        want[base + 7] = char(units.size());
        // Replacing 32 bytes with 32 bytes keeps the record at its full size and clears what is
        // left of the default text. The units must not exceed 32 bytes, or the padding size would
        // turn negative.
        want.replace(base + 8, 32, units + QByteArray(32 - units.size(), '\0'));
    };
    setText(0, hex("48 00 69 00"));
    setText(1, hex("31 00 3f 00"));
    setText(2, QByteArray());
    // The explicit 32 is needed because the literal contains zero bytes, at which the constructor
    // would otherwise stop. An octal escape ends after three digits, so "\0001" is a zero byte
    // followed by the character 1.
    setText(3, QByteArray("0\0001\0002\0003\0004\0005\0006\0007\0008\0009\0a\0b\0c\0d\0e\0f\0", 32));
    const QString diff = recordDiff(recordOf(sent.first()), want);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestPagesFunction::applyModeShowsSecondApply()
{
    SimBench b;
    QVERIFY(b.start());
    QComboBox *mode = combo(b.w, "comboBox_page6_setting");
    QPushButton *apply = button(b.w, "btn_page6_apply_2");
    // isHidden() reports the button's own hidden state, whereas isVisible() would also be false
    // whenever its page is not the one shown.
    QVERIFY(apply->isHidden());
    mode->setCurrentIndex(1);
    QVERIFY(!apply->isHidden());
    mode->setCurrentIndex(0);
    QVERIFY(apply->isHidden());

    // A language switch refills the box and leaves the button as it was.
    mode->setCurrentIndex(1);
    combo(b.w, "comboBox_language")->setCurrentIndex(1);
    QVERIFY(!apply->isHidden());
    // Refilling a combo box can move its index, so both the selection and the button that hangs on
    // it are checked.
    QCOMPARE(mode->currentIndex(), 1);
    combo(b.w, "comboBox_language")->setCurrentIndex(0);
    QVERIFY(!apply->isHidden());

    // Changing the mode sends nothing.
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());
}

void TestPagesFunction::networkApply_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    // An accepted block is 12 bytes: address, mask and gateway, four bytes each in the order they
    // are written.
    QTest::addColumn<QByteArray>("block"); // empty: refused
    QTest::addColumn<QString>("field");    // named in the refusal

    QTest::newRow("10.0.0.5") << "10.0.0.5" << "255.255.255.0" << "10.0.0.1"
                              << hex("0a 00 00 05 ff ff ff 00 0a 00 00 01") << "";
    QTest::newRow("blanks around") << " 192.168.1.20 " << "\t255.255.0.0" << "192.168.1.1  "
                                   << hex("c0 a8 01 14 ff ff 00 00 c0 a8 01 01") << "";
    QTest::newRow("/30") << "10.0.0.5" << "255.255.255.252" << "10.0.0.6"
                         << hex("0a 00 00 05 ff ff ff fc 0a 00 00 06") << "";
    QTest::newRow("no gateway") << "172.16.4.2" << "255.255.0.0" << "0.0.0.0"
                                << hex("ac 10 04 02 ff ff 00 00 00 00 00 00") << "";
    // Leading zeros do not mean octal: 010 must become 0a, which is 10, and not 8.
    QTest::newRow("leading zeros") << "010.001.000.009" << "255.255.255.0" << "10.1.0.1"
                                   << hex("0a 01 00 09 ff ff ff 00 0a 01 00 01") << "";

    QTest::newRow("part above 255") << "192.168.1.300" << "255.255.255.0" << "192.168.1.1" << QByteArray() << "IP address";
    QTest::newRow("256") << "10.0.0.1" << "255.256.255.0" << "10.0.0.1" << QByteArray() << "subnet mask";
    QTest::newRow("three parts") << "10.0.0" << "255.255.255.0" << "10.0.0.1" << QByteArray() << "IP address";
    QTest::newRow("five parts") << "10.0.0.5.7" << "255.255.255.0" << "10.0.0.1" << QByteArray() << "IP address";
    QTest::newRow("letters") << "10.0.0.5" << "255.255.255.0" << "10.0.0.7a" << QByteArray() << "gateway";
    QTest::newRow("empty part") << "10..0.1" << "255.255.255.0" << "10.0.0.1" << QByteArray() << "IP address";
    // Blanks are accepted around an address but not inside it.
    QTest::newRow("blank inside") << "10.0.0.5" << "255.255. 255.0" << "10.0.0.1" << QByteArray() << "subnet mask";
    QTest::newRow("sign") << "10.0.0.5" << "255.255.255.0" << "+10.0.0.1" << QByteArray() << "gateway";
    QTest::newRow("negative") << "-1.0.0.5" << "255.255.255.0" << "10.0.0.1" << QByteArray() << "IP address";
    QTest::newRow("empty address") << "" << "255.255.255.0" << "10.0.0.1" << QByteArray() << "IP address";
    QTest::newRow("empty mask") << "10.0.0.5" << "" << "10.0.0.1" << QByteArray() << "subnet mask";
    // A gateway of blanks counts as empty and is refused; having no gateway must be written as
    // 0.0.0.0.
    QTest::newRow("empty gateway") << "10.0.0.5" << "255.255.255.0" << "  " << QByteArray() << "gateway";
    // Well formed, but the device would be out of reach.
    QTest::newRow("address 0.0.0.0") << "0.0.0.0" << "255.255.255.0" << "0.0.0.0" << QByteArray() << "IP address";
    QTest::newRow("broadcast address") << "255.255.255.255" << "255.255.255.0" << "0.0.0.0" << QByteArray() << "IP address";
    QTest::newRow("multicast") << "224.0.0.1" << "255.255.255.0" << "0.0.0.0" << QByteArray() << "IP address";
    QTest::newRow("loopback") << "127.0.0.9" << "255.0.0.0" << "0.0.0.0" << QByteArray() << "IP address";
    // With this mask the last part is the host number, and 255 is the highest one, which is the
    // subnet's broadcast address. The next row takes the lowest, 0, which names the subnet itself.
    QTest::newRow("subnet broadcast") << "10.0.0.255" << "255.255.255.0" << "10.0.0.1" << QByteArray() << "IP address";
    QTest::newRow("subnet network") << "10.0.0.0" << "255.255.255.0" << "10.0.0.1" << QByteArray() << "IP address";
    QTest::newRow("mask with a hole") << "10.0.0.5" << "255.0.255.0" << "10.0.0.1" << QByteArray() << "subnet mask";
    QTest::newRow("mask /31") << "10.0.0.5" << "255.255.255.254" << "0.0.0.0" << QByteArray() << "subnet mask";
    QTest::newRow("gateway elsewhere") << "10.0.0.5" << "255.255.255.0" << "10.0.1.1" << QByteArray() << "gateway";
    QTest::newRow("gateway is the device") << "10.0.0.5" << "255.255.255.0" << "10.0.0.5" << QByteArray() << "gateway";
}

void TestPagesFunction::networkApply()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(QByteArray, block);
    QFETCH(QString, field);

    SimBench b;
    QVERIFY(b.start());
    edit(b.w, "lineEdit_page6_ip_address")->setText(address);
    edit(b.w, "lineEdit_page6_subnet_mask")->setText(mask);
    edit(b.w, "lineEdit_page6_gateway")->setText(gateway);
    QVERIFY(press(b.w, "btn_page6_apply"));

    if (block.isEmpty()) {
        // Read-alls are not filtered out here, so a refusal must leave the line entirely silent.
        QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());
        QVERIFY2(b.w.statusMessage().contains(field, Qt::CaseInsensitive), qPrintable(b.w.statusMessage()));
        // The message must name the faulty field alone; naming a second one would send the user to
        // the wrong place.
        for (const QString &other : {QStringLiteral("IP address"), QStringLiteral("subnet mask"), QStringLiteral("gateway")})
            if (other != field)
                QVERIFY2(!b.w.statusMessage().contains(other, Qt::CaseInsensitive), qPrintable(b.w.statusMessage()));
        // The fields keep what the user wrote.
        QCOMPARE(edit(b.w, "lineEdit_page6_ip_address")->text(), address);
        QCOMPARE(edit(b.w, "lineEdit_page6_gateway")->text(), gateway);
    } else {
        QVERIFY(b.waitFrames(2));
        QCOMPARE(withoutReadAlls(b.framesAfterQuiet()), QList<QByteArray>{blockFrame(0xA7, block)});
        // Then the tool looks for the device at its new address.
        const QString moved = AddressRules::parse(address.trimmed()).toString();
        // The message is matched against the parsed address, so blanks typed around it need not
        // appear there.
        QVERIFY2(b.w.statusMessage().contains(moved), qPrintable(b.w.statusMessage()));
    }
    // Checked for both outcomes: the button must fall back to its normal face after a refusal as
    // well as after sending.
    QCOMPARE(button(b.w, "btn_page6_apply")->styleSheet(), QString::fromLatin1(Look::NormalButton));
}

void TestPagesFunction::presetKeepsCurrentSettings()
{
    SimBench b;
    QVERIFY(b.start());
    combo(b.w, "comboBox_page2_output_format")->setCurrentIndex(5);
    // Slot 2 is saved before slot 1, with a different format each time, so swapped slots or a
    // later change leaking into the earlier preset would show.
    QVERIFY(press(b.w, "btn_page6_save_to_custom2"));
    combo(b.w, "comboBox_page2_output_format")->setCurrentIndex(6);
    QVERIFY(press(b.w, "btn_page6_save_to_custom1"));
    QVERIFY(b.waitFrames(6));
    // The order matters: each format has to reach the device before the save command that follows
    // it, since that command carries only the slot number.
    QCOMPARE(withoutReadAlls(b.framesAfterQuiet()),
             (QList<QByteArray>{frame1(0x92, 5), frame1(0xA3, 2), frame1(0x92, 6), frame1(0xA3, 1)}));
    QCOMPARE(b.sim.preset(2).record.outputFormat, 5);
    QCOMPARE(b.sim.preset(1).record.outputFormat, 6);
}

void TestPagesFunction::characterSizeGuards()
{
    SimBench b;
    QVERIFY(b.start());
    QComboBox *size = combo(b.w, "comboBox_page6_character_size");

    // A report that changes it: shown, not sent back.
    QVERIFY(b.poke(frame1(0xA5, 2)));
    QVERIFY(b.refresh());
    QCOMPARE(size->currentIndex(), 2);
    // The list must hold the refresh request alone; an echo of the report would add an 0xA5 frame.
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>{readAllRequest()});

    // The user's change is sent.
    b.frames.clear();
    size->setCurrentIndex(1);
    QVERIFY(b.waitFrames(1));
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>{frame1(0xA5, 1)});

    // A language switch refills the list and sends nothing, either way.
    b.frames.clear();
    combo(b.w, "comboBox_language")->setCurrentIndex(1);
    QCOMPARE(size->currentIndex(), 1);
    // The changed text proves that the list really was refilled, so the silence checked below
    // means something.
    QCOMPARE(size->currentText(), QString::fromUtf8("\xe4\xb8\xad"));
    combo(b.w, "comboBox_language")->setCurrentIndex(0);
    QCOMPARE(size->currentText(), QStringLiteral("Middle"));
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());

    // Loading defaults sends the record and nothing else.
    QVERIFY(press(b.w, "btn_page6_load_defaults"));
    QVERIFY(b.waitFrames(2));
    const QList<QByteArray> sent = withoutReadAlls(b.framesAfterQuiet());
    // Loading moves the size from 1 to 0 in the window, which must not add an 0xA5 frame to the
    // record.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(codeOf(sent.first()), quint8(0xA6));
    QCOMPARE(size->currentIndex(), 0);
}

// A second press during the first one's pause is refused: the device hears
// Load Defaults' record and no stray single command, and ends with what the
// window shows.
void TestPagesFunction::pressDuringThePauseIsRefused()
{
    // Declared before the bench, so it is destroyed after it and the directory outlasts the
    // window.
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(b.start());
    const Vanto_Widget &w = b.w;

    // A settings file unlike the defaults.
    combo(w, "comboBox_page2_output_format")->setCurrentIndex(5);
    button(w, "btn_mode3")->click();
    combo(w, "comboBox_page3_text_color_2")->setCurrentIndex(6);
    combo(w, "comboBox_page4_channel_3")->setCurrentIndex(4);
    {
        // The inner scope ends this file choice before the second one is created further down.
        FileChoice file(FileChoice::TakeOffered);
        QVERIFY(press(w, "btn_page6_save_settings"));
    }
    QVERIFY(QFileInfo::exists(dir.file(QStringLiteral("userSettings_qx7316.ini"))));
    // The device moves away from the file, so loading it has something to send.
    combo(w, "comboBox_page2_output_format")->setCurrentIndex(6);
    QVERIFY(b.settle());
    // The format change above must have gone out before this, or its command would show up among
    // the codes expected of Load Defaults.
    b.frames.clear();

    // Load Settings pressed while Load Defaults shows its active face.
    FileChoice file(FileChoice::TakeOffered);
    button(w, "btn_page6_load_defaults")->click();
    // The second click has to fall within the first action, so the test waits for the active face
    // instead of a fixed time.
    QVERIFY(waitFor([&w] {
        return button(w, "btn_page6_load_defaults")->styleSheet() == QLatin1String(Look::ActiveButton);
    }));
    button(w, "btn_page6_load_settings")->click();
    QCOMPARE(w.statusMessage(), QStringLiteral("Load Settings not done: Load Defaults is still running"));
    // The file dialog was never opened: the refusal comes before the user is asked for a file.
    QCOMPARE(file.shown, 0);
    QVERIFY(waitFor([&w] { return !w.deviceActionRunning(); }));
    const QList<QByteArray> sent = withoutReadAlls(b.framesAfterQuiet());
    QStringList codes;
    // The codes are collected as hex text so that a failure lists which commands slipped in.
    for (const QByteArray &f : sent)
        codes << QString::number(codeOf(f), 16);
    QCOMPARE(codes, (QStringList{"a6"}));

    // Load Defaults goes on as pressed: its record, and the widgets show it.
    QCOMPARE(recordOf(sent.last()), defaultsRecord());
    // The three possible sources differ: the defaults have format 0, the file 5, and the device
    // had 6. The color below is 7 by default and 6 in the file.
    QCOMPARE(combo(w, "comboBox_page2_output_format")->currentIndex(), 0);
    QCOMPARE(combo(w, "comboBox_page3_text_color_2")->currentIndex(), 7);
    QCOMPARE(w.statusMessage(), QStringLiteral("Defaults loaded to QUAD SPLIT (127.0.0.2)"));
}

// Supplies main() with an application object, which widgets need. The moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPagesFunction)
#include "tst_pages_function.moc"
