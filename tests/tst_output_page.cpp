// The output page alone, on the form's widgets and a data link to the
// simulator: each change sends its frame unless the pages are being filled,
// the border and the layout show in the preview, the layout buttons light,
// name their layout and show the hidden four only while on air.

#include "page_parts_fixture.h"

#include "form_texts.h"
#include "language_switch.h"
#include "output_page.h"

#include <QButtonGroup>

using namespace PageParts;

// Drives the page's change slots and show methods directly and compares the frames that reach the
// simulator, plus the state of the widgets. Each test builds its own Bench, so nothing carries
// over between tests. A Bench has to be started before a frame can leave, and the tests that look
// at texts alone skip that step. The page shares the bench's fill state, which a test sets for the
// length of a scope. Taking the sent frames also empties the list, so a later comparison names
// just what left since the one before.
class TestOutputPage : public QObject
{
    Q_OBJECT

private slots:
    void changeSendsItsFrame_data();
    void changeSendsItsFrame();
    void fillingPagesSendsNothing();
    void borderShowsInPreview();
    void layoutButtons();
    void languageNamesLayoutsAndBorderLists();
};

namespace {

// The base is built before the page member and destroyed after it, so the form, preview, link and
// fill state the page points to outlive it.
struct Bench : PartBench {
    Bench() : page(&f.form, preview.get(), &device.link, &fill)
    {
        // A click on a layout button reaches the page through this connection, with the button's
        // group id as the layout.
        QObject::connect(page.layoutButtons(), &QButtonGroup::idClicked, &page, &OutputPage::layoutChosen);
    }
    OutputPage page;
};

using Action = std::function<void(Bench &)>;

} // namespace

// QVariant needs this to carry a std::function in a test table. The macro specialises a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)

void TestOutputPage::changeSendsItsFrame_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("output format 7") << Action([](Bench &b) { b.page.outputFormatChanged(7); }) << frame1(0x92, 7);
    // The list index is not what goes on the wire here: index 3 leaves as value 4.
    QTest::newRow("audio source 3 goes out as 4")
        << Action([](Bench &b) { b.page.audioSourceChanged(3); }) << frame1(0x39, 4);
    QTest::newRow("border colour 2") << Action([](Bench &b) { b.page.borderColourChanged(2); }) << frame1(0x93, 2);
    QTest::newRow("border on") << Action([](Bench &b) { b.page.borderEnableChanged(1); }) << frame1(0xA4, 1);
    // Group ids count from 0, so layout 20 is button 19 and sends 19. It is one of the hidden
    // layouts, and click() works on a hidden button.
    QTest::newRow("layout 20 button")
        << Action([](Bench &b) { b.page.layoutButtons()->button(19)->click(); }) << frame1(0x94, 19);
    QTest::newRow("layout 5 button")
        << Action([](Bench &b) { b.page.layoutButtons()->button(4)->click(); }) << frame1(0x94, 4);
    QTest::newRow("output format list")
        << Action([](Bench &b) {
               // The bench leaves the lists unconnected, so this row joins list and slot itself.
               // The signal fires only on a real change of index.
               QObject::connect(b.f.form.comboBox_page2_output_format, qOverload<int>(&QComboBox::currentIndexChanged),
                                &b.page, &OutputPage::outputFormatChanged);
               b.f.form.comboBox_page2_output_format->setCurrentIndex(2);
           })
        << frame1(0x92, 2);
}

void TestOutputPage::changeSendsItsFrame()
{
    QFETCH(Action, action);
    QFETCH(QByteArray, frame);
    {
        // Before the first report nothing leaves.
        Bench before;
        // Starts the device alone, where the second half starts the whole bench. The action runs
        // once on each bench, so a connection it makes is never doubled.
        QVERIFY(before.device.start());
        action(before);
        QCOMPARE(before.device.takeSent(), QList<QByteArray>());
    }
    Bench b;
    QVERIFY(b.start());
    action(b);
    // Comparing whole lists also catches a frame sent twice or an extra one.
    QCOMPARE(b.device.takeSent(), QList<QByteArray>{frame});
}

void TestOutputPage::fillingPagesSendsNothing()
{
    Bench b;
    QVERIFY(b.start());
    {
        // The scope marks the fill as running until the block ends. Loading holds back both calls
        // below, the layout included.
        const PageFill::Scope loading(b.fill, PageFill::Loading);
        b.page.borderColourChanged(3);
        b.page.layoutChosen(2);
    }
    {
        // A language switch holds back the lists, not the layout.
        const PageFill::Scope language(b.fill, PageFill::Language);
        b.page.outputFormatChanged(1);
        b.page.layoutChosen(6);
    }
    // Of the four calls above, layoutChosen(6) is the one that leaves a frame.
    QCOMPARE(b.device.takeSent(), QList<QByteArray>{frame1(0x94, 6)});
    // Each fill is over once its scope ends.
    b.page.borderEnableChanged(0);
    QCOMPARE(b.device.takeSent(), QList<QByteArray>{frame1(0xA4, 0)});
}

