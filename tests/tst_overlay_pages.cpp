// The UMD, audio meter and status pages alone, on the form's widgets and a
// data link to the simulator: each column's change sends its frame, a
// switch greys out its row and hides its overlay, a typed text leaves only
// when the user ended its edit, and a report's value goes into the column.

#include "page_parts_fixture.h"

#include "form_texts.h"
#include "language_switch.h"
#include "overlay_pages.h"

using namespace PageParts;
using Column = OverlayPages::Column;
// Calls the overlay pages' slots with a column, an input and a value, then checks the frames sent,
// the widgets of that input's row and the preview labels. Inputs count from 0 here, while the
// form's label names count from 1. Tests that expect frames start the bench first, and those that
// put values in place do so under a fill scope, which keeps them from being sent back. Whether a
// text edit was ended by the user is decided by a callback the bench answers from a flag.
Q_DECLARE_METATYPE(Column)

class TestOverlayPages : public QObject
{
    Q_OBJECT

private slots:
    void columnSendsItsFrame_data();
    void columnSendsItsFrame();
    void switchGreysOutItsOverlay();
    void typedTextLeavesOnlyOnTheUsersEnd();
    void putAndRead();
    void languageRefillsOneOverlay();
};

namespace {

struct Bench : PartBench {
    // The callback reads the flag through this at the moment of the call, so a test can change it
    // between two edits. It gives the same answer for every field.
    Bench() : pages(&f.host, preview.get(), &device.link, &fill, [this](const QLineEdit *) { return userEnded; }) {}
    // Declared before pages, so it has its value before the pages are constructed with the
    // callback.
    bool userEnded = true;
    OverlayPages pages;
};

} // namespace

// Rows give column, input, list index and expected frame. UmdText has no row because a text leaves
// through umdTextFinished() instead.
void TestOverlayPages::columnSendsItsFrame_data()
{
    QTest::addColumn<Column>("column");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("frame");
    // Input 4 is number 3 in the call and in the frame.
    QTest::newRow("UMD on, input 4") << Column::UmdEnable << 3 << 1 << frame2(0x95, 3, 1);
    QTest::newRow("UMD position") << Column::UmdPosition << 1 << 2 << frame2(0x96, 1, 2);
    QTest::newRow("UMD text colour") << Column::UmdTextColor << 0 << 6 << frame2(0x97, 0, 6);
    QTest::newRow("UMD background") << Column::UmdBackgroundColor << 2 << 15 << frame2(0x98, 2, 15);
    QTest::newRow("meter off") << Column::MeterEnable << 0 << 0 << frame2(0x9A, 0, 0);
    // The meter position is translated on its way out: index 1 leaves as 2, while the other rows
    // send their index unchanged.
    QTest::newRow("meter Right goes out as 2") << Column::MeterPosition << 0 << 1 << frame2(0x9B, 0, 2);
    QTest::newRow("meter channel") << Column::MeterChannel << 2 << 7 << frame2(0x9E, 2, 7);
    QTest::newRow("status on") << Column::StatusEnable << 1 << 1 << frame2(0x9F, 1, 1);
    QTest::newRow("status position") << Column::StatusPosition << 0 << 2 << frame2(0xA2, 0, 2);
    QTest::newRow("status text colour") << Column::StatusTextColor << 2 << 4 << frame2(0xA0, 2, 4);
    QTest::newRow("status background") << Column::StatusBackgroundColor << 3 << 14 << frame2(0xA1, 3, 14);
}

void TestOverlayPages::columnSendsItsFrame()
{
    QFETCH(Column, column);
    QFETCH(int, input);
    QFETCH(int, index);
    QFETCH(QByteArray, frame);
    Bench b;
    QVERIFY(b.start());
    b.pages.columnChanged(column, input, index);
    QCOMPARE(b.device.takeSent(), QList<QByteArray>{frame});
    // Filled by the tool, not changed by the user: nothing goes out.
    for (const PageFill::Reason reason : {PageFill::Report, PageFill::Loading, PageFill::Language}) {
        // The same call that just sent a frame is repeated under each reason, so the fill state
        // alone makes the difference.
        const PageFill::Scope filling(b.fill, reason);
        b.pages.columnChanged(column, input, index);
    }
    QCOMPARE(b.device.takeSent(), QList<QByteArray>());
}

void TestOverlayPages::switchGreysOutItsOverlay()
{
    Bench b;
    b.f.host.show(); // the preview's labels show or hide
    QVERIFY(b.start());
    // Row 1 is the second input, so its preview labels are the ones ending in 2.
    const OverlayPages::InputRow &row = b.pages.row(1);
    b.pages.columnChanged(Column::MeterEnable, 1, 0);
    QVERIFY(!row.meterPosition->isEnabled());
    QVERIFY(!row.meterChannel->isEnabled());
    QVERIFY(row.umdPosition->isEnabled()); // another overlay's
    QVERIFY(!b.f.form.label_audio_meter_2->isVisible());
    // The first input's meter stays, which shows the switch reaches one row and not the whole
    // column.
    QVERIFY(b.f.form.label_audio_meter_1->isVisible());
    b.pages.columnChanged(Column::MeterEnable, 1, 1);
    QVERIFY(row.meterPosition->isEnabled());
    QVERIFY(row.meterChannel->isEnabled());
    QVERIFY(b.f.form.label_audio_meter_2->isVisible());
    b.pages.columnChanged(Column::UmdEnable, 1, 0);
    QVERIFY(!row.umdText->isEnabled());
    QVERIFY(!b.f.form.label_umd_char2->isVisible());
    // Frames are compared in the order of the calls. The outer parentheses keep the macro from
    // splitting the list at its commas.
    QCOMPARE(b.device.takeSent(), (QList<QByteArray>{frame2(0x9A, 1, 0), frame2(0x9A, 1, 1), frame2(0x95, 1, 0)}));
}

