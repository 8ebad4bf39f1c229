// The settings file is the same file whichever Qt the program was built
// with: Qt 5 writes it as UTF-8 because it is told to, Qt 6 because it knows
// no other way. The fixture in tests/data was written by SettingsFile::write
// of the Qt 5 build from fixtureRecord() below; both builds must load it to
// that record and write it again byte for byte. Real files in a temporary
// directory.

#include "device_settings.h"
#include "settings_file.h"
#include "settings_record.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::compareFileFields;
using TestSupport::readBytes;
using TestSupport::writeBytes;

const QString Fixture = QStringLiteral(SOURCE_DIR "/tests/data/settings_written_by_qt5.ini");

// A different value in every field; UMD texts with Latin-1 letters beyond
// ASCII (what the device carries, two bytes each in UTF-8) and characters
// the INI format has to escape.
SettingsRecord fixtureRecord()
{
    SettingsRecord r;
    r.outputFormat = 13;
    r.borderColor = 2;
    r.layoutMode = 17;
    r.borderEnable = 1;
    r.characterSize = 2;
    const QString texts[4] = {QString::fromUtf8("Caf\xc3\xa9 \xc3\x9f\xc3\x84\xc3\xb1"),
                              QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e \xc3\x98 2"),
                              QStringLiteral("a;b=c \"d\" \\e"), QStringLiteral("Cam 4")};
    for (int i = 0; i < 4; ++i) {
        const size_t n = size_t(i);
        r.umd[n] = UmdSettings{i % 2, (i + 2) % 3, 3 + i, 12 - i, texts[i]};
        r.meter[n] = MeterSettings{(i + 1) % 2, i % 2, 7 - i};
        r.status[n] = StatusSettings{i % 2, i % 3, 9 + i, 2 + i};
    }
    return r;
}

// What lies at the file's path before a save, and what the save must do.
struct SaveCase {
    enum Old { Nothing, OwnFile, OtherUsersFile, LinkToOtherUsersFile, OwnFileTooLarge };
    Old old = Nothing;
    mode_t oldMode = 0644;   // of the file, for the kinds that have one
    mode_t umask = 022;
    bool written = true;
    mode_t newMode = 0644;   // when written
    bool otherKeysKept = false;
    bool noted = false;      // the caller is told the other keys are gone
};

constexpr uid_t OtherUser = 65534;
const QByteArray OtherKeys = "[Notes]\nOperator=Jo\n";
const QByteArray ForeignText = "[Secret]\nPassword=hunter2\n";

mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the process's umask while it lives.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old); }

private:
    mode_t old;
};

// What a file changes on the record it is completed from.
using RecordChange = std::function<void(SettingsRecord &)>;

} // namespace

Q_DECLARE_METATYPE(RecordChange)
Q_DECLARE_METATYPE(SaveCase)

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void backupFileNames_data();
    void backupFileNames();
    void fixtureIsUtf8();
    void fixtureLoadsToTheRecord();
    void writerMatchesTheFixture();
    void roundTrip_data();
    void roundTrip();
    void otherKeysKeepTheirText();

    // Reading a file to send: every value checked, missing ones from the device.
    void loadRefusesBadValues_data();
    void loadRefusesBadValues();
    void loadCompletesFromDevice_data();
    void loadCompletesFromDevice();
    void unselectedValuesTakenFromDevice();
    void saving_data();
    void saving();
    void sourceDevice_data();
    void sourceDevice();
};

void TestSettingsFile::fixtureIsUtf8()
{
    // Not Latin-1 bytes, not %-escapes: the letters themselves in UTF-8.
    const QByteArray bytes = readBytes(Fixture);
    QVERIFY2(!bytes.isEmpty(), qPrintable(Fixture));
    QVERIFY(bytes.contains("Caf\xc3\xa9 \xc3\x9f\xc3\x84\xc3\xb1"));
    QVERIFY(bytes.contains("Gr\xc3\xb6\xc3\x9f" "e \xc3\x98 2"));
}

void TestSettingsFile::fixtureLoadsToTheRecord()
{
    SettingsRecord loaded;
    QString error;
    QVERIFY2(SettingsFile::read(Fixture, &loaded, &error), qPrintable(error));
    compareFileFields(loaded, fixtureRecord());
}

void TestSettingsFile::writerMatchesTheFixture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QString error;
    QVERIFY2(SettingsFile::write(path, fixtureRecord(), &error), qPrintable(error));
    QCOMPARE(readBytes(path), readBytes(Fixture));
}

