// The three overlay pages: an enable list greys out its row and hides its
// preview label, colour lists paint the labels, and the UMD text goes out as
// UTF-16 little-endian and into the preview.

#include "pages_fixture.h"

using namespace Pages;

// Each test starts its own FakeBench, changes a list or a text as a user would, and then looks at
// both ends: the label in the preview, and the frames the fake device got. Inputs are zero-based
// in the frames but numbered from 1 in the widget names, so "_3" goes out as input 2.
class TestPagesOverlay : public QObject
{
    Q_OBJECT

private slots:
    void enableGreysRowAndHidesLabel_data();
    void enableGreysRowAndHidesLabel();
    void coloursComposeLabelStyle_data();
    void coloursComposeLabelStyle();
    void umdTextGoesOutAsUtf16_data();
    void umdTextGoesOutAsUtf16();
    void hiddenLabelsStayHiddenAcrossLayouts();
};

void TestPagesOverlay::enableGreysRowAndHidesLabel_data()
{
    QTest::addColumn<QString>("enable");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("input");

    // These three helpers name the controls that must follow the enable list of window n. The
    // enable list itself is left out, as it has to stay usable.
    auto umd = [](int n) {
        const QString N = QString::number(n);
        return QStringList{"comboBox_page3_position_" + N, "comboBox_page3_text_color_" + N,
                           "comboBox_page3_background_color_" + N, "lineEdit_page3_content_" + N};
    };
    // A meter has no colours, so its row is just two lists.
    auto meter = [](int n) {
        const QString N = QString::number(n);
        return QStringList{"comboBox_page4_position_" + N, "comboBox_page4_channel_" + N};
    };
    auto status = [](int n) {
        const QString N = QString::number(n);
        return QStringList{"comboBox_page5_position_" + N, "comboBox_page5_text_color_" + N,
                           "comboBox_page5_background_color_" + N};
    };
    // Each overlay has its own enable command: 0x95 for the UMD, 0x9A for the meter and 0x9F for
    // the status.
    QTest::newRow("UMD 1") << "comboBox_page3_umd_enable_1" << umd(1) << "label_umd_char1" << 0x95 << 0;
    QTest::newRow("UMD 2") << "comboBox_page3_umd_enable_2" << umd(2) << "label_umd_char2" << 0x95 << 1;
    QTest::newRow("meter 3") << "comboBox_page4_meter_enable_3" << meter(3) << "label_audio_meter_3" << 0x9A << 2;
    QTest::newRow("meter 4") << "comboBox_page4_meter_enable_4" << meter(4) << "label_audio_meter_4" << 0x9A << 3;
    QTest::newRow("status 1") << "comboBox_page5_status_enable_1" << status(1) << "label_osd_1" << 0x9F << 0;
    QTest::newRow("status 4") << "comboBox_page5_status_enable_4" << status(4) << "label_osd_4" << 0x9F << 3;
}

void TestPagesOverlay::enableGreysRowAndHidesLabel()
{
    QFETCH(QString, enable);
    QFETCH(QStringList, controls);
    QFETCH(QString, label);
    QFETCH(int, code);
    QFETCH(int, input);

    FakeBench bench;
    QVERIFY(bench.start()); // the factory report has every overlay on
    const Vanto_Widget &w = bench.w;
    QComboBox *list = combo(w, enable);
    // The fetched variable `label` hides the function of that name, so the call needs its
    // namespace.
    QLabel *overlay = Pages::label(w, label);

    // Off comes first because the overlays start on: that way both passes change the index and
    // send a command.
    for (int on : {0, 1}) {
        bench.dev.frames.clear();
        list->setCurrentIndex(on);
        // A row mixes combo boxes and a line edit, so they are looked up by their common base,
        // QWidget.
        for (const QString &name : controls)
            QVERIFY2(widget<QWidget>(w, name)->isEnabled() == bool(on), qPrintable(name));
        // A greyed enable list would leave no way to switch the overlay on again.
        QVERIFY(list->isEnabled());
        QCOMPARE(overlay->isHidden(), !on);
        QVERIFY(waitFor([&] { return !bench.dev.commands().isEmpty(); }));
        // Switching meter 3 off, for instance, must send 0x9A with input 2 and value 0, and
        // nothing else.
        QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>{frame2(code, input, on)});
    }
}

