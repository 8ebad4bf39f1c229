// The settings file as the other tools of a plant read and write it: every
// character outside ASCII written as the escape Qt 5's INI writer uses
// without a codec, which every QSettings reader decodes alike; files of
// raw UTF-8 (written by earlier versions, and by Qt 6) still load. The
// fixtures in tests/data: one written by an earlier version (raw UTF-8),
// one by today's writer, both from fixtureRecord() below, both with LF line
// ends (on Windows Qt writes CR LF). Real files in a temporary directory.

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
#include <QTranslator>

#include <algorithm>
#include <functional>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// A refusal's reason as the window words it in Chinese, from the built catalogue.
static QString chinese(const SettingsFile::LoadResult &result)
{
    Q_INIT_RESOURCE(translations);
    QTranslator zh;
    if (!zh.load(QStringLiteral(":/translations/qx7316_zh_CN.qm")))
        return QStringLiteral("(no catalogue)");
    QCoreApplication::installTranslator(&zh);
    const QString text = result.why.translated();
    QCoreApplication::removeTranslator(&zh);
    return text;
}

namespace {

using TestSupport::compareFileFields;
using TestSupport::readBytes;
using TestSupport::writeBytes;

const QString Fixture = QStringLiteral(SOURCE_DIR "/tests/data/settings_written_by_qt5.ini");
const QString EscapedFixture = QStringLiteral(SOURCE_DIR "/tests/data/settings_written_escaped.ini");

// Qt's INI writer ends lines as the system's own text files do; the
// fixtures are written with LF.
#ifdef Q_OS_WIN
const QByteArray Eol = "\r\n";
#else
const QByteArray Eol = "\n";
#endif

QByteArray withLineEnds(QByteArray bytes, const QByteArray &eol)
{
    return bytes.replace("\n", eol);
}

// A reader and writer as a plain Qt program has them: QSettings in INI
// format, no codec, integers and texts through QVariant. Not the tool's own
// settings code.
void plainWrite(const QString &path, const QVector<QPair<QString, QVariant>> &values)
{
    QSettings file(path, QSettings::IniFormat);
    for (const auto &v : values)
        file.setValue(v.first, v.second);
}

QVariant plainRead(const QString &path, const QString &key)
{
    return QSettings(path, QSettings::IniFormat).value(key);
}

// Every key of a record as plainWrite takes them.
QVector<QPair<QString, QVariant>> plainValues(const SettingsRecord &r)
{
    QVector<QPair<QString, QVariant>> out;
    for (const DeviceSettings::FileEntry &e : DeviceSettings::fileEntries()) {
        const DeviceSettings::Value v = e.get(r);
        out << qMakePair(e.key, e.isText() ? QVariant(v.text) : QVariant(v.index));
    }
    return out;
}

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

const QByteArray OtherKeys = "[Notes]\nOperator=Jo\n";

#ifdef Q_OS_UNIX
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
#else
// On Windows a file has no mode to keep: the save replaces the user's own
// file in one step, keeps its other keys, and refuses one marked read-only.
struct SaveCase {
    enum Old { Nothing, OwnFile, OwnReadOnlyFile, OwnFileTooLarge };
    Old old = Nothing;
    bool written = true;
    bool otherKeysKept = false;
    bool noted = false;
};
#endif

// Loads `content` from a file of its own, with fixtureRecord() as the
// device's settings, so that a missing key is no reason to refuse it.
bool loadBytes(const QByteArray &content, SettingsFile::LoadResult *result)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    const SettingsRecord device = fixtureRecord();
    return dir.isValid() && writeBytes(path, content) && SettingsFile::load(path, &device, result);
}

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
    void fixtureLoadsToTheRecord_data();
    void fixtureLoadsToTheRecord();
    void writerMatchesTheFixture();
    void savedInNameOrder_data();
    void savedInNameOrder();
    void writerEscapesAsQtWithoutCodec();
    void plainQtReadsAndWrites_data();
    void plainQtReadsAndWrites();
    void typedValuesRefusedBeforeReading_data();
    void typedValuesRefusedBeforeReading();
    void oldFileThatCannotBeKept_data();
    void oldFileThatCannotBeKept();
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

