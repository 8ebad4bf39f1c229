// The settings file, through the real file dialog, in a temporary working
// directory: where the dialog opens and what it offers, what Save writes
// (the device it came from included), that Load brings every page back and
// sends it as one record, and what happens with a file that is missing,
// damaged, already there or cannot be written.

#include "look.h"
#include "pages_fixture.h"

#include <QRegularExpression>
#include <QSettings>

using namespace Pages;

namespace {

// The name the dialog offers. Most tests put their file under it in the temporary working folder,
// so taking the offer leads to that file.
const QString FileName = QStringLiteral("userSettings_qx7316.ini");

// The file's keys, in the order Save writes them.
QStringList expectedKeys()
{
    // The groups add up to 5 + 20 + 12 + 16 = 53 keys, the number the status line gives after a
    // full load. "Postion" is how the keys are spelled in the file; correcting it here would no
    // longer match what Save writes.
    QStringList keys{"Page_Scale/Output_Format", "Page_Scale/Border_Color", "Page_Scale/Output_Layouts",
                     "Page_Scale/Border_Enable", "Page_Scale/Character_Size"};
    for (int n = 1; n <= 4; ++n)
        keys << QStringLiteral("Page_Overlay/Umd_Enable_Line_%1").arg(n)
             << QStringLiteral("Page_Overlay/Umd_Postion_Line_%1").arg(n)
             << QStringLiteral("Page_Overlay/Umd_Text_Color_Line_%1").arg(n)
             << QStringLiteral("Page_Overlay/Umd_Back_Color_Line_%1").arg(n)
             << QStringLiteral("Page_Overlay/Umd_Char_Line_%1").arg(n);
    for (int n = 1; n <= 4; ++n)
        keys << QStringLiteral("Page_Audio/Audio_Enable_Line_%1").arg(n)
             << QStringLiteral("Page_Audio/Audio_Postion_Line_%1").arg(n)
             << QStringLiteral("Page_Audio/Audio_In_Ch_Line_%1").arg(n);
    for (int n = 1; n <= 4; ++n)
        keys << QStringLiteral("Page_Input/Input_Enable_Line_%1").arg(n)
             << QStringLiteral("Page_Input/Input_Postion_Line_%1").arg(n)
             << QStringLiteral("Page_Input/Input_Text_Color_Line_%1").arg(n)
             << QStringLiteral("Page_Input/Input_Back_Color_Line_%1").arg(n);
    return keys;
}

// Every list and text the file covers, by object name.
QStringList savedLists()
{
    // Lists 4 + 44 = 48 names. With the four UMD texts and the layout they make up the 53
    // settings. The audio source list is left out because the file does not hold it.
    QStringList names{"comboBox_page2_output_format", "comboBox_page2_border_color", "comboBox_page2_border_enable",
                      "comboBox_page6_character_size"};
    for (int n = 1; n <= 4; ++n)
        for (const char *stem : {"comboBox_page3_umd_enable_", "comboBox_page3_position_", "comboBox_page3_text_color_",
                                 "comboBox_page3_background_color_", "comboBox_page4_meter_enable_",
                                 "comboBox_page4_position_", "comboBox_page4_channel_", "comboBox_page5_status_enable_",
                                 "comboBox_page5_position_", "comboBox_page5_text_color_",
                                 "comboBox_page5_background_color_"})
            names << QLatin1String(stem) + QString::number(n);
    return names;
}

using Snapshot = QMap<QString, QVariant>;

// Records what the window shows as plain values, so that two moments can be compared. The layout
// has no list to read, so it is represented by the place of window 2 and by whether window 3 is
// hidden.
Snapshot snapshot(const Vanto_Widget &w)
{
    Snapshot s;
    for (const QString &name : savedLists())
        s[name] = combo(w, name)->currentIndex();
    for (int n = 1; n <= 4; ++n) {
        const QString name = QStringLiteral("lineEdit_page3_content_%1").arg(n);
        s[name] = edit(w, name)->text();
    }
    s[QStringLiteral("g_sdi2")] = box(w, QStringLiteral("g_sdi2"))->geometry();
    s[QStringLiteral("g_sdi3 hidden")] = box(w, QStringLiteral("g_sdi3"))->isHidden();
    return s;
}

// Returns the first difference as readable text for the failure message, or an empty string when
// there is none. It walks through the wanted entries, so an extra entry in the other snapshot goes
// unnoticed.
QString snapshotDiff(const Snapshot &got, const Snapshot &want)
{
    for (auto it = want.cbegin(); it != want.cend(); ++it)
        if (got.value(it.key()) != it.value())
            return QStringLiteral("%1: %2, want %3")
                .arg(it.key(), got.value(it.key()).toString(), it.value().toString());
    return QString();
}

// Choices away from the factory state on every page the file covers; the
// layout is 7 (window 2 as an inset at the top right, window 3 hidden).
void changeEverything(const Vanto_Widget &w)
{
    combo(w, "comboBox_page2_output_format")->setCurrentIndex(7);
    combo(w, "comboBox_page2_border_enable")->setCurrentIndex(1);
    combo(w, "comboBox_page2_border_color")->setCurrentIndex(3);
    // The button numbers start at 1 and the layouts at 0, so button 8 selects layout 7.
    button(w, "btn_mode8")->click();
    combo(w, "comboBox_page6_character_size")->setCurrentIndex(2);
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        // The formulas spread the values over the inputs, so that a mix-up of inputs or fields
        // shows. Positions become 1, 2, 0, 1 here, while text colours run from 2 to 5 and
        // backgrounds from 11 down to 8.
        combo(w, "comboBox_page3_position_" + N)->setCurrentIndex(n % 3);
        combo(w, "comboBox_page3_text_color_" + N)->setCurrentIndex(n + 1);
        combo(w, "comboBox_page3_background_color_" + N)->setCurrentIndex(12 - n);
        // Input 2 gets an accented letter, which is one byte in Latin-1 but two in UTF-8, to test
        // the encoding in both the file and the record.
        typeAndReturn(edit(w, "lineEdit_page3_content_" + N), n == 2 ? QString::fromUtf8("Caf\xc3\xa9") : "Cam " + N);
        combo(w, "comboBox_page3_umd_enable_" + N)->setCurrentIndex(n % 2);
        combo(w, "comboBox_page4_position_" + N)->setCurrentIndex(n % 2);
        combo(w, "comboBox_page4_channel_" + N)->setCurrentIndex(n + 3);
        combo(w, "comboBox_page4_meter_enable_" + N)->setCurrentIndex((n + 1) % 2);
        combo(w, "comboBox_page5_position_" + N)->setCurrentIndex((n + 1) % 3);
        combo(w, "comboBox_page5_text_color_" + N)->setCurrentIndex(n + 5);
        combo(w, "comboBox_page5_background_color_" + N)->setCurrentIndex(n + 9);
        combo(w, "comboBox_page5_status_enable_" + N)->setCurrentIndex(n % 2);
    }
}

