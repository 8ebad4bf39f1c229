// The output page and the quad preview: each of the twenty layouts arranges
// the four windows and their labels, lights its own button and sends its
// code; the border shows, hides and changes colour as chosen.

#include "pages_fixture.h"

#include <QGridLayout>

using namespace Pages;

namespace {

using Windows = QVector<QRect>; // windows 1 to 4; an empty rect: hidden

// A default QRect is null (0 by 0), and previewDiffers takes exactly that as "this window must be
// hidden".
const QRect Hidden;

// The arguments are a corner and a size, not two corners, so the tables below can be read as x, y,
// width, height.
QRect r(int x, int y, int w, int h)
{
    return QRect(x, y, w, h);
}

// Where a window's three labels go, by its size.
struct LabelPlaces {
    QPoint osd, meter, umd;
};

// Only the four window sizes the layouts use have an entry, and the match is exact. A size off by
// one pixel ends the run instead of comparing against wrong places.
LabelPlaces labelPlaces(const QSize &size)
{
    if (size == QSize(480, 270))
        return {{10, 10}, {10, 210}, {210, 240}};
    if (size == QSize(320, 180))
        return {{10, 10}, {10, 120}, {120, 160}};
    if (size == QSize(240, 135))
        return {{10, 10}, {10, 70}, {90, 110}};
    if (size == QSize(160, 90))
        return {{10, 3}, {10, 30}, {50, 70}};
    qFatal("no label places for %dx%d", size.width(), size.height());
    // qFatal ends the program, so this line only gives the function a value on its last path.
    return {};
}

// Compares the preview with `want`; returns the first difference.
QString previewDiffers(const Vanto_Widget &w, const Windows &want)
{
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        const QGroupBox *window = box(w, "g_sdi" + N);
        // Windows count from 1 and the list from 0, so `want` needs four entries, with Hidden
        // filling the places of windows that are not shown.
        const QRect &place = want.at(n - 1);
        if (place.isNull()) {
            // isHidden() reads the widget's own flag. isVisible() would also be false while the
            // main window is not on screen, and most tests here never show it.
            if (!window->isHidden())
                return QStringLiteral("window %1 shown").arg(n);
            continue;
        }
        if (window->isHidden())
            return QStringLiteral("window %1 hidden").arg(n);
        if (window->geometry() != place)
            return QStringLiteral("window %1 at %2,%3 %4x%5")
                .arg(n).arg(window->x()).arg(window->y()).arg(window->width()).arg(window->height());
        // The label places follow from the size alone: a 160x90 window expects its meter at 10,30
        // wherever the window stands. Labels that are switched off are compared too, as their
        // position still counts.
        const LabelPlaces labels = labelPlaces(place.size());
        if (label(w, "label_osd_" + N)->pos() != labels.osd)
            return QStringLiteral("status label of window %1").arg(n);
        if (label(w, "label_audio_meter_" + N)->pos() != labels.meter)
            return QStringLiteral("meter of window %1").arg(n);
        if (label(w, "label_umd_char" + N)->pos() != labels.umd)
            return QStringLiteral("UMD label of window %1").arg(n);
    }
    // An empty string means no difference, so callers test isEmpty() and print the text otherwise.
    return QString();
}

// Everything the preview shows, and which controls are usable.
QStringList previewState(const Vanto_Widget &w)
{
    // The entries come in a fixed order and number, 1 + 4 * (1 + 3 + 3) + 1 = 30, whatever is
    // hidden or greyed, so two snapshots can be compared index by index.
    QStringList state;
    state << "frame " + box(w, "groupBox")->styleSheet();
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        const QGroupBox *window = box(w, "g_sdi" + N);
        state << QStringLiteral("window %1 %2 %3").arg(N, window->isHidden() ? "hidden" : "shown", window->styleSheet());
        for (const QString &name : {"label_umd_char" + N, "label_osd_" + N, "label_audio_meter_" + N}) {
            const QLabel *l = label(w, name);
            state << QStringLiteral("%1 %2 %3 %4").arg(name, l->isHidden() ? "hidden" : "shown", l->text(), l->styleSheet());
        }
        // One list from each overlay page stands for its row: if the row is greyed out, so is this
        // list.
        for (const QString &name : {"comboBox_page3_position_" + N, "comboBox_page4_channel_" + N,
                                    "comboBox_page5_text_color_" + N})
            state << name + (combo(w, name)->isEnabled() ? " usable" : " greyed");
    }
    state << QStringLiteral("border colour list %1").arg(combo(w, "comboBox_page2_border_color")->isEnabled());
    return state;
}

