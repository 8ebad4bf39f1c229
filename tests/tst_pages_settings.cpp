// The settings file, in a temporary working directory: what Save writes,
// that Load brings every page back and sends it as one record, and what
// happens with a file that is missing, damaged or cannot be written.

#include "pages_fixture.h"

#include <QSettings>

using namespace Pages;

namespace {

const QString FileName = QStringLiteral("userSettings_qx7316.ini");

// The file's keys, in the order Save writes them.
QStringList expectedKeys()
{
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
    button(w, "btn_mode8")->click();
    combo(w, "comboBox_page6_character_size")->setCurrentIndex(2);
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        combo(w, "comboBox_page3_position_" + N)->setCurrentIndex(n % 3);
        combo(w, "comboBox_page3_text_color_" + N)->setCurrentIndex(n + 1);
        combo(w, "comboBox_page3_background_color_" + N)->setCurrentIndex(12 - n);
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
    auto at = [&s](const QString &name) { return char(quint8(s.value(name).toInt())); };
    QByteArray r(235, '\0');
    r[0] = at("comboBox_page2_output_format");
    r[1] = at("comboBox_page2_border_color");
    r[2] = char(layout);
    r[3] = at("comboBox_page2_border_enable");
    r[4] = at("comboBox_page6_character_size");
    r.replace(10, 6, QByteArray("QX7316"));
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        const int u = 27 + 40 * (n - 1);
        r[u + 0] = at("comboBox_page3_umd_enable_" + N);
        r[u + 1] = at("comboBox_page3_position_" + N);
        r[u + 2] = at("comboBox_page3_text_color_" + N);
        r[u + 3] = at("comboBox_page3_background_color_" + N);
        const QByteArray text = s.value("lineEdit_page3_content_" + N).toString().toLatin1();
        r[u + 7] = char(2 * text.size());
        for (int c = 0; c < text.size(); ++c)
            r[u + 8 + 2 * c] = text.at(c);
        const int m = 187 + 6 * (n - 1);
        r[m + 0] = at("comboBox_page4_meter_enable_" + N);
        r[m + 1] = at("comboBox_page4_position_" + N);
        r[m + 2] = at("comboBox_page4_channel_" + N);
        const int st = 211 + 6 * (n - 1);
        r[st + 0] = at("comboBox_page5_status_enable_" + N);
        r[st + 1] = at("comboBox_page5_position_" + N);
        r[st + 2] = at("comboBox_page5_text_color_" + N);
        r[st + 3] = at("comboBox_page5_background_color_" + N);
    }
    return r;
}

} // namespace

class TestPagesSettings : public QObject
{
    Q_OBJECT

private slots:
    void saveThenLoadBringsEverythingBack();
    void fileHoldsTheKeysAsSpelled();
    void longUmdTextIsRefused();
    void loadWithoutFileChangesNothing_data();
    void loadWithoutFileChangesNothing();
    void damagedKeys_data();
    void damagedKeys();
    void saveThatCannotWriteSaysSo();
    void saveOverDamagedFileSucceeds();
    void saveReplacesALinkRatherThanFollowingIt();
};