// The record the window must send for the state in `s`, built field by field.
QByteArray recordFor(const Snapshot &s, int layout)
{
    // Turns a list's index into one record byte. A name the snapshot does not hold gives 0, so a
    // misspelled one would quietly expect zero.
    auto at = [&s](const QString &name) { return char(quint8(s.value(name).toInt())); };
    // The size follows from the parts: 27 bytes at the front, 4 x 40 for UMD, 4 x 6 for the meters
    // and 4 x 6 for the status lines. Bytes not set below are expected to be zero.
    QByteArray r(235, '\0');
    r[0] = at("comboBox_page2_output_format");
    r[1] = at("comboBox_page2_border_color");
    // The layout is passed in because the snapshot holds its effect on the windows and not its
    // number.
    r[2] = char(layout);
    r[3] = at("comboBox_page2_border_enable");
    r[4] = at("comboBox_page6_character_size");
    // The record carries the factory name as the device spells it, not the "QUAD SPLIT" that page
    // 1 shows for it.
    r.replace(10, 6, QByteArray("QX7316"));
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        // Start of this input's UMD block: 27 for input 1, 67 for input 2, and so on in steps of
        // 40.
        const int u = 27 + 40 * (n - 1);
        r[u + 0] = at("comboBox_page3_umd_enable_" + N);
        r[u + 1] = at("comboBox_page3_position_" + N);
        r[u + 2] = at("comboBox_page3_text_color_" + N);
        r[u + 3] = at("comboBox_page3_background_color_" + N);
        const QByteArray text = s.value("lineEdit_page3_content_" + N).toString().toLatin1();
        // The length counts bytes at two per character, so the four letters of input 2 give 8.
        r[u + 7] = char(2 * text.size());
        // Writes just the low byte of each unit; the high bytes are already zero from the fill
        // above.
        for (int c = 0; c < text.size(); ++c)
            r[u + 8 + 2 * c] = text.at(c);
        // Meter blocks start at 187, 193, 199 and 205. The position goes in as the list index, so
        // Right is 1 here.
        const int m = 187 + 6 * (n - 1);
        r[m + 0] = at("comboBox_page4_meter_enable_" + N);
        r[m + 1] = at("comboBox_page4_position_" + N);
        r[m + 2] = at("comboBox_page4_channel_" + N);
        // The status blocks start at 211, and the last one, at 229, ends exactly at the record's
        // 235 bytes.
        const int st = 211 + 6 * (n - 1);
        r[st + 0] = at("comboBox_page5_status_enable_" + N);
        r[st + 1] = at("comboBox_page5_position_" + N);
        r[st + 2] = at("comboBox_page5_text_color_" + N);
        r[st + 3] = at("comboBox_page5_background_color_" + N);
    }
    return r;
}

} // namespace