// The styles are compared as plain text, so the uneven blanks inside the brackets are part of what
// is expected.
void TestPagesOverlay::coloursComposeLabelStyle_data()
{
    QTest::addColumn<QString>("textList");
    QTest::addColumn<int>("text");
    QTest::addColumn<QString>("backgroundList");
    QTest::addColumn<int>("background");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("style");

    QTest::newRow("UMD 1 Yellow on HalfTrans")
        << "comboBox_page3_text_color_1" << 6 << "comboBox_page3_background_color_1" << 15 << "label_umd_char1"
        << "color:rgb( 255,255,0);background-color:rgba( 0,0,0,0.5);";
    QTest::newRow("UMD 2 White on Trans")
        << "comboBox_page3_text_color_2" << 7 << "comboBox_page3_background_color_2" << 14 << "label_umd_char2"
        << "color:rgb(255,255,255);background-color:rgba(  0,0,0,0 );";
    QTest::newRow("UMD 4 Black on Red")
        << "comboBox_page3_text_color_4" << 0 << "comboBox_page3_background_color_4" << 2 << "label_umd_char4"
        << "color:rgb( 0,0,0);background-color:rgb( 255,0,0 );";
    QTest::newRow("status 3 Red on LightYellow")
        << "comboBox_page5_text_color_3" << 2 << "comboBox_page5_background_color_3" << 13 << "label_osd_3"
        << "color:rgb( 255,0,0 );background-color:rgb(255,255,224);";
    QTest::newRow("status 1 VioletRed on Green")
        << "comboBox_page5_text_color_1" << 9 << "comboBox_page5_background_color_1" << 4 << "label_osd_1"
        << "color:rgb( 238,130,238);background-color:rgb( 0,128,0 );";
}

void TestPagesOverlay::coloursComposeLabelStyle()
{
    QFETCH(QString, textList);
    QFETCH(int, text);
    QFETCH(QString, backgroundList);
    QFETCH(int, background);
    QFETCH(QString, label);
    QFETCH(QString, style);

    FakeBench bench;
    QVERIFY(bench.start());
    const Vanto_Widget &w = bench.w;
    // The page in the list's name decides the commands: 0x97 and 0x98 for the UMD's text and
    // background, 0xA0 and 0xA1 for the status.
    const bool umd = textList.startsWith(QLatin1String("comboBox_page3"));
    // The last character of the name is the window: "comboBox_page3_text_color_4" gives 4 and so
    // input 3.
    const int input = textList.right(1).toInt() - 1;

    // Background first, then the text colour: the label ends with both.
    QList<QByteArray> expected;
    // Choosing the index already shown sends nothing, so a command is expected only if the
    // background really changes.
    if (combo(w, backgroundList)->currentIndex() != background) {
        combo(w, backgroundList)->setCurrentIndex(background);
        expected << frame2(umd ? 0x98 : 0xA1, input, background);
    }
    if (combo(w, textList)->currentIndex() == text) { // already shown: choose another first
        // Any other index will do. With 7 shown and wanted, the list goes to 0 and back to 7, and
        // both commands are expected.
        const int other = text == 0 ? 1 : 0;
        combo(w, textList)->setCurrentIndex(other);
        expected << frame2(umd ? 0x97 : 0xA0, input, other);
    }
    combo(w, textList)->setCurrentIndex(text);
    expected << frame2(umd ? 0x97 : 0xA0, input, text);

    // The label is read before waiting for the device, so the preview has to follow the lists at
    // once.
    QCOMPARE(Pages::label(w, label)->styleSheet(), style);
    QVERIFY(waitFor([&] { return bench.dev.commands().size() == expected.size(); }));
    QCOMPARE(bench.commandsAfterQuiet(), expected);
}

void TestPagesOverlay::umdTextGoesOutAsUtf16_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text"); // what the edit and the label then hold
    // Two bytes for each character, the low one first: the euro sign, U+20AC, is ac 20.
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("AB") << 0 << "AB" << "AB" << hex("41 00 42 00");
    // The command carries UTF-16: any text goes out as typed.
    QTest::newRow("outside Latin-1 as typed") << 1 << QString::fromUtf8("A\xc3\xa9\xe2\x82\xac")
                                              << QString::fromUtf8("A\xc3\xa9\xe2\x82\xac") << hex("41 00 e9 00 ac 20");
    QTest::newRow("blanks kept") << 2 << " x " << " x " << hex("20 00 78 00 20 00");
    // The length has to be given, as the bytes contain zeros and the constructor would stop at the
    // first. Before a digit the zero is written \000, since an octal escape takes up to three
    // digits; before a letter \0 is enough.
    QTest::newRow("sixteen") << 3 << "0123456789ABCDEF" << "0123456789ABCDEF"
                             << QByteArray("0\0001\0002\0003\0004\0005\0006\0007\0008\0009\0A\0B\0C\0D\0E\0F\0", 32);
    QTest::newRow("twenty typed, sixteen kept") << 0 << "abcdefghijklmnopqrst" << "abcdefghijklmnop"
                                                << QByteArray("a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m\0n\0o\0p\0", 32);
    // Clearing the text is a change too: the command still goes out, with an empty payload.
    QTest::newRow("empty") << 1 << "" << "" << QByteArray();
}

