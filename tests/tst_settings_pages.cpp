// The settings pages as one, on the form's widgets without the window: a
// report goes into every page and sends nothing, a setting changed since
// the report left stays as the user made it, defaults go in to be read back
// whole, a language switch keeps every selection, and the page buttons
// choose the page.

#include "page_parts_fixture.h"

#include "language_switch.h"
#include "form_texts.h"
#include "look.h"
#include "output_page.h"
#include "settings_pages.h"

#include <QButtonGroup>
#include <QStackedWidget>

using namespace PageParts;

// Each test builds its own Bench, puts a report or a record into the pages and then checks two
// sides: what the widgets and shownRecord() hold, and what takeSent() says went to the device. The
// second check matters as much as the first, since filling a list must not look like a choice by
// the user.
class TestSettingsPages : public QObject
{
    Q_OBJECT

private slots:
    void reportFillsThePages();
    void heldSettingsStayAsTheUserMadeThem();
    void loadedRecordReadsBackWhole();
    void languageSwitchKeepsTheSelection();
    void pageButtons();
};

namespace {

// The pages hold pointers into the form, the host and the link, so pages has to stay the last
// member: it is built after f and device and destroyed before them.
struct Bench {
    Bench() : pages(&f.form, &f.host, &device.link, [](const QLineEdit *) { return true; }) {}
    // True only when the link came up and nothing has been sent yet, so that a later takeSent()
    // shows the test's own frames alone.
    bool start() { return device.start() && device.takeSent().isEmpty(); }
    FormOnHost f;
    LinkToSim device;
    SettingsPages pages;
};

// The factory report with a few values moved away from it, so that a widget the pages failed to
// fill still shows a factory value. Record indexes count from 0 and widget names from 1: umd[2] is
// read back from lineEdit_page3_content_3.
StatusReport sampleReport()
{
    StatusReport r = factoryReport();
    r.firmware[0] = 21;
    r.audioSource = 2;
    r.record.deviceName = QStringLiteral("CAM_WALL");
    r.record.outputFormat = 4;
    r.record.borderColor = 3;
    r.record.borderEnable = 1;
    r.record.layoutMode = 17;
    r.record.characterSize = 1;
    r.record.umd[2].text = QStringLiteral("STAGE");
    r.record.umd[2].textColor = 2;
    r.record.meter[1].channel = 6;
    r.record.status[3].enable = 0;
    return r;
}

} // namespace

void TestSettingsPages::reportFillsThePages()
{
    Bench b;
    QVERIFY(b.start());
    QVERIFY(!b.pages.fill().listMaySend()); // nothing goes out before the first report
    // The second argument answers, for a setting's key, whether the user's value is held against
    // the report. Here nothing is held, so the whole report goes in.
    b.pages.applyReport(sampleReport(), [](const QString &) { return false; });
    const Ui::Vanto_Widget &f = b.f.form;
    QCOMPARE(f.lineEdit_page1_custom_name->text(), QStringLiteral("CAM_WALL"));
    QCOMPARE(f.lineEdit_page1_firmware_version->text(), sampleReport().firmwareText());
    QCOMPARE(f.comboBox_page2_output_format->currentIndex(), 4);
    QCOMPARE(f.lineEdit_page1_output_status->text(), f.comboBox_page2_output_format->currentText());
    QCOMPARE(f.comboBox_page2_switch_source->currentIndex(), 2);
    QCOMPARE(f.comboBox_page2_border_color->currentIndex(), 3);
    QCOMPARE(f.comboBox_page2_border_enable->currentIndex(), 1);
    QCOMPARE(f.comboBox_page6_character_size->currentIndex(), 1);
    QCOMPARE(b.pages.output()->layout(), 17);
    QVERIFY(!f.btn_mode18->isHidden()); // the layout on air is seen
    QCOMPARE(f.lineEdit_page3_content_3->text(), QStringLiteral("STAGE"));
    QCOMPARE(f.comboBox_page3_text_color_3->currentIndex(), 2);
    QCOMPARE(f.comboBox_page4_channel_2->currentIndex(), 6);
    QCOMPARE(f.comboBox_page5_status_enable_4->currentIndex(), 0);
    // What the pages show is what the device reported.
    QCOMPARE(b.pages.shownRecord().encode(), DeviceSettings::shownRecord(sampleReport().record).encode());
    QCOMPARE(b.device.takeSent(), QList<QByteArray>());
    // The report is over: the user's changes go out again.
    QVERIFY(b.pages.fill().listMaySend());
    // Setting the index alone sends nothing here; the test calls columnChanged() itself, and that
    // one call must produce the single frame expected below.
    f.comboBox_page4_channel_2->setCurrentIndex(1);
    b.pages.overlays()->columnChanged(OverlayPages::Column::MeterChannel, 1, 1);
    QCOMPARE(b.device.takeSent(), QList<QByteArray>{frame2(0x9E, 1, 1)});
}