void TestPagesSettings::saveThenLoadBringsEverythingBack()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(b.start());
    const Vanto_Widget &w = b.w;

    changeEverything(w);
    const Snapshot saved = snapshot(w);
    QCOMPARE(saved.value("g_sdi2").toRect(), QRect(320, 0, 160, 90));
    button(w, "btn_page6_save_settings")->click();
    QVERIFY(QFileInfo(dir.file(FileName)).isFile());
    QCOMPARE(w.statusMessage(), QStringLiteral("Settings saved to ") + QFileInfo(dir.file(FileName)).absoluteFilePath());

    // Everything changes again, the language too (the file holds indices).
    combo(w, "comboBox_language")->setCurrentIndex(1);
    button(w, "btn_page6_load_defaults")->click();
    combo(w, "comboBox_page2_switch_source")->setCurrentIndex(2);
    typeAndReturn(edit(w, "lineEdit_page1_custom_name"), QStringLiteral("Other"));
    QVERIFY(snapshotDiff(snapshot(w), saved) != QString());
    QVERIFY(b.settle());
    b.frames.clear();

    button(w, "btn_page6_load_settings")->click();

    const QString diff = snapshotDiff(snapshot(w), saved);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(edit(w, "lineEdit_page1_custom_name")->text(), QStringLiteral("QUAD SPLIT"));
    QCOMPARE(combo(w, "comboBox_page2_switch_source")->currentIndex(), 2); // not in the file
    // In Chinese, as chosen above: every setting came from the file.
    QVERIFY2(w.statusMessage().contains(QStringLiteral("53/53")), qPrintable(w.statusMessage()));

    QVERIFY(b.waitFrames(2));
    const QList<QByteArray> sent = withoutReadAlls(b.framesAfterQuiet());
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first(), blockFrame(0xA6, recordFor(saved, 7)));
    QCOMPARE(b.sim.record().outputFormat, 7);
    QCOMPARE(b.sim.record().umd[1].text, QString::fromUtf8("Caf\xc3\xa9"));

    // Loading is over: the next change is sent again.
    b.frames.clear();
    combo(w, "comboBox_page6_character_size")->setCurrentIndex(0);
    QVERIFY(b.waitFrames(1));
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>{frame1(0xA5, 0)});
}

void TestPagesSettings::fileHoldsTheKeysAsSpelled()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(b.start());
    combo(b.w, "comboBox_page4_position_1")->setCurrentIndex(1);
    button(b.w, "btn_mode12")->click();
    typeAndReturn(edit(b.w, "lineEdit_page3_content_2"), QStringLiteral("Two"));
    button(b.w, "btn_page6_save_settings")->click();
    // Save sends nothing of its own (the changes are read back on their own).
    QVERIFY(b.waitFrames(3));
    QCOMPARE(withoutReadAlls(b.framesAfterQuiet()).size(), 3);

    QSettings file(dir.file(FileName), QSettings::IniFormat);
    QStringList keys = file.allKeys();
    QStringList want = expectedKeys();
    keys.sort();
    want.sort();
    QCOMPARE(keys, want);
    QCOMPARE(keys.filter(QStringLiteral("Postion")).size(), 12);
    QCOMPARE(keys.filter(QStringLiteral("Position")), QStringList());
    QCOMPARE(file.value("Page_Audio/Audio_Postion_Line_1").toInt(), 1); // the list index, not the 2 on the wire
    QCOMPARE(file.value("Page_Scale/Output_Layouts").toInt(), 11);
    QCOMPARE(file.value("Page_Overlay/Umd_Char_Line_2").toString(), QStringLiteral("Two"));
    QCOMPARE(file.value("Page_Overlay/Umd_Back_Color_Line_4").toInt(), 15);
}

void TestPagesSettings::longUmdTextIsRefused()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    SimBench b;
    QVERIFY(b.start());
    button(b.w, "btn_page6_save_settings")->click();
    {
        QSettings file(dir.file(FileName), QSettings::IniFormat);
        file.setValue("Page_Overlay/Umd_Char_Line_1", QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    }
    b.frames.clear();
    button(b.w, "btn_page6_load_settings")->click();

    // Cut, it would no longer be the text the file holds: the file is refused whole.
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());
    QCOMPARE(edit(b.w, "lineEdit_page3_content_1")->text(), QStringLiteral("SDI 1"));
    QVERIFY2(b.w.statusMessage().contains(QStringLiteral("Umd_Char_Line_1")), qPrintable(b.w.statusMessage()));
    QVERIFY2(b.w.statusMessage().contains(QStringLiteral("ABCDEFGHIJKLMNOPQRST")), qPrintable(b.w.statusMessage()));
}