const Windows Quad{r(0, 1, 240, 135), r(240, 1, 240, 135), r(0, 135, 240, 135), r(240, 135, 240, 135)};

} // namespace

// Qt Test runs a slot once for each row of its "_data" partner. Each run builds its own FakeBench,
// works a control or feeds in a report, then compares the preview widgets and the exact list of
// commands the fake device received. No state passes from one test or row to the next.
class TestPagesOutput : public QObject
{
    Q_OBJECT

private slots:
    void layoutButtonsSayWhatTheyAre_data();
    void layoutButtonsSayWhatTheyAre();
    void layoutArrangesPreview_data();
    void layoutArrangesPreview();
    void fullScreenBackToQuad();
    void sameLayoutButtonSendsAgain();
    void buttonsReadInTheListedOrder();
    void borderOnOffAndColour();
    void languageSwitchLeavesPreviewAsItWas_data();
    void languageSwitchLeavesPreviewAsItWas();
    void wheelChangesOnlyAFocusedList();
};

// Rows are named after the layout code, which is one less than the button number. The rectangles
// are the expected geometry on a 480x270 preview, listed by window and not by position.
void TestPagesOutput::layoutArrangesPreview_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Windows>("windows");
    QTest::addColumn<QString>("umd1"); // texts of the UMD labels of windows 1 and 2
    QTest::addColumn<QString>("umd2");

    const QRect full = r(0, 0, 480, 270);
    const QString sdi1 = QStringLiteral("SDI 1"), sdi2 = QStringLiteral("SDI 2");
    const QString sdi3 = QStringLiteral("SDI 3"), sdi4 = QStringLiteral("SDI 4");
    QTest::newRow("0") << 0 << Quad << sdi1 << sdi2;
    // The large window is centred and touches the bottom: (480 - 320) / 2 = 80 and 270 - 180 = 90.
    // The three small ones, 160 wide each, fill the top row.
    QTest::newRow("1") << 1 << Windows{r(80, 90, 320, 180), r(0, 1, 160, 90), r(160, 1, 160, 90), r(320, 1, 160, 90)} << sdi1 << sdi2;
    QTest::newRow("2") << 2 << Windows{r(80, 0, 320, 180), r(0, 180, 160, 90), r(160, 180, 160, 90), r(320, 180, 160, 90)} << sdi1 << sdi2;
    QTest::newRow("3") << 3 << Windows{r(0, 45, 320, 180), r(320, 0, 160, 90), r(320, 90, 160, 90), r(320, 180, 160, 90)} << sdi1 << sdi2;
    QTest::newRow("4") << 4 << Windows{r(160, 45, 320, 180), r(0, 0, 160, 90), r(0, 90, 160, 90), r(0, 180, 160, 90)} << sdi1 << sdi2;
    QTest::newRow("5") << 5 << Windows{full, r(0, 180, 160, 90), r(320, 180, 160, 90), Hidden} << sdi1 << sdi2;
    QTest::newRow("6") << 6 << Windows{r(120, 0, 240, 135), r(0, 135, 240, 135), r(240, 135, 240, 135), Hidden} << sdi1 << sdi2;
    // Codes 7 to 10 differ only in the inset's corner: top right, top left, bottom left, bottom
    // right. The offsets are 480 - 160 = 320 and 270 - 90 = 180.
    QTest::newRow("7") << 7 << Windows{full, r(320, 0, 160, 90), Hidden, Hidden} << sdi1 << sdi2;
    QTest::newRow("8") << 8 << Windows{full, r(0, 0, 160, 90), Hidden, Hidden} << sdi1 << sdi2;
    QTest::newRow("9") << 9 << Windows{full, r(0, 180, 160, 90), Hidden, Hidden} << sdi1 << sdi2;
    QTest::newRow("10") << 10 << Windows{full, r(320, 180, 160, 90), Hidden, Hidden} << sdi1 << sdi2;
    // Half of the spare height, (270 - 135) / 2 = 67.5, is taken as 67.
    QTest::newRow("11") << 11 << Windows{r(0, 67, 240, 135), r(240, 67, 240, 135), Hidden, Hidden} << sdi1 << sdi2;
    // The full-screen codes run backwards through the windows: the one shown is 16 - code, so 12
    // shows window 4 and 15 shows window 1.
    QTest::newRow("12") << 12 << Windows{Hidden, Hidden, Hidden, full} << sdi1 << sdi2;
    QTest::newRow("13") << 13 << Windows{Hidden, Hidden, full, Hidden} << sdi1 << sdi2;
    QTest::newRow("14") << 14 << Windows{Hidden, full, Hidden, Hidden} << sdi1 << sdi2;
    QTest::newRow("15") << 15 << Windows{full, Hidden, Hidden, Hidden} << sdi1 << sdi2;
    // The last four codes share the geometry of code 7 and can only be told apart by the texts:
    // window 1 names the full-screen input and window 2 the inset.
    const Windows inset{full, r(320, 0, 160, 90), Hidden, Hidden};
    QTest::newRow("16") << 16 << inset << sdi3 << sdi1;
    QTest::newRow("17") << 17 << inset << sdi3 << sdi2;
    QTest::newRow("18") << 18 << inset << sdi4 << sdi1;
    QTest::newRow("19") << 19 << inset << sdi4 << sdi2;
}