void TestSettingsFile::backupFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << QStringLiteral("CAM_A") << QStringLiteral("CAM_A_10.0.0.5.ini");
    QTest::newRow("slash") << QStringLiteral("Wall/3") << QStringLiteral("Wall_3_10.0.0.5.ini");
    QTest::newRow("up and out") << QStringLiteral("../../etc") << QStringLiteral("device.._.._etc_10.0.0.5.ini");
    QTest::newRow("hidden") << QStringLiteral(".x") << QStringLiteral("device.x_10.0.0.5.ini");
    QTest::newRow("empty") << QString() << QStringLiteral("device_10.0.0.5.ini");
    QTest::newRow("spaces and Latin-1") << QString::fromUtf8("Gr\xc3\xb6\xc3\x9f" "e 2") << QStringLiteral("Gr__e_2_10.0.0.5.ini");
    QTest::newRow("backslash and star") << QStringLiteral("a\\b*c") << QStringLiteral("a_b_c_10.0.0.5.ini");
}

void TestSettingsFile::backupFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    const QString got = SettingsFile::backupFileName(name, QStringLiteral("10.0.0.5"));
    QCOMPARE(got, file);
    // Written into a folder, it stays there.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QFileInfo written(QDir(dir.path()).filePath(got));
    QCOMPARE(written.absoluteDir().absolutePath(), QDir(dir.path()).absolutePath());
}

void TestSettingsFile::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ASCII") << QStringLiteral("SDI 1");
    QTest::newRow("Latin-1") << QString::fromUtf8("\xc3\x80\xc3\xa9\xc3\xbf\xc2\xb5\xc2\xa0x");
    QTest::newRow("INI syntax") << QStringLiteral("[a];b=c#d");
    QTest::newRow("quotes and backslash") << QStringLiteral("\"x\" \\n \\");
    QTest::newRow("comma") << QStringLiteral("a,b,c");
    QTest::newRow("outer spaces") << QStringLiteral("  two  ");
    QTest::newRow("16 characters") << QString::fromUtf8("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" "ABCDEFGHIJKL");
}

void TestSettingsFile::roundTrip()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    for (size_t input = 0; input < 4; ++input) {
        SettingsRecord r = fixtureRecord();
        r.umd[input].text = text;
        QString error;
        QVERIFY2(SettingsFile::write(path, r, &error), qPrintable(error));
        SettingsRecord back;
        QVERIFY2(SettingsFile::read(path, &back, &error), qPrintable(error));
        compareFileFields(back, r);
    }
}

void TestSettingsFile::otherKeysKeepTheirText()
{
    // A key of another program, in UTF-8, survives a save untouched.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    const QByteArray foreign = "[Notes]\nOperator=Jos\xc3\xa9 \xe7\x8e\x8b\n";
    QVERIFY(writeBytes(path, foreign));
    QString error;
    QVERIFY2(SettingsFile::write(path, fixtureRecord(), &error), qPrintable(error));
    QVERIFY(readBytes(path).contains("Operator=Jos\xc3\xa9 \xe7\x8e\x8b\n"));
    SettingsRecord back;
    QVERIFY2(SettingsFile::read(path, &back, &error), qPrintable(error));
    compareFileFields(back, fixtureRecord());
}