void TestOutputPage::borderShowsInPreview()
{
    Bench b;
    QVERIFY(b.start());
    QGroupBox *window1 = b.f.form.g_sdi1;
    // Starting from 0 makes the check for index 1 below prove that showBorderEnable moved the
    // list.
    b.f.form.comboBox_page2_border_enable->setCurrentIndex(0);
    b.page.showBorderEnable(1);
    QCOMPARE(b.f.form.comboBox_page2_border_enable->currentIndex(), 1);
    QVERIFY(b.f.form.comboBox_page2_border_color->isEnabled());
    // Moving the list sends nothing by itself here, so the slot is called by hand after it.
    b.f.form.comboBox_page2_border_color->setCurrentIndex(1);
    b.page.borderColourChanged(1);
    QVERIFY2(window1->styleSheet().contains(QLatin1String("Red")), qPrintable(window1->styleSheet()));
    b.page.showBorderEnable(0);
    QVERIFY(!b.f.form.comboBox_page2_border_color->isEnabled());
    // Switching the border off has to take the colour out of the preview's style as well as grey
    // out the list.
    QVERIFY2(!window1->styleSheet().contains(QLatin1String("Red")), qPrintable(window1->styleSheet()));
    // Shown, not sent: only the colour the user picked went out.
    QCOMPARE(b.device.takeSent(), QList<QByteArray>{frame1(0x93, 1)});
}

void TestOutputPage::layoutButtons()
{
    Bench b;
    QVERIFY(b.start());
    QButtonGroup *group = b.page.layoutButtons();
    // Asks isHidden() because isVisible() is false for every child of a window that is not on
    // screen, whatever the page did to the button.
    auto extrasShown = [group] {
        QList<int> shown;
        for (int id = OutputPage::FirstExtraLayout; id < ValueCodes::LayoutModeCount; ++id)
            if (!group->button(id)->isHidden())
                shown << id;
        return shown;
    };
    QCOMPARE(extrasShown(), QList<int>());
    struct Step {
        int layout;
        QList<int> extras;
    };
    // The order matters: 17 then 3 shows an extra button going away again, and 19 then 16 swaps
    // one extra directly for another.
    const Step steps[] = {{17, {17}}, {3, {}}, {19, {19}}, {16, {16}}, {0, {}}};
    for (const Step &step : steps) {
        b.page.layoutChosen(step.layout);
        QCOMPARE(b.page.layout(), step.layout);
        QCOMPARE(extrasShown(), step.extras);
        // Only the button on air has its lit icon.
        for (int id = 0; id < ValueCodes::LayoutModeCount; ++id) {
            // Image files count from 1 while ids count from 0: with layout 3 on air, button 3
            // needs 4_on.bmp and button 4 needs 5_off.bmp.
            const QString want = QStringLiteral(":/images/StyleSheet/%1_%2.bmp").arg(id + 1).arg(id == step.layout ? "on" : "off");
            // An icon may return a pixmap smaller than asked, so the file's image is scaled to the
            // size received. One common format keeps pixel layout out of the comparison.
            const QImage shown = group->button(id)->icon().pixmap(QSize(48, 36)).toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown, QImage(want).convertToFormat(QImage::Format_RGB32).scaled(shown.size()));
        }
    }
}

void TestOutputPage::languageNamesLayoutsAndBorderLists()
{
    Bench b;
    QAbstractButton *five = b.page.layoutButtons()->button(4);
    QVERIFY(five->toolTip().startsWith(QLatin1String("Layout 5: ")));
    LanguageSwitch language;
    QVERIFY(language.use(QStringLiteral("zh_CN")));
    // Lists and tool tips keep their old language until fillLists() runs, so each switch is
    // followed by one.
    b.page.fillLists();
    QVERIFY(five->toolTip().startsWith(QString::fromUtf8("布局 5：")));
    QCOMPARE(b.f.form.comboBox_page2_border_color->itemText(1), QString::fromUtf8(FormTexts::BorderColorsZh[1]));
    QVERIFY(language.use(QString()));
    b.page.fillLists();
    QCOMPARE(b.f.form.comboBox_page2_border_color->itemText(1), QString::fromUtf8(ValueCodes::BorderColors[1]));
    // Still two entries after repeated fills: a refill replaces the entries and does not append.
    QCOMPARE(b.f.form.comboBox_page2_border_enable->count(), 2);
}

QTEST_MAIN(TestOutputPage)
#include "tst_output_page.moc"