void TestPagesOutput::layoutArrangesPreview()
{
    QFETCH(int, mode);
    QFETCH(Windows, windows);
    QFETCH(QString, umd1);
    QFETCH(QString, umd2);

    FakeBench bench;
    QVERIFY(bench.start());
    const Vanto_Widget &w = bench.w;

    // A UMD text of the user's in window 1, which any layout replaces.
    typeAndReturn(edit(w, QStringLiteral("lineEdit_page3_content_1")), QStringLiteral("Cam A"));
    QCOMPARE(label(w, QStringLiteral("label_umd_char1"))->text(), QStringLiteral("Cam A"));
    // The text's command reaches the device after the edit. It has to be in before the frames are
    // cleared, or it would be counted with the layout's command below.
    QVERIFY(waitFor([&] { return bench.dev.commands().size() == 1; }));
    bench.dev.frames.clear();

    if (mode < 16) {
        // The buttons of the first sixteen layouts are there to be clicked.
        QAbstractButton *b = button(w, QStringLiteral("btn_mode%1").arg(mode + 1));
        QVERIFY(!b->isHidden());
        b->click();
        QVERIFY(waitFor([&] { return bench.dev.commands().size() == 1; }));
        // The frame carries the zero-based code, so btn_mode6 must send 5. Comparing the whole
        // list also catches a second command.
        QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>{frame1(0x94, mode)});
    } else {
        // The last four only come from a report (or a file); their buttons stay hidden.
        QVERIFY(button(w, QStringLiteral("btn_mode%1").arg(mode + 1))->isHidden());
        StatusReport rep = factoryReport();
        rep.record.layoutMode = mode;
        QVERIFY(bench.report(rep));
        // Taking over a reported layout must not send it back to the device.
        QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>());
        // The layout on air always shows its button, lit; the other three stay hidden.
        for (int n = 17; n <= 20; ++n)
            QCOMPARE(button(w, QStringLiteral("btn_mode%1").arg(n))->isHidden(), n != mode + 1);
    }

    // From here on, the clicked and the reported layouts have to meet the same expectations.
    const QString diff = previewDiffers(w, windows);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The texts are compared even where the window is hidden: code 12 shows window 4 alone and
    // still expects SDI 1 and SDI 2 here.
    QCOMPARE(label(w, QStringLiteral("label_umd_char1"))->text(), umd1);
    QCOMPARE(label(w, QStringLiteral("label_umd_char2"))->text(), umd2);

    // Only the chosen button shows its "on" picture.
    QVERIFY(resourceImage(mode + 1, true) != resourceImage(mode + 1, false));
    for (int n = 1; n <= 20; ++n) {
        const bool on = n == mode + 1;
        // The icons of hidden buttons are checked as well, so a layout left earlier cannot stay
        // lit unseen.
        QVERIFY2(iconImage(button(w, QStringLiteral("btn_mode%1").arg(n))) == resourceImage(n, on),
                 qPrintable(QStringLiteral("btn_mode%1 should be %2").arg(n).arg(on ? "on" : "off")));
    }
}