void TestSettingsFile::loadRefusesBadValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // as the message shows it
    QTest::addColumn<int>("line");

    auto row = [](const char *name, const QByteArray &content, const char *key, const QString &value, int line) {
        QTest::newRow(name) << content << QString::fromLatin1(key) << value << line;
    };
    row("output format out of range", "[Page_Scale]\nOutput_Format=99\n", "Page_Scale/Output_Format", "99", 2);
    row("layout not a number", "[Page_Scale]\nOutput_Layouts=banana\n", "Page_Scale/Output_Layouts", "banana", 2);
    row("layout 20", "[Page_Scale]\nOutput_Layouts=20\n", "Page_Scale/Output_Layouts", "20", 2);
    row("layout 300, not its low byte", "[Page_Scale]\nOutput_Layouts=300\n", "Page_Scale/Output_Layouts", "300", 2);
    row("negative but not -1", "[Page_Scale]\nBorder_Color=-3\n", "Page_Scale/Border_Color", "-3", 2);
    row("empty", "[Page_Scale]\nBorder_Enable=\n", "Page_Scale/Border_Enable", "", 2);
    row("two numbers", "[Page_Scale]\nCharacter_Size=1,2\n", "Page_Scale/Character_Size", "1,2", 2);
    row("UMD position", "[Page_Overlay]\nUmd_Postion_Line_1=3\n", "Page_Overlay/Umd_Postion_Line_1", "3", 2);
    row("meter position 2, as on the wire", "[Page_Audio]\nAudio_Postion_Line_4=2\n",
        "Page_Audio/Audio_Postion_Line_4", "2", 2);
    row("channel pair", "[Page_Audio]\nAudio_In_Ch_Line_2=8\n", "Page_Audio/Audio_In_Ch_Line_2", "8", 2);
    row("status colour", "[Page_Input]\nInput_Text_Color_Line_3=16\n", "Page_Input/Input_Text_Color_Line_3", "16", 2);
    row("status enable as a word", "[Page_Input]\nInput_Enable_Line_1=on\n", "Page_Input/Input_Enable_Line_1", "on",
        2);
    row("UMD text of 17", "[Page_Overlay]\nUmd_Char_Line_1=ABCDEFGHIJKLMNOPQ\n", "Page_Overlay/Umd_Char_Line_1",
        "ABCDEFGHIJKLMNOPQ", 2);
    row("UMD text outside Latin-1", "[Page_Overlay]\nUmd_Char_Line_2=\xe6\x91\x84\xe5\x83\x8f\xe6\x9c\xba 2\n",
        "Page_Overlay/Umd_Char_Line_2", QString::fromUtf8("\xe6\x91\x84\xe5\x83\x8f\xe6\x9c\xba 2"), 2);
    row("UMD text with a bare comma", "[Page_Overlay]\nUmd_Char_Line_3=a,b\n", "Page_Overlay/Umd_Char_Line_3", "a,b",
        2);
    row("two bad values: the first is named", "[Page_Scale]\nOutput_Format=99\nOutput_Layouts=banana\n",
        "Page_Scale/Output_Format", "99", 2);
    row("line counted through other sections", "[Mine]\nx=1\n\n[Page_Scale]\nOutput_Format=3\nBorder_Color=9\n",
        "Page_Scale/Border_Color", "9", 6);
}

void TestSettingsFile::loadRefusesBadValues()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, line);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeBytes(path, content));
    // With the device's settings known, so that a missing key is no reason.
    const SettingsRecord device = fixtureRecord();
    SettingsFile::LoadResult result;
    QVERIFY(!SettingsFile::load(path, &device, &result));
    QVERIFY2(result.error.contains(QStringLiteral("line %1: %2=%3 ").arg(line).arg(key, value)),
             qPrintable(result.error));
    QVERIFY2(result.errorChinese.contains(QStringLiteral("第 %1 行：%2=%3 ").arg(line).arg(key, value)),
             qPrintable(result.errorChinese));
}

void TestSettingsFile::loadCompletesFromDevice_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("withDevice");
    QTest::addColumn<int>("fromFile"); // -1: refused
    QTest::addColumn<RecordChange>("change"); // what the file changes on the device's record

    const QByteArray layoutOnly = "[Page_Scale]\nOutput_Layouts=3\n";
    QTest::newRow("layout only") << layoutOnly << true << 1
                                 << RecordChange([](SettingsRecord &r) { r.layoutMode = 3; });
    QTest::newRow("layout only, device not known") << layoutOnly << false << -1 << RecordChange();
    QTest::newRow("a text and a colour")
        << QByteArray("[Page_Overlay]\nUmd_Char_Line_2=Cam\n[Page_Input]\nInput_Back_Color_Line_4=0\n") << true << 2
        << RecordChange([](SettingsRecord &r) {
               r.umd[1].text = QStringLiteral("Cam");
               r.status[3].backgroundColor = 0;
           });
    const QByteArray unselected =
        "[Page_Scale]\nOutput_Format=-1\nBorder_Color=1\n[Page_Audio]\nAudio_Postion_Line_2=-1\n";
    QTest::newRow("-1 stays as the device has it") << unselected << true << 1
                                                   << RecordChange([](SettingsRecord &r) { r.borderColor = 1; });
    QTest::newRow("-1, device not known") << unselected << false << -1 << RecordChange();
}