// A file carried from one system to the other loads there: either line end,
// on every system, raw UTF-8 or escaped.
void TestSettingsFile::fixtureLoadsToTheRecord_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("eol");
    QTest::newRow("UTF-8, LF") << Fixture << QByteArray("\n");
    QTest::newRow("UTF-8, CR LF") << Fixture << QByteArray("\r\n");
    QTest::newRow("escaped, LF") << EscapedFixture << QByteArray("\n");
    QTest::newRow("escaped, CR LF") << EscapedFixture << QByteArray("\r\n");
}

void TestSettingsFile::fixtureLoadsToTheRecord()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, eol);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeBytes(path, withLineEnds(readBytes(fixture), eol)));
    SettingsRecord loaded;
    QString error;
    QVERIFY2(SettingsFile::read(path, &loaded, &error), qPrintable(error));
    compareFileFields(loaded, fixtureRecord());
}

void TestSettingsFile::writerMatchesTheFixture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QString error;
    QVERIFY2(SettingsFile::write(path, fixtureRecord(), &error), qPrintable(error));
    const QByteArray bytes = readBytes(path);
    QCOMPARE(bytes, withLineEnds(readBytes(EscapedFixture), Eol));
    // Nothing but ASCII: no reader can take the bytes for another text.
    for (const char c : bytes)
        QVERIFY2(quint8(c) < 0x7F, bytes.constData());
    QVERIFY(bytes.contains("Umd_Char_Line_1=Caf\\xe9 \\xdf\\xc4\\xf1" + Eol));
    SettingsRecord back;
    QVERIFY2(SettingsFile::read(EscapedFixture, &back, &error), qPrintable(error));
    compareFileFields(back, fixtureRecord());
}

// An old file's other groups and keys, in any order and with either line
// end, come out in name order among the settings: on Windows Qt would keep
// them where they were, on Linux it sorts them.
void TestSettingsFile::savedInNameOrder_data()
{
    QTest::addColumn<QByteArray>("eol");
    QTest::newRow("old file with LF") << QByteArray("\n");
    QTest::newRow("old file with CR LF") << QByteArray("\r\n");
}

void TestSettingsFile::savedInNameOrder()
{
    QFETCH(QByteArray, eol);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeBytes(path, withLineEnds("[Zulu]\nb=2\na=1\n[Page_Scale]\nBorder_Color=0\n[Alpha]\nOperator=Jo\n", eol)));
    QString error;
    QVERIFY2(SettingsFile::write(path, fixtureRecord(), &error), qPrintable(error));
    const QByteArray settings = withLineEnds(readBytes(EscapedFixture), Eol);
    QCOMPARE(readBytes(path), withLineEnds("[Alpha]\nOperator=Jo\n\n", Eol) + settings
                                  + withLineEnds("\n[Zulu]\na=1\nb=2\n", Eol));
}

void TestSettingsFile::writerEscapesAsQtWithoutCodec()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QSKIP("Qt 6 has no INI writer without a codec; the escaped fixture stands for it");
#else
    // Byte for byte what Qt 5 writes without a codec, a hexadecimal digit
    // after an escape ("\\x6444" then "1") and a character beyond the BMP included.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SettingsRecord r = fixtureRecord();
    r.umd[3].text = QString::fromUtf8("\xe6\x91\x84" "1a\xc3\xa9" "F \xf0\x9f\x8e\xa5 \x7f");
    const QString ours = dir.filePath(QStringLiteral("ours.ini"));
    const QString plain = dir.filePath(QStringLiteral("plain.ini"));
    QString error;
    QVERIFY2(SettingsFile::write(ours, r, &error), qPrintable(error));
    // In name order, as the tool sets them: Qt on Windows writes keys in the
    // order they are set.
    QVector<QPair<QString, QVariant>> values = plainValues(r);
    std::sort(values.begin(), values.end(),
              [](const QPair<QString, QVariant> &a, const QPair<QString, QVariant> &b) { return a.first < b.first; });
    plainWrite(plain, values);
    QCOMPARE(readBytes(ours), readBytes(plain));
#endif
}