void TestSettingsPages::heldSettingsStayAsTheUserMadeThem()
{
    Bench b;
    QVERIFY(b.start());
    // The first report, with nothing held, gives the pages known values. The second differs in
    // both held settings, so layout 0 and channel 0 below can only be left from the first.
    b.pages.applyReport(factoryReport(), [](const QString &) { return false; });
    const QStringList heldKeys{QString::fromLatin1(DeviceSettings::global(DeviceSettings::GlobalId::Layout).cliKey),
                               DeviceSettings::column(OverlayPages::Column::MeterChannel).cliKeyFor(1)};
    b.pages.applyReport(sampleReport(), [&](const QString &key) { return heldKeys.contains(key); });
    QCOMPARE(b.pages.output()->layout(), 0);
    QCOMPARE(b.f.form.comboBox_page4_channel_2->currentIndex(), 0);
    QCOMPARE(b.f.form.comboBox_page2_output_format->currentIndex(), 4); // not held
    QCOMPARE(b.device.takeSent(), QList<QByteArray>());
}

void TestSettingsPages::loadedRecordReadsBackWhole()
{
    Bench b;
    QVERIFY(b.start());
    // The pages first take values unlike the defaults, such as the name CAM_WALL, so that a field
    // which load() skipped would show up in the comparison.
    b.pages.applyReport(sampleReport(), [](const QString &) { return false; });
    const SettingsRecord defaults = DeviceSettings::defaultsRecord();
    b.pages.load(defaults);
    QCOMPARE(b.pages.shownRecord().encode(), defaults.encode());
    QCOMPARE(b.f.form.lineEdit_page1_custom_name->text(), QStringLiteral("QUAD SPLIT"));
    // Nothing while they go in: the record goes out whole, afterwards.
    QCOMPARE(b.device.takeSent(), QList<QByteArray>());
    QVERIFY(b.pages.fill().listMaySend());
}

void TestSettingsPages::languageSwitchKeepsTheSelection()
{
    Bench b;
    QVERIFY(b.start());
    b.pages.applyReport(sampleReport(), [](const QString &) { return false; });
    const QByteArray before = b.pages.shownRecord().encode();
    LanguageSwitch language;
    QVERIFY(language.use(QStringLiteral("zh_CN")));
    // The form's own texts and the pages' lists are translated by separate calls, and both are
    // needed after each switch.
    b.f.retranslate();
    b.pages.retranslate();
    QCOMPARE(b.pages.shownRecord().encode(), before);
    QCOMPARE(b.f.form.btn_scan->text(), QString::fromUtf8("扫描"));
    QCOMPARE(b.f.form.comboBox_page2_border_color->currentText(), QString::fromUtf8(FormTexts::BorderColorsZh[3]));
    // Still eight entries: the list was refilled, not added to.
    QCOMPARE(b.f.form.comboBox_page4_channel_2->count(), 8);
    QVERIFY(language.use(QString()));
    b.f.retranslate();
    b.pages.retranslate();
    QCOMPARE(b.pages.shownRecord().encode(), before);
    QCOMPARE(b.f.form.btn_scan->text(), QStringLiteral("SCANNING"));
    // Refilled lists say nothing to the device.
    QCOMPARE(b.device.takeSent(), QList<QByteArray>());
}

void TestSettingsPages::pageButtons()
{
    Bench b;
    QSignalSpy statusShown(&b.pages, &SettingsPages::statusPageShown);
    // The pages are visited out of order, going back from 3 to 0, so that a button left active
    // from the page before is noticed. Exactly one of the three visits may raise statusPageShown.
    for (int page : {3, 0, 5}) {
        b.pages.showPage(page);
        QCOMPARE(b.f.form.stackedWidget->currentIndex(), page);
        const auto buttons = SettingsPages::navigationButtons(&b.f.form);
        for (int id = 0; id < int(buttons.size()); ++id)
            QCOMPARE(buttons[size_t(id)]->styleSheet(),
                     QString::fromLatin1(id == page ? Look::ActiveButton : Look::NormalButton));
    }
    QCOMPARE(statusShown.count(), 1);
}

QTEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