void TestPagesSettings::loadWithoutFileChangesNothing_data()
{
    // What lies where the settings file should be; none of it is settings,
    // and none may wipe the device with zeros.
    QTest::addColumn<QString>("what");
    QTest::newRow("no file") << "none";
    QTest::newRow("a directory by that name") << "directory";
    QTest::newRow("an empty file") << "empty";
    QTest::newRow("random bytes") << "junk";
    QTest::newRow("a 2 MiB file") << "huge";
}

void TestPagesSettings::loadWithoutFileChangesNothing()
{
    QFETCH(QString, what);
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    if (what == QLatin1String("directory")) {
        QVERIFY(QDir(dir.path()).mkdir(FileName));
    } else if (what != QLatin1String("none")) {
        QFile file(dir.file(FileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes;
        if (what == QLatin1String("junk"))
            for (int i = 0; i < 4096; ++i)
                bytes += char((i * 7919 + 13) % 251);
        if (what == QLatin1String("huge"))
            bytes = "[Page_Scale]\nOutput_Format=3\n" + QByteArray(2 * 1024 * 1024, ' ');
        QVERIFY(file.write(bytes) == bytes.size());
    }
    SimBench b;
    QVERIFY(b.start());
    const Vanto_Widget &w = b.w;
    changeEverything(w);
    typeAndReturn(edit(w, "lineEdit_page1_custom_name"), QStringLiteral("Mine"));
    const Snapshot before = snapshot(w);
    QVERIFY(b.settle());
    b.frames.clear();

    button(w, "btn_page6_load_settings")->click();

    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());
    const QString diff = snapshotDiff(snapshot(w), before);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(edit(w, "lineEdit_page1_custom_name")->text(), QStringLiteral("Mine"));
    QVERIFY(!w.statusMessage().isEmpty());
    // The gate is open again: the next change is sent.
    combo(w, "comboBox_page2_output_format")->setCurrentIndex(1);
    QVERIFY(b.waitFrames(1));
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

    QTest::newRow("channel missing") << "Page_Audio/Audio_In_Ch_Line_2" << QVariant() << "comboBox_page4_channel_2"
                                     << 187 + 6 + 2 << false;
    QTest::newRow("UMD text missing") << "Page_Overlay/Umd_Char_Line_4" << QVariant() << "lineEdit_page3_content_4"
                                      << 27 + 120 + 8 << false;
    QTest::newRow("layout missing") << "Page_Scale/Output_Layouts" << QVariant() << "g_sdi3" << 2 << false;
    QTest::newRow("colour without selection") << "Page_Input/Input_Text_Color_Line_3" << QVariant(-1)
                                              << "comboBox_page5_text_color_3" << 211 + 12 + 2 << false;
    QTest::newRow("format not a number") << "Page_Scale/Output_Format" << QVariant("abc")
                                         << "comboBox_page2_output_format" << 0 << true;
    QTest::newRow("colour out of range") << "Page_Input/Input_Text_Color_Line_3" << QVariant(99)
                                         << "comboBox_page5_text_color_3" << 211 + 12 + 2 << true;
    QTest::newRow("layout out of range") << "Page_Scale/Output_Layouts" << QVariant(20) << "g_sdi3" << 2 << true;
}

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
    button(w, "btn_page6_save_settings")->click();
    {
        QSettings file(dir.file(FileName), QSettings::IniFormat);
        QVERIFY(file.contains(key));
        if (value.isValid())
            file.setValue(key, value);
        else
            file.remove(key);
        // Something else the file changes, so there is a record to send.
        if (key != QLatin1String("Page_Audio/Audio_Enable_Line_1"))
            file.setValue(QStringLiteral("Page_Audio/Audio_Enable_Line_1"), 1);
    }
    QVERIFY(b.settle());
    const Snapshot before = snapshot(w);
    const QByteArray deviceRecord = b.sim.record().encode();
    b.frames.clear();

    button(w, "btn_page6_load_settings")->click();

    QCOMPARE(snapshot(w).value(widget), before.value(widget));
    if (refused) {
        QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());
        const QString diff = snapshotDiff(snapshot(w), before);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY2(w.statusMessage().contains(key) && w.statusMessage().contains(QStringLiteral("line ")),
                 qPrintable(w.statusMessage()));
        return;
    }
    QVERIFY(b.waitFrames(2));
    const QList<QByteArray> sent = withoutReadAlls(b.framesAfterQuiet());
    QCOMPARE(sent.size(), 1);
    QCOMPARE(codeOf(sent.first()), quint8(0xA6));
    // What the file lacks is sent as the device has it, never as zero.
    QCOMPARE(int(quint8(sent.first().at(17 + recordByte))), int(quint8(deviceRecord.at(recordByte))));
    QCOMPARE(int(quint8(sent.first().at(17 + 187))), 1); // meter 1 on, from the file
    QVERIFY2(w.statusMessage().contains(QStringLiteral("Loaded 52 of 53 settings"))
                 && w.statusMessage().contains(QStringLiteral("1 kept as the device has them")),
             qPrintable(w.statusMessage()));
}