void TestSettingsFile::loadCompletesFromDevice()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, withDevice);
    QFETCH(int, fromFile);
    QFETCH(RecordChange, change);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeBytes(path, content));
    const SettingsRecord device = fixtureRecord();
    SettingsFile::LoadResult result;
    const bool loaded = SettingsFile::load(path, withDevice ? &device : nullptr, &result);
    if (fromFile < 0) {
        QVERIFY(!loaded);
        QVERIFY2(result.error.contains(QStringLiteral("not known")), qPrintable(result.error));
        QVERIFY(!result.errorChinese.isEmpty());
        return;
    }
    QVERIFY2(loaded, qPrintable(result.error));
    QCOMPARE(result.fromFile, fromFile);
    QCOMPARE(result.completedKeys.size(), DeviceSettings::fileEntries().size() - fromFile);
    SettingsRecord want = device;
    change(want);
    compareFileFields(result.record, want);
}

void TestSettingsFile::unselectedValuesTakenFromDevice()
{
    // A file saved while lists had no selection holds -1: those settings
    // stay as the device has them, and without the device it is refused.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    SettingsRecord saved = DeviceSettings::defaultsRecord();
    saved.outputFormat = -1;
    saved.meter[2].position = -1;
    QString error;
    QVERIFY2(SettingsFile::write(path, saved, &error), qPrintable(error));

    const SettingsRecord device = fixtureRecord();
    SettingsFile::LoadResult result;
    QVERIFY2(SettingsFile::load(path, &device, &result), qPrintable(result.error));
    QCOMPARE(result.fromFile, DeviceSettings::fileEntries().size() - 2);
    QCOMPARE(result.completedKeys,
             (QStringList{"Page_Scale/Output_Format", "Page_Audio/Audio_Postion_Line_3"}));
    SettingsRecord want = DeviceSettings::defaultsRecord();
    want.outputFormat = device.outputFormat;
    want.meter[2].position = device.meter[2].position;
    compareFileFields(result.record, want);

    SettingsRecord untouched;
    QVERIFY(!SettingsFile::read(path, &untouched, &error));
    QVERIFY2(error.contains(QStringLiteral("Page_Scale/Output_Format")), qPrintable(error));
}

void TestSettingsFile::saving_data()
{
    QTest::addColumn<SaveCase>("c");
    auto row = [](const char *name, SaveCase c) { QTest::newRow(name) << c; };
    SaveCase c;

    c = SaveCase();
    c.umask = 022, c.newMode = 0644;
    row("new file, umask 022", c);
    c.umask = 077, c.newMode = 0600;
    row("new file, umask 077", c);
    c.umask = 002, c.newMode = 0664;
    row("new file, umask 002", c);

    c = SaveCase();
    c.old = SaveCase::OwnFile, c.otherKeysKept = true;
    c.oldMode = 0640, c.umask = 077, c.newMode = 0640;
    row("own file keeps its mode 0640", c);
    c.oldMode = 0666, c.umask = 022, c.newMode = 0666;
    row("own file keeps its mode 0666", c);
    c.oldMode = 0444, c.written = false;
    row("own read-only file is refused", c);

    c = SaveCase();
    c.old = SaveCase::LinkToOtherUsersFile, c.noted = true;
    row("link to another user's file: replaced, not read", c);
    c.old = SaveCase::OtherUsersFile, c.oldMode = 0666;
    row("another user's file: replaced, not read", c);
    c.old = SaveCase::OwnFileTooLarge, c.oldMode = 0640;
    row("own file over 1 MiB: replaced, not read", c);
}