// Going from one window to four needs the hidden windows shown again and window 4 shrunk back to a
// quarter. The preview is read right after each click, so it has to change within the click and
// not wait for the device.
void TestPagesOutput::fullScreenBackToQuad()
{
    FakeBench bench;
    QVERIFY(bench.start());
    button(bench.w, QStringLiteral("btn_mode13"))->click();
    QString diff = previewDiffers(bench.w, Windows{Hidden, Hidden, Hidden, r(0, 0, 480, 270)});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    button(bench.w, QStringLiteral("btn_mode1"))->click();
    diff = previewDiffers(bench.w, Quad);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// A click on the button that is already lit must still send its code, so the device can be told
// again.
void TestPagesOutput::sameLayoutButtonSendsAgain()
{
    FakeBench bench;
    QVERIFY(bench.start());
    button(bench.w, QStringLiteral("btn_mode3"))->click();
    button(bench.w, QStringLiteral("btn_mode3"))->click();
    QVERIFY(waitFor([&] { return bench.dev.commands().size() == 2; }));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(bench.commandsAfterQuiet(), (QList<QByteArray>{frame1(0x94, 2), frame1(0x94, 2)}));
}

// qx7316ctl lists the layouts in the order a reader meets their buttons:
// row by row, left to right.
void TestPagesOutput::buttonsReadInTheListedOrder()
{
    FakeBench bench;
    const auto *grid = bench.w.findChild<QGridLayout *>(QStringLiteral("gridLayout_8"));
    QVERIFY(grid);
    // QMap sorts by key, and a pair compares its row before its column, so values() comes out in
    // reading order however the grid was filled.
    QMap<QPair<int, int>, int> codes; // (row, column) -> layout code
    for (int i = 0; i < grid->count(); ++i) {
        const QWidget *b = grid->itemAt(i)->widget();
        // An item without a widget, such as a spacer, gives a null pointer and fails here.
        QVERIFY(b && b->objectName().startsWith(QLatin1String("btn_mode")));
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        // "btn_mode" has eight characters, so btn_mode13 leaves "13" and becomes code 12.
        codes.insert(qMakePair(row, column), b->objectName().mid(8).toInt() - 1);
    }
    QList<int> order;
    for (const int code : ValueCodes::LayoutButtonOrder)
        order << code;
    QCOMPARE(codes.values(), order);
}

void TestPagesOutput::borderOnOffAndColour()
{
    FakeBench bench;
    QVERIFY(bench.start());
    const Vanto_Widget &w = bench.w;
    QComboBox *enable = combo(w, QStringLiteral("comboBox_page2_border_enable"));
    QComboBox *colour = combo(w, QStringLiteral("comboBox_page2_border_color"));
    const QString none = QStringLiteral("QGroupBox{border:0px solid ;}");
    auto border = [](const char *name) { return QStringLiteral("QGroupBox{border:2px solid %1;}").arg(QLatin1String(name)); };

    // One change of a list and all that must follow from it. Steps build on each other: each
    // starts from the state the one before left, so their order matters.
    struct Step {
        QComboBox *list;
        int index;
        QByteArray frame;
        QString frameStyle;   // the surrounding frame
        QString windowStyle;  // each of the four windows
        bool colourUsable;
    };
    // The factory report leaves the border off, in White.
    const Step steps[] = {
        {enable, 1, frame1(0xA4, 1), border("White"), border("White"), true},
        {colour, 1, frame1(0x93, 1), border("Red"), border("Red"), true},
        {enable, 0, frame1(0xA4, 0), border("Red"), none, false},
        {enable, 1, frame1(0xA4, 1), border("Red"), border("Red"), true},
        {colour, 3, frame1(0x93, 3), border("Blue"), border("Blue"), true},
        {colour, 2, frame1(0x93, 2), border("Green"), border("Green"), true},
        {enable, 0, frame1(0xA4, 0), border("Green"), none, false},
    };
    // With the border off at the start, the colour cannot be chosen yet.
    QVERIFY(!colour->isEnabled());
    int step = 0;
    for (const Step &s : steps) {
        ++step;
        bench.dev.frames.clear();
        // A combo box signals only a change of index, so each step has to pick an index other than
        // the current one, or no command would follow.
        s.list->setCurrentIndex(s.index);
        QVERIFY(waitFor([&] { return bench.dev.commands().size() == 1; }));
        QVERIFY2(bench.dev.commands() == QList<QByteArray>{s.frame}, qPrintable(QString::number(step)));
        // The surrounding frame keeps the chosen colour while the border is off; only the four
        // windows lose theirs. Step 3 thus expects Red on the frame and none on the windows.
        QVERIFY2(box(w, QStringLiteral("groupBox"))->styleSheet() == s.frameStyle, qPrintable(QString::number(step)));
        for (int n = 1; n <= 4; ++n)
            QVERIFY2(box(w, QStringLiteral("g_sdi%1").arg(n))->styleSheet() == s.windowStyle,
                     qPrintable(QStringLiteral("step %1 window %2").arg(step).arg(n)));
        QCOMPARE(colour->isEnabled(), s.colourUsable);
    }
    // The frames were cleared at the start of the last step, so one command means that nothing
    // came late.
    QCOMPARE(bench.commandsAfterQuiet().size(), 1);

    // Load Defaults moves the colour back to White while the border stays
    // off: the windows stay without a border. The device, read first,
    // reports the border as the steps left it.
    StatusReport held = factoryReport();
    // These two values repeat the end of the last step: border off, colour 2, Green. The fake
    // device gives them when it is asked to report everything.
    held.record.borderEnable = 0;
    held.record.borderColor = 2;
    bench.dev.answerReadAll = reportFrame(held.body());
    QVERIFY(press(w, QStringLiteral("btn_page6_load_defaults")));
    QCOMPARE(colour->currentIndex(), 0);
    QCOMPARE(enable->currentIndex(), 0);
    // A colour change that painted the windows without looking at the switch would leave a White
    // border here.
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(box(w, QStringLiteral("g_sdi%1").arg(n))->styleSheet(), none);
    QVERIFY(!colour->isEnabled());
}

void TestPagesOutput::languageSwitchLeavesPreviewAsItWas_data()
{
    QTest::addColumn<int>("borderEnable");
    QTest::addColumn<int>("borderColour");
    QTest::newRow("border off, White") << 0 << 0;
    // Here the colour differs from the factory one while the border is off, so repainting from the
    // colour list alone would show up.
    QTest::newRow("border off, Red") << 0 << 1;
    QTest::newRow("border on, Blue") << 1 << 3;
}

void TestPagesOutput::languageSwitchLeavesPreviewAsItWas()
{
    QFETCH(int, borderEnable);
    QFETCH(int, borderColour);

    FakeBench bench;
    QVERIFY(bench.discover());
    StatusReport rep = factoryReport();
    rep.record.borderEnable = borderEnable;
    rep.record.borderColor = borderColour;
    // Layout 5 hides window 4, so the snapshot holds a hidden window too.
    rep.record.layoutMode = 5;
    // Each window gets its own mix: window 1 meter and status, window 2 UMD and status, window 3
    // the meter, window 4 the UMD. The colours differ as well, so a mix-up between windows or a
    // return to defaults changes the snapshot.
    for (int i = 0; i < 4; ++i) {
        rep.record.umd[size_t(i)].enable = i % 2;
        rep.record.umd[size_t(i)].textColor = i + 1;
        rep.record.meter[size_t(i)].enable = (i + 1) % 2;
        rep.record.status[size_t(i)].enable = i < 2;
        rep.record.status[size_t(i)].backgroundColor = 10 - i;
    }
    QVERIFY(bench.report(rep));
    const QStringList before = previewState(bench.w);
    // This proves that the report reached the preview; two snapshots of an untouched preview would
    // be equal as well.
    QCOMPARE(box(bench.w, "g_sdi1")->styleSheet(),
             borderEnable ? QStringLiteral("QGroupBox{border:2px solid Blue;}") : QStringLiteral("QGroupBox{border:0px solid ;}"));

    QComboBox *language = combo(bench.w, "comboBox_language");
    // Both switches, to the other language and back, are held against the same first snapshot.
    for (int index : {1, 0}) {
        language->setCurrentIndex(index);
        const QStringList after = previewState(bench.w);
        for (int i = 0; i < before.size(); ++i)
            QVERIFY2(after.at(i) == before.at(i),
                     qPrintable(QStringLiteral("language %1:\n  now    %2\n  before %3").arg(index).arg(after.at(i), before.at(i))));
    }
    // The frames are not cleared in this test: the one request to read everything is expected, and
    // neither the report nor the switches may add to it.
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>{readAllRequest()});
}