// Files written by a plain Qt program load with the same values and texts,
// and files the tool writes read the same in such a program.
void TestSettingsFile::plainQtReadsAndWrites_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("loaded"); // what the tool takes from the plain file
    QTest::newRow("ASCII") << QStringLiteral("Cam 5") << QStringLiteral("Cam 5");
    const QString latin = QString::fromUtf8("Caf\xc3\xa9 \xc3\x9f\xc3\x84");
    QTest::newRow("Latin-1") << latin << latin;
    const QString chinese = QString::fromUtf8("\xe6\xbc\x94\xe6\x92\xad\xe5\xae\xa4 1");
    QTest::newRow("Chinese") << chinese << chinese;
    QTest::newRow("20 characters") << QStringLiteral("ABCDEFGHIJKLMNOPQRST") << QStringLiteral("ABCDEFGHIJKLMNOP");
}

void TestSettingsFile::plainQtReadsAndWrites()
{
    QFETCH(QString, text);
    QFETCH(QString, loaded);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString key = QStringLiteral("Page_Overlay/Umd_Char_Line_2");
    const QString listKey = QStringLiteral("Page_Input/Input_Text_Color_Line_3");

    // Written by the plain program, with a list saved without a selection.
    SettingsRecord written = fixtureRecord();
    written.umd[1].text = text;
    QVector<QPair<QString, QVariant>> values = plainValues(written);
    for (auto &v : values)
        if (v.first == listKey)
            v.second = -1;
    const QString plain = dir.filePath(QStringLiteral("plain.ini"));
    plainWrite(plain, values);
    SettingsRecord device;
    device.status[2].textColor = 7;
    SettingsFile::LoadResult result;
    QVERIFY2(SettingsFile::load(plain, &device, &result), qPrintable(result.error));
    QCOMPARE(result.record.umd[1].text, loaded);
    QCOMPARE(result.shortenedKeys, loaded == text ? QStringList() : QStringList{key});
    QCOMPARE(result.completedKeys, QStringList{listKey});
    QCOMPARE(result.record.status[2].textColor, 7); // -1: the device's value stays
    written.umd[1].text = loaded;
    written.status[2].textColor = 7;
    compareFileFields(result.record, written);

    // Written by the tool, read by the plain program.
    const QString ours = dir.filePath(QStringLiteral("ours.ini"));
    QString error;
    QVERIFY2(SettingsFile::write(ours, written, &error), qPrintable(error));
    for (const DeviceSettings::FileEntry &e : DeviceSettings::fileEntries()) {
        const QVariant got = plainRead(ours, e.key);
        if (e.isText())
            QCOMPARE(got.toString(), e.get(written).text);
        else
            QCOMPARE(got.toInt(), e.get(written).index);
    }
}

// A value in one of QSettings' typed forms makes it run Qt's deserializer
// on the file's bytes: refused from the raw lines, before QSettings reads.
void TestSettingsFile::typedValuesRefusedBeforeReading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("line"); // 0: loads
    QTest::addColumn<QString>("text"); // Umd_Char_Line_2 when it loads

    const QByteArray variant = "@Variant(\\0\\0\\0\\xa8n\\0\\0\\0\\x4)";
    const struct {
        const char *name;
        QByteArray value;
    } forms[] = {{"variant", variant},
                 {"byte array", "@ByteArray(abc)"},
                 {"rect", "@Rect(1 2 3 4)"},
                 {"size", "@Size(1 2)"},
                 {"point", "@Point(1 2)"},
                 {"quoted", "\"@Variant(\\0)\""},
                 {"escaped at", "\\x40Variant(\\0)"},
                 {"second of a list", "a, @ByteArray(x)"}};
    for (const auto &f : forms) {
        QTest::newRow(qPrintable(QStringLiteral("%1 in a text key").arg(QLatin1String(f.name))))
            << QByteArray("[Page_Scale]\nOutput_Format=3\n[Page_Overlay]\nUmd_Char_Line_2=" + f.value + "\n")
            << QStringLiteral("Page_Overlay/Umd_Char_Line_2") << 4 << QString();
        QTest::newRow(qPrintable(QStringLiteral("%1 in an integer key").arg(QLatin1String(f.name))))
            << QByteArray("[Page_Scale]\nOutput_Format=" + f.value + "\n") << QStringLiteral("Page_Scale/Output_Format")
            << 2 << QString();
    }
    // QSettings reads a whole group, and writes every group: any key counts.
    QTest::newRow("key the tool does not read") << QByteArray("[Page_Overlay]\nUmd_Char_Line_2=x\n[Notes]\nImage=@Variant(\\0)\n")
                                                 << QStringLiteral("Notes/Image") << 4 << QString();
    QTest::newRow("continued line") << QByteArray("[Page_Scale]\nOutput_Format=1\nBorder_Color=\\\n@Size(1 2)\n")
                                     << QStringLiteral("Page_Scale/Border_Color") << 3 << QString();
    QTest::newRow("continued line, CR LF")
        << QByteArray("[Page_Scale]\r\nOutput_Format=1\r\nBorder_Color=\\\r\n@Variant(\\0)\r\n")
        << QStringLiteral("Page_Scale/Border_Color") << 3 << QString();
    QTest::newRow("@@ is a plain @") << QByteArray("[Page_Overlay]\nUmd_Char_Line_2=@@Studio\n")
                                     << QString() << 0 << QStringLiteral("@Studio");
    QTest::newRow("@ and a word is plain") << QByteArray("[Page_Overlay]\nUmd_Char_Line_2=@Cam(1)\n")
                                           << QString() << 0 << QStringLiteral("@Cam(1)");
}