void TestOverlayPages::typedTextLeavesOnlyOnTheUsersEnd()
{
    Bench b;
    QVERIFY(b.start());
    // The spy can record the signal's argument only once its type is registered.
    qRegisterMetaType<StatusLine::Message>();
    QSignalSpy messages(&b.pages, &OverlayPages::message);
    QLineEdit *text = b.pages.row(2).umdText;

    // The tool took the focus: the text stays in the field, unsent.
    b.userEnded = false;
    text->setText(QStringLiteral("CAM"));
    // setText() clears the modified flag, so it is set by hand to look like typing.
    text->setModified(true);
    b.pages.umdTextFinished(2);
    // An edit not ended by the user must keep its modified mark too, so that it can still be sent
    // later.
    QCOMPARE(b.device.takeSent(), QList<QByteArray>());
    QVERIFY(text->isModified());

    b.userEnded = true;
    b.pages.umdTextFinished(2);
    // Each character takes two bytes, low byte first, so CAM is six bytes. The length is given
    // because the literal contains zeros.
    QCOMPARE(b.device.takeSent(), QList<QByteArray>{frame1Block(0x99, 2, QByteArray("C\0A\0M\0", 6))});
    QVERIFY(!text->isModified());
    QCOMPARE(b.f.form.label_umd_char3->toolTip(), QStringLiteral("CAM"));
    QCOMPARE(messages.count(), 0);

    // A text the device cannot report whole is said once per run.
    for (const char *typed : {"\xe4\xb8\xad" "A", "\xe4\xb8\xad" "B"}) {
        // The literals are split before A and B because a hex escape would take those letters as
        // further digits.
        text->setText(QString::fromUtf8(typed));
        b.pages.umdTextFinished(2);
    }
    // Both texts are sent although the second brings no message.
    QCOMPARE(b.device.takeSent().size(), 2);
    QCOMPARE(messages.count(), 1);
    const StatusLine::Message told = qvariant_cast<StatusLine::Message>(messages.first().first());
    // The one message names the first text, so it came with the first send.
    QVERIFY(told().contains(QString::fromUtf8("\xe4\xb8\xad" "A")));
}

void TestOverlayPages::putAndRead()
{
    Bench b;
    QVERIFY(b.start());
    // The column descriptions are shared by put() and value(), which take the row number
    // separately.
    const OverlayPages::ColumnUi &channel = OverlayPages::column(Column::MeterChannel);
    const OverlayPages::ColumnUi &text = OverlayPages::column(Column::UmdText);
    {
        const PageFill::Scope report(b.fill, PageFill::Report);
        // A Value holds an index and a text: list columns use the index, the text column uses the
        // text.
        b.pages.put(channel, 3, DeviceSettings::Value{5, QString()});
        b.pages.put(text, 0, DeviceSettings::Value{0, QStringLiteral("STUDIO")});
    }
    QCOMPARE(b.pages.value(channel, 3).index, 5);
    QCOMPARE(b.pages.row(3).meterChannel->currentIndex(), 5);
    QCOMPARE(b.pages.value(text, 0).text, QStringLiteral("STUDIO"));

    // A text sent whole and reported cut stays as sent while the report agrees.
    const QString sent = QString::fromUtf8("\xe4\xb8\xad" "A");
    b.pages.row(0).umdText->setText(sent);
    {
        const PageFill::Scope report(b.fill, PageFill::Report);
        // The report carries the shortened form of what the field holds. put() finds that they
        // agree and leaves the full text in place.
        b.pages.put(text, 0, DeviceSettings::Value{0, ValueCodes::reportedUmdText(sent)});
    }
    QCOMPARE(b.pages.value(text, 0).text, sent);
    {
        // Defaults or a file replace it.
        const PageFill::Scope loading(b.fill, PageFill::Loading);
        // The same value under Loading does overwrite the field, so the reason of the fill decides
        // and not the value.
        b.pages.put(text, 0, DeviceSettings::Value{0, ValueCodes::reportedUmdText(sent)});
    }
    QCOMPARE(b.pages.value(text, 0).text, ValueCodes::reportedUmdText(sent));
    // None of the puts above may echo back to the device.
    QCOMPARE(b.device.takeSent(), QList<QByteArray>());
}

void TestOverlayPages::languageRefillsOneOverlay()
{
    Bench b;
    QComboBox *meterOn = b.pages.row(0).meterEnable;
    QComboBox *umdOn = b.pages.row(0).umdEnable;
    LanguageSwitch language;
    QVERIFY(language.use(QStringLiteral("zh_CN")));
    b.pages.fillLists(DeviceSettings::Overlay::Meter);
    QCOMPARE(meterOn->itemText(1), QString::fromUtf8(FormTexts::OnOffZh[1]));
    // The UMD list keeps its English entries, since just the meter overlay was refilled.
    QCOMPARE(umdOn->itemText(1), QString::fromUtf8(ValueCodes::OnOff[1]));
    // Eleven list columns, four UMD, three meter and four status, for four inputs make 44. The
    // text fields are counted apart.
    QCOMPARE(b.pages.lists().size(), 11 * 4);
    // The bench was not started, so this is the text the fourth input has before a report arrives.
    QCOMPARE(b.pages.umdTexts()[3], QStringLiteral("SDI 4"));
}

QTEST_MAIN(TestOverlayPages)
#include "tst_overlay_pages.moc"