// A stray scroll over live gear changes nothing; a deliberate choice does.
void TestPagesOutput::wheelChangesOnlyAFocusedList()
{
    FakeBench bench;
    QVERIFY(bench.start());
    Vanto_Widget &w = bench.w;
    // Keyboard focus needs a shown and active window, so this test puts it on screen.
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    button(w, QStringLiteral("btn_scaling"))->click();
    bench.dev.frames.clear();

    QComboBox *list = combo(w, QStringLiteral("comboBox_page2_output_format"));
    QWidget *elsewhere = button(w, QStringLiteral("btn_scan"));
    elsewhere->setFocus(Qt::TabFocusReason);
    // Focus can arrive a little after the request, hence the retrying check.
    QTRY_VERIFY(elsewhere->hasFocus());
    const QPoint centre = list->rect().center();
    // An angle of -120 is one notch of a usual wheel, turned down, which moves a combo box to its
    // next entry.
    QWheelEvent down(centre, list->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &down);
    QCOMPARE(list->currentIndex(), 0);
    // The scroll must not hand the list the focus either, or the next notch would change it.
    QVERIFY(!list->hasFocus());
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>());

    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    // The same notch in a new event, as the first one keeps the accepted state from its delivery.
    QWheelEvent downAgain(centre, list->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &downAgain);
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(bench.commandsAfterQuiet(), QList<QByteArray>{frame1(0x92, 1)});
}