void TestSettingsFile::typedValuesRefusedBeforeReading()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(int, line);
    QFETCH(QString, text);
    SettingsFile::LoadResult result;
    const bool loaded = loadBytes(content, &result);
    if (!line) {
        QVERIFY2(loaded, qPrintable(result.error));
        QCOMPARE(result.record.umd[1].text, text);
        return;
    }
    QVERIFY(!loaded);
    QVERIFY2(result.error.contains(QStringLiteral("line %1: %2=").arg(line).arg(key))
                 && result.error.contains(QStringLiteral("typed values are not accepted")),
             qPrintable(result.error));
    QVERIFY2(chinese(result).contains(QStringLiteral("第 %1 行：%2=").arg(line).arg(key))
                 && chinese(result).contains(QStringLiteral("不接受类型值")),
             qPrintable(chinese(result)));
}

// Saving over an old file whose keys cannot be kept writes the settings all
// the same, keeps nothing of it, and says why: a typed value, or a file Qt
// cannot read as INI (Qt keeps the first error it meets, so such a file
// would hide a failed write).
void TestSettingsFile::oldFileThatCannotBeKept_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QString>("why");
    QTest::newRow("typed value") << QByteArray("[Notes]\nOperator=Jo\nImage=@Variant(\\0\\0\\0\\xa8n\\0\\0\\0\\x4)\n")
                                 << QStringLiteral("holds a typed value on line 3, not read");
    QTest::newRow("not INI") << QByteArray("[Notes\nOperator=Jo\nno key here\n")
                             << QStringLiteral("not readable as an INI file");
}

void TestSettingsFile::oldFileThatCannotBeKept()
{
    QFETCH(QByteArray, old);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeBytes(path, old));
    QString error, note;
    QVERIFY2(SettingsFile::write(path, fixtureRecord(), &error, nullptr, &note), qPrintable(error));
    QCOMPARE(note, path + QStringLiteral(": ") + why + QStringLiteral("; its other keys were not kept"));
    const QByteArray bytes = readBytes(path);
    QVERIFY(!bytes.contains("Operator") && !bytes.contains("@Variant"));
    SettingsRecord back;
    QVERIFY2(SettingsFile::read(path, &back, &error), qPrintable(error));
    compareFileFields(back, fixtureRecord());
    QSettings written(path, QSettings::IniFormat);
    QCOMPARE(written.status(), QSettings::NoError);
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
    // A key of another program, in UTF-8, survives a save with its text.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    const QByteArray foreign = "[Notes]\nOperator=Jos\xc3\xa9 \xe7\x8e\x8b\n";
    QVERIFY(writeBytes(path, foreign));
    QString error;
    QVERIFY2(SettingsFile::write(path, fixtureRecord(), &error), qPrintable(error));
    // Kept as text: written as the escapes the rest of the file uses.
    QVERIFY(readBytes(path).contains("Operator=Jos\\xe9 \\x738b" + Eol));
    QCOMPARE(plainRead(path, QStringLiteral("Notes/Operator")).toString(), QString::fromUtf8("Jos\xc3\xa9 \xe7\x8e\x8b"));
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
    row("UMD text with a bare comma", "[Page_Overlay]\nUmd_Char_Line_3=a,b\n", "Page_Overlay/Umd_Char_Line_3", "a,b",
        2);
    row("two bad values: the first is named", "[Page_Scale]\nOutput_Format=99\nOutput_Layouts=banana\n",
        "Page_Scale/Output_Format", "99", 2);
    row("line counted through other sections", "[Mine]\nx=1\n\n[Page_Scale]\nOutput_Format=3\nBorder_Color=9\n",
        "Page_Scale/Border_Color", "9", 6);
    row("line counted in CR LF lines", "[Mine]\r\nx=1\r\n\r\n[Page_Scale]\r\nOutput_Format=3\r\nBorder_Color=9\r\n",
        "Page_Scale/Border_Color", "9", 6);
}