// Each test works in its own temporary folder and with its own simulated device. A FileChoice must
// exist before the button is pressed, since it answers the dialog while it is open; its fields are
// read after press returns.
class TestPagesSettings : public QObject
{
    Q_OBJECT

private slots:
    void dialogOffersTheUsualFile_data();
    void dialogOffersTheUsualFile();
    void fileGoesWhereChosenAndTheFolderIsOfferedNext();
    void existingFileIsReplacedOnlyWhenConfirmed_data();
    void existingFileIsReplacedOnlyWhenConfirmed();
    void fileNamesTheDeviceItCameFrom();
    void saveThenLoadBringsEverythingBack();
    void fileHoldsTheKeysAsSpelled();
    void longUmdTextIsCut();
    void loadWithoutFileChangesNothing_data();
    void loadWithoutFileChangesNothing();
    void damagedKeys_data();
    void damagedKeys();
    void saveThatCannotWriteSaysSo();
    void saveOverDamagedFileSucceeds();
    void saveReplacesALinkRatherThanFollowingIt();
};

void TestPagesSettings::dialogOffersTheUsualFile_data()
{
    // Each button's dialog in each language; cancelled, it does nothing and says so.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("acceptText");
    QTest::addColumn<QString>("said");
    // Language 0 is English and 1 is Chinese. The title, the accept button and the status line
    // must all follow the language, and loading has "Open" on its button where saving has "Save".
    QTest::newRow("save, English") << "btn_page6_save_settings" << 0 << true << "Save Settings" << "Save"
                                   << "Save Settings cancelled";
    QTest::newRow("save, Chinese") << "btn_page6_save_settings" << 1 << true << "保存设置" << "保存"
                                   << "已取消保存设置";
    QTest::newRow("load, English") << "btn_page6_load_settings" << 0 << false << "Load Settings" << "Open"
                                   << "Load Settings cancelled";
    QTest::newRow("load, Chinese") << "btn_page6_load_settings" << 1 << false << "加载设置" << "打开"
                                   << "已取消加载设置";
}

// Opens one of the two dialogs and cancels it, then checks what the dialog offered and that
// window, folder and device are as before.
void TestPagesSettings::dialogOffersTheUsualFile()
{
    QFETCH(QString, button);
    QFETCH(int, language);
    QFETCH(bool, saving);
    QFETCH(QString, title);
    QFETCH(QString, acceptText);
    QFETCH(QString, said);

    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(b.start());
    combo(b.w, "comboBox_language")->setCurrentIndex(language);
    // Taken after the language change, so the comparison at the end covers just what the dialog
    // might do.
    const SettingsRecord before = b.sim.record();

    FileChoice choice(FileChoice::Cancel);
    QVERIFY(press(b.w, button));

    QCOMPARE(choice.shown, 1);
    QVERIFY(!choice.native); // Qt's own dialog, found and driven like any window
    QCOMPARE(choice.saving, saving);
    QCOMPARE(choice.title, title);
    QCOMPARE(choice.acceptText, acceptText);
    // The working folder at first, and the usual name.
    QCOMPARE(choice.folder, QFileInfo(dir.path()).absoluteFilePath());
    // The offer is compared as an absolute path, so it covers the folder as well as the name.
    QCOMPARE(choice.offered, QFileInfo(dir.file(FileName)).absoluteFilePath());

    QCOMPARE(b.w.statusMessage(), said);
    // The folder must be completely empty: cancelling leaves neither a settings file nor a
    // temporary one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // Not even a read-all request may go out, so the read-alls are not filtered from the list
    // here.
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());
    QCOMPARE(b.sim.record().encode(), before.encode());
    // The local string named button hides the helper function, hence the qualified call. After the
    // dialog the button must have its normal look again.
    QCOMPARE(Pages::button(b.w, button)->styleSheet(), QString::fromLatin1(Look::NormalButton));
}

// A file saved under another name in another folder lands there, the
// status line names it in full, and the next dialog opens in that folder,
// until the folder is gone.
void TestPagesSettings::fileGoesWhereChosenAndTheFolderIsOfferedNext()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    // Written as an absolute path, the form in which the dialog and the status line give it back.
    const QString folder = QFileInfo(elsewhere.path()).absoluteFilePath();
    const QString chosen = folder + QStringLiteral("/studio a.ini");
    SimBench b;
    QVERIFY(b.start());
    combo(b.w, "comboBox_page2_output_format")->setCurrentIndex(7);
    {
        FileChoice choice(chosen);
        QVERIFY(press(b.w, "btn_page6_save_settings"));
    }
    QCOMPARE(b.w.statusMessage(), QStringLiteral("Settings saved to ") + chosen);
    // Reads the file through a separate QSettings object, so the check does not rely on the
    // window's own way of loading.
    QCOMPARE(QSettings(chosen, QSettings::IniFormat).value("Page_Scale/Output_Format").toInt(), 7);
    QVERIFY(!QFileInfo::exists(dir.file(FileName)));

    // Moves the format away from the saved 7, so that its return can only come from the file.
    combo(b.w, "comboBox_page2_output_format")->setCurrentIndex(2);
    // The frames of that change have to be over before the list is cleared, or they would be
    // counted with those of the load.
    QVERIFY(b.settle());
    b.frames.clear();
    {
        // The bare name is resolved in the folder the dialog opened in. The load therefore works
        // only if that folder was remembered.
        FileChoice choice(QStringLiteral("studio a.ini"));
        QVERIFY(press(b.w, "btn_page6_load_settings"));
        QCOMPARE(choice.folder, folder);
        // The folder is remembered but the name is not: the usual name is offered again, not
        // "studio a.ini".
        QCOMPARE(choice.offered, folder + QLatin1Char('/') + FileName);
    }
    QVERIFY2(b.w.statusMessage().startsWith(QStringLiteral("Loaded 53 of 53 settings from %1 to ").arg(chosen)),
             qPrintable(b.w.statusMessage()));
    QCOMPARE(combo(b.w, "comboBox_page2_output_format")->currentIndex(), 7);
    // A load brings at least two frames. Without the read-all requests a single one is left, the
    // whole record, instead of one command per setting.
    QVERIFY(b.waitFrames(2));
    QCOMPARE(withoutReadAlls(b.framesAfterQuiet()).size(), 1);

    // With the remembered folder deleted, the next dialog has to fall back to the working folder.
    QVERIFY(elsewhere.remove());
    FileChoice choice(FileChoice::Cancel);
    QVERIFY(press(b.w, "btn_page6_save_settings"));
    QCOMPARE(choice.folder, QFileInfo(dir.path()).absoluteFilePath());
}