// Four of the twenty buttons serve as samples. The numbers are one above the layout code: 20 is
// code 19, whose preview names SDI 4 and SDI 2.
void TestPagesOutput::layoutButtonsSayWhatTheyAre_data()
{
    QTest::addColumn<int>("number"); // on the button, as qx7316ctl takes it
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << 1 << QStringLiteral("quad");
    QTest::newRow("12") << 12 << QStringLiteral("input1-input2-side-by-side");
    QTest::newRow("16") << 16 << QStringLiteral("input1-full");
    QTest::newRow("20") << 20 << QStringLiteral("input4-full-input2-inset-top-right");
}

// Each layout button names its layout as qx7316ctl spells it and the number
// it takes, in the window's language, after any switch.
void TestPagesOutput::layoutButtonsSayWhatTheyAre()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    FakeBench bench;
    QVERIFY(bench.start());
    const Vanto_Widget &w = bench.w;
    const QAbstractButton *b = button(w, QStringLiteral("btn_mode%1").arg(number));
    QComboBox *language = combo(w, "comboBox_language");
    const QString english = QStringLiteral("Layout %1: %2").arg(number).arg(name);
    const QString chinese = QString::fromUtf8("布局 %1：%2").arg(number).arg(name);
    QCOMPARE(b->toolTip(), english);
    language->setCurrentIndex(1);
    QCOMPARE(b->toolTip(), chinese);
    // Switching back shows that the tooltip is written anew on each change of language and not
    // just once.
    language->setCurrentIndex(0);
    QCOMPARE(b->toolTip(), english);
    // The name is the one qx7316ctl takes for that number.
    DeviceSettings::Value v;
    QString why;
    QVERIFY(DeviceSettings::global(DeviceSettings::GlobalId::Layout).domain.parse(name, &v, &why));
    // The parsed index is the zero-based code, so one is added to compare it with the button's
    // number.
    QCOMPARE(v.index + 1, number);
}

// The moc output is included below because the class with Q_OBJECT stands in a source file, and it
// has to come after the class.
QTEST_MAIN(TestPagesOutput)
#include "tst_pages_output.moc"