void TestSettingsFile::loadRefusesBadValues()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, line);

    SettingsFile::LoadResult result;
    QVERIFY(!loadBytes(content, &result));
    QVERIFY(!result.error.isEmpty());
    QVERIFY2(result.error.contains(QStringLiteral("line %1: %2=%3 ").arg(line).arg(key, value)),
             qPrintable(result.error));
    QVERIFY2(chinese(result).contains(QStringLiteral("第 %1 行：%2=%3 ").arg(line).arg(key, value)),
             qPrintable(chinese(result)));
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
        QVERIFY(!chinese(result).isEmpty());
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

#ifdef Q_OS_UNIX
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
#else
void TestSettingsFile::saving_data()
{
    QTest::addColumn<SaveCase>("c");
    SaveCase c;
    QTest::newRow("new file") << c;
    c.old = SaveCase::OwnFile, c.otherKeysKept = true;
    QTest::newRow("own file: replaced, its other keys kept") << c;
    c = SaveCase();
    c.old = SaveCase::OwnReadOnlyFile, c.written = false;
    QTest::newRow("own read-only file is refused") << c;
    c = SaveCase();
    c.old = SaveCase::OwnFileTooLarge, c.noted = true;
    QTest::newRow("own file over 1 MiB: replaced, not read") << c;
}

void TestSettingsFile::saving()
{
    QFETCH(SaveCase, c);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    if (c.old == SaveCase::OwnFileTooLarge)
        QVERIFY(writeBytes(path, OtherKeys + QByteArray(SettingsFile::MaxFileSize, ';')));
    else if (c.old != SaveCase::Nothing)
        QVERIFY(writeBytes(path, OtherKeys));
    if (c.old == SaveCase::OwnReadOnlyFile)
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
    const QByteArray before = readBytes(path);

    QString error, note = QStringLiteral("stale");
    QCOMPARE(SettingsFile::write(path, fixtureRecord(), &error, nullptr, &note), c.written);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("s.ini.")), QStringList());
    if (!c.written) {
        QVERIFY(!error.isEmpty());
        QCOMPARE(readBytes(path), before);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)); // so the folder goes
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(note.isEmpty() != c.noted, qPrintable(note));
    SettingsRecord back;
    QVERIFY2(SettingsFile::read(path, &back, &error), qPrintable(error));
    compareFileFields(back, fixtureRecord());
    QCOMPARE(readBytes(path).contains("Operator=Jo"), c.otherKeysKept);
}
#endif

void TestSettingsFile::sourceDevice_data()
{
    // The device a file came from, written and read back; loading counts
    // only the 53 settings. Written without one over a file that named a
    // device, the file names none.
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saved"); // ISO 8601, empty: not known
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("dated") << true << "STUDIO_A" << "2026-12-16T10:20:00Z" << QByteArray("Saved=2026-12-16T10:20:00Z" + Eol);
    QTest::newRow("undated") << true << "STUDIO_A" << "" << QByteArray("Name=STUDIO_A" + Eol);
    QTest::newRow("name with comma and quotes") << true << "A, \"B\" ; C" << "2026-01-02T03:04:05Z"
                                                << QByteArray("[Device]" + Eol);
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