void TestPagesSettings::existingFileIsReplacedOnlyWhenConfirmed_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("replace") << true;
    QTest::newRow("cancel") << false;
}

void TestPagesSettings::existingFileIsReplacedOnlyWhenConfirmed()
{
    QFETCH(bool, replace);
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    const QString path = QFileInfo(dir.file(FileName)).absoluteFilePath();
    // The old file holds format 3 and the window is set to 7, so the content shows which of the
    // two survived.
    const QByteArray old = "[Page_Scale]\nOutput_Format=3\n";
    QVERIFY(TestSupport::writeBytes(path, old));
    SimBench b;
    QVERIFY(b.start());
    combo(b.w, "comboBox_page2_output_format")->setCurrentIndex(7);

    // The second argument is the answer to the question whether to replace the existing file.
    FileChoice choice(FileChoice::TakeOffered, replace);
    QVERIFY(press(b.w, "btn_page6_save_settings"));

    // The question must give the full path, so that the user can see which file would be lost.
    QVERIFY2(choice.replaceQuestion.contains(path), qPrintable(choice.replaceQuestion));
    if (replace) {
        QCOMPARE(choice.shown, 1);
        QCOMPARE(b.w.statusMessage(), QStringLiteral("Settings saved to ") + path);
        QCOMPARE(QSettings(path, QSettings::IniFormat).value("Page_Scale/Output_Format").toInt(), 7);
    } else {
        // Back to the dialog for another name; cancelled there, nothing is written.
        QCOMPARE(choice.shown, 2);
        QCOMPARE(b.w.statusMessage(), QStringLiteral("Save Settings cancelled"));
        // Compared byte by byte, since a file rewritten with the same setting would still have
        // been touched.
        QCOMPARE(TestSupport::readBytes(path), old);
    }
}

// The file names the device whose report the pages show; saved without
// one, it names none, even where an older file by that name did.
void TestPagesSettings::fileNamesTheDeviceItCameFrom()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.file(FileName);
    // The old device entry is there to be removed. Left in place, it would credit the new settings
    // to a device they did not come from.
    QVERIFY(TestSupport::writeBytes(path, "[Device]\nName=OTHER\nAddress=10.0.0.9\n"));
    SimBench b;
    {
        // The bench has not been started yet, so no report has arrived and the window has no
        // device to name. The offered file exists already, and its replacement is confirmed.
        FileChoice choice(FileChoice::TakeOffered);
        QVERIFY(press(b.w, "btn_page6_save_settings"));
    }
    QVERIFY2(b.w.statusMessage().startsWith(QStringLiteral("Settings saved to ")), qPrintable(b.w.statusMessage()));
    QCOMPARE(QSettings(path, QSettings::IniFormat).childGroups().contains(QStringLiteral("Device")), false);

    QVERIFY(b.start());
    QDateTime before = QDateTime::currentDateTimeUtc();
    // Without this cut the check could fail by less than a second: a save at 5.7 s is stored as 5
    // s, which is earlier than a start taken at 5.6 s.
    before = before.addMSecs(-before.time().msec()); // the file keeps whole seconds
    {
        FileChoice choice(FileChoice::TakeOffered);
        QVERIFY(press(b.w, "btn_page6_save_settings"));
    }
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QSettings file(path, QSettings::IniFormat);
    // The name is the one page 1 shows, not the factory name from the record.
    QCOMPARE(file.value("Device/Name").toString(), QStringLiteral("QUAD SPLIT"));
    QCOMPARE(file.value("Device/Address").toString(), QStringLiteral("127.0.0.2"));
    QCOMPARE(file.value("Device/Firmware").toString(), edit(b.w, "lineEdit_page1_firmware_version")->text());
    QVERIFY(file.value("Device/Firmware").toString().startsWith(QStringLiteral("Ver ")));
    const QString saved = file.value("Device/Saved").toString();
    // The final Z marks the time as UTC. Without it the text would be parsed as local time, and
    // the comparison below would be off by the zone's offset.
    QVERIFY2(saved.endsWith(QLatin1Char('Z')), qPrintable(saved));
    const QDateTime when = QDateTime::fromString(saved, Qt::ISODate);
    QVERIFY2(when >= before && when <= after, qPrintable(saved));
}