void TestPagesSettings::saveThatCannotWriteSaysSo()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    // File permissions do not stop root; a directory where the file should go
    // stops everyone.
    QVERIFY(QDir(dir.path()).mkdir(FileName));
    SimBench b;
    QVERIFY(b.start());
    button(b.w, "btn_page6_save_settings")->click();
    QVERIFY(!b.w.statusMessage().isEmpty());
    QCOMPARE(b.framesAfterQuiet(), QList<QByteArray>());

    // Once the way is clear, a save succeeds and the message goes.
    QVERIFY(QDir(dir.path()).rmdir(FileName));
    button(b.w, "btn_page6_save_settings")->click();
    QVERIFY2(b.w.statusMessage().startsWith(QStringLiteral("Settings saved to ")), qPrintable(b.w.statusMessage()));
    QVERIFY(QFileInfo(dir.file(FileName)).isFile());
}

// A line the reader could not parse is no write failure: the file is
// written and the user is not told otherwise.
void TestPagesSettings::saveOverDamagedFileSucceeds()
{
    TempWorkDir dir;
    QVERIFY(dir.isValid());
    {
        QFile file(dir.file(FileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Page_Scale\n\"unclosed=\n");
    }
    SimBench b;
    QVERIFY(b.start());
    combo(b.w, "comboBox_page2_output_format")->setCurrentIndex(7);
    button(b.w, "btn_page6_save_settings")->click();
    QVERIFY2(b.w.statusMessage().startsWith(QStringLiteral("Settings saved to ")), qPrintable(b.w.statusMessage()));
    QSettings saved(dir.file(FileName), QSettings::IniFormat);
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
    const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me\n");
    }
    QVERIFY(QFile::link(target, dir.file(FileName)));
    SimBench b;
    QVERIFY(b.start());
    button(b.w, "btn_page6_save_settings")->click();
    const QString path = QFileInfo(dir.file(FileName)).absoluteFilePath();
    const QString why = path + QStringLiteral(": a link, not read; its other keys were not kept");
    QCOMPARE(b.w.statusMessage(), QStringLiteral("Settings saved to %1 — the old file's other entries were not kept: %2")
                                      .arg(path, why));
    combo(b.w, "comboBox_language")->setCurrentIndex(1);
    QCOMPARE(b.w.statusMessage(), QStringLiteral("设置已保存到 %1 — 旧文件中的其他条目未保留：%2").arg(path, why));
    QFile precious(target);
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("keep me\n"));
    QVERIFY(!QFileInfo(dir.file(FileName)).isSymLink());
    const QByteArray saved = TestSupport::readBytes(dir.file(FileName));
    QVERIFY(saved.contains("Output_Format"));
    QVERIFY(!saved.contains("keep me"));
}

QTEST_MAIN(TestPagesSettings)
#include "tst_pages_settings.moc"