void TestPagesOverlay::umdTextGoesOutAsUtf16()
{
    QFETCH(int, input);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QByteArray, payload);

    FakeBench bench;
    QVERIFY(bench.start());
    const QString N = QString::number(input + 1);
    QLineEdit *line = edit(bench.w, "lineEdit_page3_content_" + N);
    // Layout 0 shows every window's label.
    typeAndReturn(line, typed);

    // The limit of sixteen characters already applies in the edit, so what it shows is what is
    // sent.
    QCOMPARE(line->text(), text);
    // The preview cuts a text too wide for its label with "…" and keeps it
    // whole in the tooltip.
    const QLabel *caption = label(bench.w, "label_umd_char" + N);
    // The expected cut is worked out from the label's own font and width, so the check holds with
    // whatever font the test machine has.
    QCOMPARE(caption->text(), caption->fontMetrics().elidedText(text, Qt::ElideRight, caption->contentsRect().width()));
    QCOMPARE(caption->toolTip(), text);
    QVERIFY(waitFor([&] { return !bench.dev.commands().isEmpty(); }));
    const QList<QByteArray> sent = bench.commandsAfterQuiet();
    // This check has to precede first(), which needs a list that is not empty.
    QCOMPARE(sent.size(), 1);
    // The frame has 21 bytes besides the text: 21 in all for an empty one, 21 + 32 = 53 for
    // sixteen characters.
    QCOMPARE(sent.first().size(), 21 + payload.size());
    QCOMPARE(sent.first(), frame1Block(0x99, input, payload));
}

void TestPagesOverlay::hiddenLabelsStayHiddenAcrossLayouts()
{
    FakeBench bench;
    QVERIFY(bench.start());
    const Vanto_Widget &w = bench.w;
    combo(w, QStringLiteral("comboBox_page5_status_enable_1"))->setCurrentIndex(0);
    combo(w, QStringLiteral("comboBox_page3_umd_enable_2"))->setCurrentIndex(0);
    combo(w, QStringLiteral("comboBox_page4_meter_enable_1"))->setCurrentIndex(0);

    // A failed QVERIFY2 in here leaves only the lambda: the failure is recorded, and the test goes
    // on to the next layout.
    const auto check = [&](const char *when) {
        const QString why = QLatin1String(when);
        QVERIFY2(label(w, QStringLiteral("label_osd_1"))->isHidden(), qPrintable(why));
        QVERIFY2(label(w, QStringLiteral("label_umd_char2"))->isHidden(), qPrintable(why));
        QVERIFY2(label(w, QStringLiteral("label_audio_meter_1"))->isHidden(), qPrintable(why));
        // The other labels of the same windows stay shown.
        QVERIFY2(!label(w, QStringLiteral("label_umd_char1"))->isHidden(), qPrintable(why));
        // Layout 15 hides window 2 as a whole, yet this still holds, because isHidden() reads the
        // label's own flag and not its parent's.
        QVERIFY2(!label(w, QStringLiteral("label_osd_2"))->isHidden(), qPrintable(why));
        QVERIFY2(!label(w, QStringLiteral("label_audio_meter_2"))->isHidden(), qPrintable(why));
    };
    check("before");
    button(w, QStringLiteral("btn_mode6"))->click();
    check("layout 5");
    button(w, QStringLiteral("btn_mode16"))->click();
    check("layout 15");
    StatusReport rep = factoryReport();
    // The button for layout 17 is hidden, so a report has to bring it. The report also sets every
    // overlay switch, so the same three must be off in it; index 0 is window 1 and index 1 is
    // window 2.
    rep.record.layoutMode = 17;
    rep.record.status[0].enable = 0;
    rep.record.umd[1].enable = 0;
    rep.record.meter[0].enable = 0;
    QVERIFY(bench.report(rep));
    check("layout 17 by report");
    // Back in the quad, where each window is shown again, the three labels must not come back with
    // them.
    button(w, QStringLiteral("btn_mode1"))->click();
    check("layout 0");
}

QTEST_MAIN(TestPagesOverlay)
#include "tst_pages_overlay.moc"