// Full round trip: save a changed state, change everything again, load, then compare the pages,
// the frame sent and the simulated device's record with what was saved.
void TestPagesSettings::saveThenLoadBringsEverythingBack()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(b.start());
    const Vanto_Widget &w = b.w;

    changeEverything(w);
    const Snapshot saved = snapshot(w);
    // Confirms that layout 7 is in effect before saving: the inset is a third of 480 x 270 and
    // touches the right edge, 320 + 160 = 480.
    QCOMPARE(saved.value("g_sdi2").toRect(), QRect(320, 0, 160, 90));
    {
        FileChoice choice(FileChoice::TakeOffered);
        QVERIFY(press(w, "btn_page6_save_settings"));
    }
    QVERIFY(QFileInfo(dir.file(FileName)).isFile());
    QCOMPARE(w.statusMessage(), QStringLiteral("Settings saved to ") + QFileInfo(dir.file(FileName)).absoluteFilePath());

    // Everything changes again, the language too (the file holds indices).
    combo(w, "comboBox_language")->setCurrentIndex(1);
    // The defaults move the settings away from the saved state, so the load has real work to do.
    QVERIFY(press(w, "btn_page6_load_defaults"));
    combo(w, "comboBox_page2_switch_source")->setCurrentIndex(2);
    typeAndReturn(edit(w, "lineEdit_page1_custom_name"), QStringLiteral("Other"));
    // Guards the test itself: if nothing had changed, the comparison after loading would pass
    // without a load.
    QVERIFY(snapshotDiff(snapshot(w), saved) != QString());
    QVERIFY(b.settle());
    b.frames.clear();

    FileChoice choice(FileChoice::TakeOffered);
    QVERIFY(press(w, "btn_page6_load_settings"));
    QCOMPARE(choice.shown, 1);

    const QString diff = snapshotDiff(snapshot(w), saved);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The typed "Other" is gone, although the name is not among the 53 settings. The record that
    // is sent carries the factory name, which the page shows in this form.
    QCOMPARE(edit(w, "lineEdit_page1_custom_name")->text(), QStringLiteral("QUAD SPLIT"));
    QCOMPARE(combo(w, "comboBox_page2_switch_source")->currentIndex(), 2); // not in the file
    // In Chinese, as chosen above: every setting came from the file.
    QVERIFY2(w.statusMessage().contains(QStringLiteral("53/53")), qPrintable(w.statusMessage()));

    QVERIFY(b.waitFrames(2));
    const QList<QByteArray> sent = withoutReadAlls(b.framesAfterQuiet());
    QCOMPARE(sent.size(), 1);
    // Compares the complete frame, so bytes that belong to no setting are checked as well as the
    // settings.
    QCOMPARE(sent.first(), blockFrame(0xA6, recordFor(saved, 7)));
    QCOMPARE(b.sim.record().outputFormat, 7);
    // The accented text has gone through the file and the Latin-1 record and must come out as one
    // letter.
    QCOMPARE(b.sim.record().umd[1].text, QString::fromUtf8("Caf\xc3\xa9"));

    // Loading is over: the next change is sent again.
    b.frames.clear();
    // The loaded value is 2, so choosing 0 is a real change and has to be sent as a command of its
    // own.
    combo(w, "comboBox_page6_character_size")->setCurrentIndex(0);
    QVERIFY(b.waitFrames(1));
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>{frame1(0xA5, 0)});
}

// Keeps the file format fixed: existing files can be loaded only as long as the key names and the
// meaning of their values stay as they are.
void TestPagesSettings::fileHoldsTheKeysAsSpelled()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(b.start());
    combo(b.w, "comboBox_page4_position_1")->setCurrentIndex(1);
    button(b.w, "btn_mode12")->click();
    typeAndReturn(edit(b.w, "lineEdit_page3_content_2"), QStringLiteral("Two"));
    FileChoice choice(FileChoice::TakeOffered);
    QVERIFY(press(b.w, "btn_page6_save_settings"));
    // Save sends nothing of its own (the changes are read back on their own).
    QVERIFY(b.waitFrames(3));
    // There are three changes above, so three commands. A fourth would have come from saving.
    QCOMPARE(withoutReadAlls(b.framesAfterQuiet()).size(), 3);

    QSettings file(dir.file(FileName), QSettings::IniFormat);
    // Beside the settings, the group that names the device.
    QStringList keys = file.allKeys();
    const QStringList device = keys.filter(QRegularExpression(QStringLiteral("^Device/")));
    QCOMPARE(device, (QStringList{"Device/Address", "Device/Firmware", "Device/Name", "Device/Saved"}));
    // With the device group taken out, the rest must match the expected keys exactly, with none
    // missing and none extra.
    for (const QString &key : device)
        keys.removeAll(key);
    QStringList want = expectedKeys();
    // Both lists are sorted because QSettings returns keys in its own order, not in the order in
    // which they were written.
    keys.sort();
    want.sort();
    QCOMPARE(keys, want);
    // Twelve keys carry this spelling: four each for UMD, audio and input.
    QCOMPARE(keys.filter(QStringLiteral("Postion")).size(), 12);
    QCOMPARE(keys.filter(QStringLiteral("Position")), QStringList());
    QCOMPARE(file.value("Page_Audio/Audio_Postion_Line_1").toInt(), 1); // the list index, not the 2 on the wire
    // Button 12 is layout 11, and the file stores the layout number counted from 0.
    QCOMPARE(file.value("Page_Scale/Output_Layouts").toInt(), 11);
    QCOMPARE(file.value("Page_Overlay/Umd_Char_Line_2").toString(), QStringLiteral("Two"));
    // A setting nobody touched is written too, with the value the device reported.
    QCOMPARE(file.value("Page_Overlay/Umd_Back_Color_Line_4").toInt(), 15);
}