void TestSettingsFile::saving()
{
    QFETCH(SaveCase, c);
    const bool root = ::geteuid() == 0;
    if (c.old == SaveCase::OtherUsersFile && !root)
        QSKIP("another user's file takes root to make");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    const QString foreign = dir.filePath(QStringLiteral("foreign.ini"));
    const QByteArray foreignPath = QFile::encodeName(foreign);

    switch (c.old) {
    case SaveCase::Nothing:
        break;
    case SaveCase::OwnFile:
        QVERIFY(writeBytes(path, OtherKeys));
        break;
    case SaveCase::OwnFileTooLarge:
        QVERIFY(writeBytes(path, OtherKeys + QByteArray(SettingsFile::MaxFileSize, ';')));
        break;
    case SaveCase::OtherUsersFile:
        QVERIFY(writeBytes(path, ForeignText));
        QVERIFY(::chown(QFile::encodeName(path).constData(), OtherUser, OtherUser) == 0);
        break;
    case SaveCase::LinkToOtherUsersFile:
        QVERIFY(writeBytes(foreign, ForeignText));
        QVERIFY(!root || ::chown(foreignPath.constData(), OtherUser, OtherUser) == 0);
        QVERIFY(QFile::link(foreign, path));
        break;
    }
    if (c.old != SaveCase::Nothing && c.old != SaveCase::LinkToOtherUsersFile)
        QVERIFY(::chmod(QFile::encodeName(path).constData(), c.oldMode) == 0);
    const QByteArray before = readBytes(path);

    QString error, note = QStringLiteral("stale");
    bool written = false;
    {
        ScopedUmask mask(c.umask);
        written = SettingsFile::write(path, fixtureRecord(), &error, nullptr, &note);
    }
    QCOMPARE(written, c.written);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("s.ini.")), QStringList());
    if (!c.written) {
        QVERIFY(!error.isEmpty());
        QCOMPARE(readBytes(path), before);
        QCOMPARE(modeOf(path), c.oldMode);
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(note.isEmpty() != c.noted, qPrintable(note));

    // A regular file of its own now, of the expected mode, with the settings.
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QString::number(modeOf(path), 8), QString::number(c.newMode, 8));
    SettingsRecord back;
    QVERIFY2(SettingsFile::read(path, &back, &error), qPrintable(error));
    compareFileFields(back, fixtureRecord());
    const QByteArray after = readBytes(path);
    QCOMPARE(after.contains("Operator=Jo"), c.otherKeysKept);
    // Nothing of another user's file is copied, and that file stays as it was.
    QVERIFY(!after.contains("hunter2"));
    if (c.old == SaveCase::LinkToOtherUsersFile)
        QCOMPARE(readBytes(foreign), ForeignText);
}

void TestSettingsFile::sourceDevice_data()
{
    // The device a file came from, written and read back; loading counts
    // only the 53 settings. Written without one over a file that named a
    // device, the file names none.
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saved"); // ISO 8601, empty: not known
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("dated") << true << "STUDIO_A" << "2026-12-16T10:20:00Z" << QByteArray("Saved=2026-12-16T10:20:00Z\n");
    QTest::newRow("undated") << true << "STUDIO_A" << "" << QByteArray("Name=STUDIO_A\n");
    QTest::newRow("name with comma and quotes") << true << "A, \"B\" ; C" << "2026-01-02T03:04:05Z"
                                                << QByteArray("[Device]\n");
    QTest::newRow("none, over a file that named one") << false << "" << "" << QByteArray();
}

void TestSettingsFile::sourceDevice()
{
    QFETCH(bool, named);
    QFETCH(QString, name);
    QFETCH(QString, saved);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeBytes(path, "[Device]\nName=OLD\nAddress=10.9.9.9\nFirmware=Ver 0.0.0.1\nSaved=2020-01-01T00:00:00Z\n"));

    const SettingsFile::SourceDevice source{name, QStringLiteral("10.0.0.5"), QStringLiteral("Ver 1.2.3.4"),
                                            QDateTime::fromString(saved, Qt::ISODate)};
    QString error;
    QVERIFY2(SettingsFile::write(path, fixtureRecord(), &error, named ? &source : nullptr), qPrintable(error));
    const QByteArray bytes = readBytes(path);
    QVERIFY2(bytes.contains(line), bytes.constData());

    SettingsFile::LoadResult result;
    QVERIFY2(SettingsFile::load(path, nullptr, &result), qPrintable(result.error));
    QCOMPARE(result.fromFile, 53);
    QCOMPARE(result.completedKeys, QStringList());
    compareFileFields(result.record, fixtureRecord());
    QVERIFY(!bytes.contains("OLD"));
    QCOMPARE(bytes.contains("Saved="), !saved.isEmpty());
    if (!named) {
        QVERIFY(!bytes.contains("[Device]"));
        QVERIFY(!result.source);
        return;
    }
    QVERIFY(result.source);
    QCOMPARE(result.source->name, name);
    QCOMPARE(result.source->address, QStringLiteral("10.0.0.5"));
    QCOMPARE(result.source->firmware, QStringLiteral("Ver 1.2.3.4"));
    QCOMPARE(result.source->saved.isValid(), !saved.isEmpty());
    if (!saved.isEmpty())
        QCOMPARE(result.source->saved, QDateTime::fromString(saved, Qt::ISODate));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