// A line edit limits what is typed, but a file can hold more. The test saves a valid file,
// lengthens one text in it and loads it back.
void TestPagesSettings::longUmdTextIsCut()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(b.start());
    {
        FileChoice choice(FileChoice::TakeOffered);
        QVERIFY(press(b.w, "btn_page6_save_settings"));
    }
    {
        // The inner scope matters: QSettings writes its changes when it is destroyed, and that has
        // to happen before the file is loaded.
        QSettings file(dir.file(FileName), QSettings::IniFormat);
        // Twenty letters, of which the load keeps the first sixteen, A to P. Two bytes each, they
        // fill the 32 text bytes of a UMD block.
        file.setValue("Page_Overlay/Umd_Char_Line_1", QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    }
    b.frames.clear();
    FileChoice choice(FileChoice::TakeOffered);
    QVERIFY(press(b.w, "btn_page6_load_settings"));

    // Cut to the 16 characters the field and the device hold, and said so.
    QVERIFY(b.waitFrames(2));
    const QList<QByteArray> sent = withoutReadAlls(b.framesAfterQuiet());
    QCOMPARE(sent.size(), 1);
    // A text that is too long does not refuse the file; the record is still sent as a whole.
    QCOMPARE(codeOf(sent.first()), quint8(0xA6));
    QCOMPARE(edit(b.w, "lineEdit_page3_content_1")->text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
    QVERIFY2(b.w.statusMessage().contains(QStringLiteral("Cut to 16 characters: Page_Overlay/Umd_Char_Line_1")),
             qPrintable(b.w.statusMessage()));
}

void TestPagesSettings::loadWithoutFileChangesNothing_data()
{
    // What lies where the settings file should be; none of it is settings,
    // and none may wipe the device with zeros. A missing file or a folder
    // the dialog itself does not take; the user can only cancel then.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("said");
    QTest::newRow("no file") << "none" << "Load Settings cancelled";
    QTest::newRow("a directory by that name") << "directory" << "Load Settings cancelled";
    // From here on the dialog accepts the file and the loader turns it down. The expected text is
    // just the start of the message, since the reason follows it.
    QTest::newRow("an empty file") << "empty" << "Settings not loaded: ";
    QTest::newRow("random bytes") << "junk" << "Settings not loaded: ";
    QTest::newRow("a 2 MiB file") << "huge" << "Settings not loaded: ";
}

void TestPagesSettings::loadWithoutFileChangesNothing()
{
    QFETCH(QString, what);
    QFETCH(QString, said);
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    if (what == QLatin1String("directory")) {
        QVERIFY(QDir(dir.path()).mkdir(FileName));
    } else if (what != QLatin1String("none")) {
        QFile file(dir.file(FileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // For "empty" this stays empty, so the file exists with a length of zero.
        QByteArray bytes;
        // A fixed pattern instead of real random bytes, so that a failure can be repeated. It
        // starts with 13 and 151 and takes values from 0 to 250.
        if (what == QLatin1String("junk"))
            for (int i = 0; i < 4096; ++i)
                bytes += char((i * 7919 + 13) % 251);
        // The file starts with a readable setting, format 3, followed by 2 MiB of spaces. The
        // window is at format 7, so taking even that one key would be noticed.
        if (what == QLatin1String("huge"))
            bytes = "[Page_Scale]\nOutput_Format=3\n" + QByteArray(2 * 1024 * 1024, ' ');
        QVERIFY(file.write(bytes) == bytes.size());
    }
    SimBench b;
    QVERIFY(b.start());
    const Vanto_Widget &w = b.w;
    // A changed state is needed here: if the pages were at factory values, a load that reset them
    // could go unseen.
    changeEverything(w);
    // The custom name is not part of the snapshot, so it is set and compared separately.
    typeAndReturn(edit(w, "lineEdit_page1_custom_name"), QStringLiteral("Mine"));
    const Snapshot before = snapshot(w);
    QVERIFY(b.settle());
    b.frames.clear();

    FileChoice choice(FileChoice::TakeOffered);
    QVERIFY(press(w, "btn_page6_load_settings"));

    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());
    const QString diff = snapshotDiff(snapshot(w), before);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(edit(w, "lineEdit_page1_custom_name")->text(), QStringLiteral("Mine"));
    QVERIFY2(w.statusMessage().startsWith(said), qPrintable(w.statusMessage()));
    // The gate is open again: the next change is sent.
    combo(w, "comboBox_page2_output_format")->setCurrentIndex(1);
    QVERIFY(b.waitFrames(1));
    // A refused or cancelled load must not leave sending switched off. Going from 7 to 1 is a
    // change, so its command is expected first.
    QCOMPARE(b.frames, QList<QByteArray>{frame1(0x92, 1)});
}

void TestPagesSettings::damagedKeys_data()
{
    // A key the file lacks keeps the device's value; a value outside its
    // list or limits refuses the whole file.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value"); // invalid: the key is removed
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("recordByte");
    QTest::addColumn<bool>("refused");

    // The byte is 187 + 6 + 2 = 195, the channel in the second meter block. It is used to look at
    // the same place in the device's record and in the frame sent.
    QTest::newRow("channel missing") << "Page_Audio/Audio_In_Ch_Line_2" << QVariant() << "comboBox_page4_channel_2"
                                     << 187 + 6 + 2 << false;
    // 27 + 120 + 8 = 155 is the first letter of input 4's text.
    QTest::newRow("UMD text missing") << "Page_Overlay/Umd_Char_Line_4" << QVariant() << "lineEdit_page3_content_4"
                                      << 27 + 120 + 8 << false;
    QTest::newRow("layout missing") << "Page_Scale/Output_Layouts" << QVariant() << "g_sdi3" << 2 << false;
    // The value -1 stands for a list without a selection. It counts as a setting the file lacks,
    // not as one out of range, so the rest is still loaded.
    QTest::newRow("colour without selection") << "Page_Input/Input_Text_Color_Line_3" << QVariant(-1)
                                              << "comboBox_page5_text_color_3" << 211 + 12 + 2 << false;
    QTest::newRow("format not a number") << "Page_Scale/Output_Format" << QVariant("abc")
                                         << "comboBox_page2_output_format" << 0 << true;
    QTest::newRow("colour out of range") << "Page_Input/Input_Text_Color_Line_3" << QVariant(99)
                                         << "comboBox_page5_text_color_3" << 211 + 12 + 2 << true;
    // Layouts end at 19, so 20 is the first value that has to be refused.
    QTest::newRow("layout out of range") << "Page_Scale/Output_Layouts" << QVariant(20) << "g_sdi3" << 2 << true;
}

// Saves a good file, damages one key and loads it again. Either the whole file is refused and
// nothing moves, or the key is left out and the other 52 settings are applied.
void TestPagesSettings::damagedKeys()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, widget);
    QFETCH(int, recordByte);
    QFETCH(bool, refused);

    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(b.start());
    const Vanto_Widget &w = b.w;
    changeEverything(w);
    {
        FileChoice choice(FileChoice::TakeOffered);
        QVERIFY(press(w, "btn_page6_save_settings"));
    }
    {
        QSettings file(dir.file(FileName), QSettings::IniFormat);
        // Without this check a misspelled key in the table would be removed without effect, and
        // the test would be about an intact file.
        QVERIFY(file.contains(key));
        if (value.isValid())
            file.setValue(key, value);
        else
            file.remove(key);
        // Something else the file changes, so there is a record to send.
        if (key != QLatin1String("Page_Audio/Audio_Enable_Line_1"))
            file.setValue(QStringLiteral("Page_Audio/Audio_Enable_Line_1"), 1);
    }
    // Saving came before any wait, so the changes may still be on their way. The device has to
    // have them before its record is taken for comparison.
    QVERIFY(b.settle());
    const Snapshot before = snapshot(w);
    const QByteArray deviceRecord = b.sim.record().encode();
    b.frames.clear();

    FileChoice choice(FileChoice::TakeOffered);
    QVERIFY(press(w, "btn_page6_load_settings"));

    // Holds for both outcomes: neither a refused value nor an absent one may move its widget.
    QCOMPARE(snapshot(w).value(widget), before.value(widget));
    if (refused) {
        QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());
        const QString diff = snapshotDiff(snapshot(w), before);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The message must name the key and its line, so that the user can find the bad entry in
        // the file.
        QVERIFY2(w.statusMessage().contains(key) && w.statusMessage().contains(QStringLiteral("line ")),
                 qPrintable(w.statusMessage()));
        return;
    }
    QVERIFY(b.waitFrames(2));
    const QList<QByteArray> sent = withoutReadAlls(b.framesAfterQuiet());
    // In the frame the record starts at byte 17, so the second meter's channel, byte 195 of the
    // record, is at 212.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(codeOf(sent.first()), quint8(0xA6));
    // What the file lacks is sent as the device has it, never as zero.
    QCOMPARE(int(quint8(sent.first().at(17 + recordByte))), int(quint8(deviceRecord.at(recordByte))));
    QCOMPARE(int(quint8(sent.first().at(17 + 187))), 1); // meter 1 on, from the file
    QVERIFY2(w.statusMessage().contains(QStringLiteral("Loaded 52 of 53 settings"))
                 && w.statusMessage().contains(QStringLiteral("1 kept as the device has them")),
             qPrintable(w.statusMessage()));
}

// Saves to the same path twice, first with its folder absent and then with it created, so the
// folder is the one thing that decides the outcome.
void TestPagesSettings::saveThatCannotWriteSaysSo()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    // File permissions do not stop root; a folder that is not there stops
    // everyone (a name typed into the dialog with a folder that is gone).
    const QString path = dir.file(QStringLiteral("gone/") + FileName);
    SimBench b;
    QVERIFY(b.start());
    {
        FileChoice choice(path);
        QVERIFY(press(b.w, "btn_page6_save_settings"));
    }
    // What follows the prefix is the reason, whose wording is not fixed here.
    QVERIFY2(b.w.statusMessage().startsWith(QStringLiteral("Settings not saved: ")), qPrintable(b.w.statusMessage()));
    QVERIFY(!QFileInfo::exists(path));
    // A failed save is a matter of the disk alone; the device must not hear of it.
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());

    // Once the way is clear, a save succeeds and the message goes.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("gone")));
    {
        FileChoice choice(path);
        QVERIFY(press(b.w, "btn_page6_save_settings"));
    }
    QCOMPARE(b.w.statusMessage(), QStringLiteral("Settings saved to ") + path);
    QVERIFY(QFileInfo(path).isFile());
}

// A line the reader could not parse is no write failure: the file is
// written and the user is not told otherwise.
void TestPagesSettings::saveOverDamagedFileSucceeds()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    {
        // The file object lives in its own block, so it is closed and its bytes are on disk before
        // the window looks at the file.
        QFile file(dir.file(FileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Neither the section header nor the quote is closed, so reading this as an INI file gives
        // a format error.
        file.write("[Page_Scale\n\"unclosed=\n");
    }
    SimBench b;
    QVERIFY(b.start());
    combo(b.w, "comboBox_page2_output_format")->setCurrentIndex(7);
    FileChoice choice(FileChoice::TakeOffered);
    QVERIFY(press(b.w, "btn_page6_save_settings"));
    // Damaged or not, the file exists, so the user is asked before it is replaced.
    QVERIFY(!choice.replaceQuestion.isEmpty());
    QVERIFY2(b.w.statusMessage().startsWith(QStringLiteral("Settings saved to ")), qPrintable(b.w.statusMessage()));
    QSettings saved(dir.file(FileName), QSettings::IniFormat);
    // The result can be read again as an INI file, so the broken lines have not spoiled the new
    // settings.
    QCOMPARE(saved.value("Page_Scale/Output_Format").toInt(), 7);
}

// A link by the file's name pointing elsewhere is replaced by the settings;
// the file it pointed to keeps its contents, is not read, and the user is
// told that nothing else of the old file was kept.
void TestPagesSettings::saveReplacesALinkRatherThanFollowingIt()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    // The target is in another folder, so nothing the save does in the working folder can touch it
    // by chance.
    const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me\n");
    }
    QVERIFY(QFile::link(target, dir.file(FileName)));
    SimBench b;
    QVERIFY(b.start());
    FileChoice choice(FileChoice::TakeOffered);
    QVERIFY(press(b.w, "btn_page6_save_settings"));
    // A link to an existing file counts as an existing file for the dialog, so it asks here too.
    QVERIFY(!choice.replaceQuestion.isEmpty());
    const QString path = QFileInfo(dir.file(FileName)).absoluteFilePath();
    // The reason is a fixed part of the message: it names the link's own path, not the file it
    // points to.
    const QString why = path + QStringLiteral(": a link, not read; its other keys were not kept");
    QCOMPARE(b.w.statusMessage(), QStringLiteral("Settings saved to %1 — the old file's other entries were not kept: %2")
                                      .arg(path, why));
    // Changing the language translates the message already on display. The path and the reason are
    // inserted unchanged, so the reason remains in English.
    combo(b.w, "comboBox_language")->setCurrentIndex(1);
    QCOMPARE(b.w.statusMessage(), QStringLiteral("设置已保存到 %1 — 旧文件中的其他条目未保留：%2").arg(path, why));
    QFile precious(target);
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("keep me\n"));
    // A new file information object is used, so the answer describes the file after the save.
    QVERIFY(!QFileInfo(dir.file(FileName)).isSymLink());
    const QByteArray saved = TestSupport::readBytes(dir.file(FileName));
    QVERIFY(saved.contains("Output_Format"));
    // The old content must not have been copied into the new file either, which would mean that
    // the link had been followed for reading.
    QVERIFY(!saved.contains("keep me"));
}

// Starts a QApplication, which the window and Qt's own file dialog need, and runs the slots in the
// order they are declared.
QTEST_MAIN(TestPagesSettings)
#include "tst_pages_settings.moc"
