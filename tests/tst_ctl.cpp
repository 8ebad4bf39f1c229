// The settings catalogue, the settings file, and qx7316ctl run as a real
// program against simulated devices on 127.0.0.2 and 127.0.0.3.

#include "device_settings.h"
#include "pages_fixture.h"
#include "settings_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace Pages;

namespace {

using TestSupport::readBytes;
using TestSupport::writeBytes;

// Tests the settings table and the settings file in process, then runs the qx7316ctl program as a
// child process against simulated devices on loopback. ctl starts the program and turns this
// process's event loop until it ends, because the simulators answer from that same loop. Each Sim
// records the frames its device receives; poke and setRecord bring the device into a state first,
// and settle sends a barrier so that an empty or exact list of frames is proof and not luck. Most
// program tests then compare exit code, output, received frames and the device's final record. No
// simulator is started on this address, so asking it gets silence.
const QHostAddress NobodyAddress{QStringLiteral("127.0.0.4")};

// The 53 keys of the settings file in their order, written out by hand.
QStringList expectedFileKeys()
{
    // Five device-wide keys, then five per UMD line, three per audio line and four per input line:
    // 5 + 20 + 12 + 16 = 53. The spelling, "Postion" included, is the one in the file; a changed
    // letter would make a different key.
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

// A record away from the factory state in every field.
SettingsRecord unusualRecord()
{
    // The loop below derives each value from the input number, so that neighbouring inputs differ
    // and a mix-up between them shows. For i = 2 the UMD is off, position 1, colours 5 and 10,
    // text "Cam 3". Several expected messages further down quote these values, so changing one
    // here means changing them too.
    SettingsRecord r;
    r.outputFormat = 13;
    r.borderColor = 2;
    r.layoutMode = 17;
    r.borderEnable = 1;
    r.characterSize = 2;
    for (int i = 0; i < 4; ++i) {
        r.umd[size_t(i)] = UmdSettings{i % 2, (i + 2) % 3, 3 + i, 12 - i, QStringLiteral("Cam %1").arg(i + 1)};
        r.meter[size_t(i)] = MeterSettings{(i + 1) % 2, i % 2, 7 - i};
        r.status[size_t(i)] = StatusSettings{i % 2, i % 3, 9 + i, 2 + i};
    }
    // Every character here fits one byte, so the record's text field can hold it, while its UTF-8
    // form is longer. That separates a reader using the wrong encoding from a correct one.
    r.umd[1].text = QString::fromUtf8("Caf\xc3\xa9 \xc3\x9f"); // Latin-1, not ASCII
    return r;
}



// What one run of the program left behind. The code stays -1 when the program did not start, did
// not end in time or crashed; no test expects -1, so each of these fails the check on the exit
// code.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Runs qx7316ctl and keeps the event loop turning meanwhile, so the
// simulators in this process answer it.
Run ctl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(CTL_PATH), args);
    Run r;
    // A program that cannot be started returns the default Run, with code -1 and empty output,
    // instead of waiting for an end that never comes.
    if (!p.waitForStarted(10000))
        return r;
    waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000);
    if (p.state() != QProcess::NotRunning) {
        // A hanging program is killed and waited for, so that it does not keep port 7000 and
        // disturb the tests after it. Its output is dropped and the code stays -1.
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    // exitCode means something only after a normal exit, so a crash is turned into -1 and cannot
    // pass for a valid result.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString describe(const Run &r)
{
    // The two texts go into one arg call, which fills both places in a single pass. Chained calls
    // would treat a "%3" in the program's own output as a place to fill.
    return QStringLiteral("exit %1, stdout [%2], stderr [%3]").arg(r.code).arg(r.out, r.err);
}

// A simulated device and every frame it receives.
struct Sim {
    // Starts the device right in the constructor. A failure is kept in started and printed as a
    // warning, so each test checks started before it trusts an empty list of frames.
    explicit Sim(const QHostAddress &address, const QString &name = QStringLiteral("QX7316"))
        : device(options(address, name))
    {
        // Barrier frames are counted and kept out of the list, so tests can compare frames with
        // exactly what the program sent. The lambda holds this, so a Sim must stay where it was
        // built.
        QObject::connect(&device, &SimDevice::frameReceived, [this](const QByteArray &f) {
            if (f == barrierFrame())
                ++barriers;
            else
                frames << f;
        });
        QString why;
        started = device.start(&why);
        if (!started)
            qWarning("simulator: %s", qPrintable(why));
        // A socket of its own on a port the system picks, so that frames sent by poke need neither
        // port 7000 nor the program under test.
        side.bind(ToolAddress, 0);
    }

    // Static, because the constructor calls it to initialise the device member, before the object
    // is complete.
    static SimDeviceOptions options(const QHostAddress &address, const QString &name)
    {
        SimDeviceOptions o;
        o.bindAddress = address;
        o.name = name;
        return o;
    }

    // Sets the device's state from outside, as another tool would.
    bool poke(const QByteArray &frame)
    {
        // The count is taken before the frame goes out; taken afterwards, a quick device could
        // already have applied it and the wait would run to its end. The result is false if the
        // device applied nothing in time.
        const int before = device.commandsApplied();
        side.writeDatagram(frame, device.options().bindAddress, Port);
        const bool applied = waitFor([&] { return device.commandsApplied() > before; });
        // Forgets all frames so far, the setup frame included, so that later checks see what the
        // program sent and not the preparation. A test that needs earlier frames has to look at
        // them before calling poke.
        frames.clear();
        return applied;
    }

    // Sends the whole state as one 0xA6 command over the wire. A UMD text outside Latin-1 does not
    // survive this way, since the record has no room for it; such a text needs its own 0x99
    // command.
    bool setRecord(const SettingsRecord &r) { return poke(blockFrame(0xA6, r.encode())); }

    QList<QByteArray> commands() const // all but discovery requests
    {
        // Read-all requests stay in the list, since just code 0xFF is filtered out. That is why
        // expected lists for a change begin and end with a read-all.
        QList<QByteArray> out;
        for (const QByteArray &f : frames)
            if (codeOf(f) != 0xFF)
                out << f;
        return out;
    }

    // Returns once everything sent to the device so far has been taken (a
    // finished qx7316ctl has sent all it will).
    bool settle() { return barrier.pass(device.options().bindAddress, [this] { return barriers; }); }

    // Commands received, at least `atLeast` and everything sent so far.
    QList<QByteArray> commandsAfterQuiet(int atLeast = 0)
    {
        // Waits first for the number of commands expected, then for a barrier to come through, so
        // that a surplus frame still under way is caught too. If the barrier is lost, an extra
        // entry goes into the result: the comparison then fails with a readable reason instead of
        // passing on an incomplete list.
        waitFor([&] { return commands().size() >= atLeast; });
        if (!settle())
            return commands() << QByteArray("(barrier frame lost)");
        return commands();
    }

    SimDevice device;
    // Frames in order of arrival, discovery requests included but barriers left out. It grows for
    // as long as the Sim lives, so a test that runs the program several times on one Sim clears it
    // in between when it compares again.
    QList<QByteArray> frames;
    QUdpSocket side;
    BarrierSender barrier;
    // Read by settle through a lambda, so the barrier sender can watch the number change while the
    // event loop runs.
    int barriers = 0;
    bool started = false;
};

QByteArray nameFrame(const QByteArray &latin1)
{
    // The block is the name in single bytes plus a closing zero that counts as part of it:
    // "Studio" makes seven bytes.
    QByteArray block = latin1;
    block.append('\0');
    return blockFrame(0x91, block);
}

QStringList lines(const QString &text)
{
    // Empty parts are skipped, so the newline at the end does not count as a line. Blank lines in
    // the output go unnoticed here as well.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int readAlls(const QList<QByteArray> &frames)
{
    // Counts the requests that ask for the device's whole state. One of them means a command asked
    // once and did not read back; two mean it also verified the change.
    return int(frames.count(readAllRequest()));
}

// What a file or a command changes on a device's settings.
using RecordChange = std::function<void(SettingsRecord &)>;

// How the device misbehaves once it has answered the first read-all.
enum class Fault { IgnoresCommands, FallsSilent };

} // namespace

// Both types are used as test columns, and QtTest stores columns by meta type. The declarations
// must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(RecordChange)
Q_DECLARE_METATYPE(Fault)

class TestCtl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // The catalogue and the settings file.
    void fileKeysInOrder();
    void everyKeyOnce();
    void defaultsRecord();
    void shownRecordMapsReports();
    void fileRoundTrip();
    void fileRefused_data();
    void fileRefused();
    void fileWriteKeepsOtherKeysAndReplacesLinks();
    void fileWriteFailure();

    // The program.
    void scanFindsDevices();
    void scanJson();
    void scanNobody();
    void showValues();
    void showJson();
    void jsonHasEveryDevice_data();
    void jsonHasEveryDevice();
    void noAnswerSendsNothing_data();
    void noAnswerSendsNothing();
    void portProblems_data();
    void portProblems();
    void commandsSendExactBytes_data();
    void commandsSendExactBytes();
    void deviceByName();
    void badInputSendsNothing_data();
    void badInputSendsNothing();
    void slipsNameTheNearest_data();
    void slipsNameTheNearest();
    void refusedTargets_data();
    void refusedTargets();
    void addressReadOnce_data();
    void addressReadOnce();
    void readBack_data();
    void readBack();
    void restoreCompletesFromDevice_data();
    void restoreCompletesFromDevice();
    void backupRestoreRoundTrip();
    void textsTheDeviceReportsInPart();
    void dryRunSaysWhatWouldChange();
    void expectedDevices_data();
    void expectedDevices();
    void scanListsInTheWindowsOrder();
    void diffJsonHoldsValues();
    void jsonValuesAreTyped();
    void backupLoadsInTheWindow();
    void helpAndVersion();
    void keysListLayoutsInButtonOrder();
};

// A runtime folder as a login session has one, so that the program finds
// its lock's place without Qt's warning about a missing XDG_RUNTIME_DIR.
void TestCtl::initTestCase()
{
    // Static, so the folder exists until the process ends: child processes inherit the variable
    // and make their lock there. A variable that is already set is left alone.
    static QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
}

// ---------------------------------------------------------------- catalogue

void TestCtl::fileKeysInOrder()
{
    // Compares lists and not sets, so the order of the table is checked along with the spelling of
    // each key.
    QStringList keys;
    for (const DeviceSettings::FileEntry &e : DeviceSettings::fileEntries())
        keys << e.key;
    QCOMPARE(keys, expectedFileKeys());
}

void TestCtl::everyKeyOnce()
{
    // Each column and global key for every input, no key twice, each findable.
    QStringList keys;
    for (const DeviceSettings::CliEntry &e : DeviceSettings::cliEntries()) {
        QVERIFY2(!keys.contains(e.key), qPrintable(e.key));
        // Looking up the key must return an entry with that same key, which ties the list and the
        // search function together. The pointer is checked for null before it is used in the next
        // line.
        const DeviceSettings::CliEntry *found = DeviceSettings::findCliEntry(e.key);
        QVERIFY(found != nullptr);
        QCOMPARE(found->key, e.key);
        keys << e.key;
    }
    QCOMPARE(keys.size(), 7 + 4 * 12); // seven device-wide keys, twelve per input
    for (const char *k : {"name", "output.format", "layout", "border.enable", "border.color", "character.size",
                          "audio.source", "umd.4.background.color", "meter.3.channel", "status.1.text.color",
                          "umd.2.text"})
        QVERIFY2(keys.contains(QLatin1String(k)), k);
    // Inputs count from 1 to 4 in the keys. A fifth must give null and not fall back on a
    // neighbouring entry.
    QCOMPARE(DeviceSettings::findCliEntry(QStringLiteral("umd.5.text")), nullptr);
}

void TestCtl::defaultsRecord()
{
    // The record built from the settings table must encode to the same bytes as the one the test
    // fixture provides. Two fields are checked by value too, so a failure there names the field
    // and not just a byte.
    const SettingsRecord r = DeviceSettings::defaultsRecord();
    QCOMPARE(r.encode(), Pages::defaultsRecord());
    QCOMPARE(r.umd[3].text, QStringLiteral("SDI 4"));
    QCOMPARE(r.status[2].backgroundColor, 15);
}

void TestCtl::shownRecordMapsReports()
{
    // Turns what a device may report into what a list can show. A meter position reported as 2,
    // the number the command uses for Right, and as 1 both become index 1; 3 fits neither and
    // becomes -1. Output format 16, colour 200 and layout 20 lie just or far beyond their lists
    // and become -1 as well, while the text passes through unchanged.
    SettingsRecord reported = DeviceSettings::defaultsRecord();
    reported.meter[0].position = 2;
    reported.meter[1].position = 1;
    reported.meter[2].position = 3;
    reported.outputFormat = 16;
    reported.umd[1].textColor = 200;
    reported.layoutMode = 20;
    const SettingsRecord shown = DeviceSettings::shownRecord(reported);
    QCOMPARE(shown.meter[0].position, 1);
    QCOMPARE(shown.meter[1].position, 1);
    QCOMPARE(shown.meter[2].position, -1);
    QCOMPARE(shown.meter[3].position, 0);
    QCOMPARE(shown.outputFormat, -1);
    QCOMPARE(shown.umd[1].textColor, -1);
    QCOMPARE(shown.layoutMode, -1);
    QCOMPARE(shown.umd[1].text, QStringLiteral("SDI 2"));
}

void TestCtl::fileRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    // A record without default values in most fields, so a key that was not written or not read
    // shows up as a difference instead of matching by chance.
    const SettingsRecord r = unusualRecord();
    QString error;
    QVERIFY2(SettingsFile::write(path, r, &error), qPrintable(error));

    SettingsRecord back;
    QVERIFY2(SettingsFile::read(path, &back, &error), qPrintable(error));
    // The encoded forms cover all fields of the record; the texts are compared once more as
    // strings, because encoding can turn two different texts into the same bytes.
    QCOMPARE(back.encode(), r.encode());
    QCOMPARE(back.umd[1].text, r.umd[1].text);
    QCOMPARE(back.umd[2].text, r.umd[2].text);

    // Plain QSettings sees the same 53 keys and the list indices.
    QSettings plain(path, QSettings::IniFormat);
    // allKeys promises no particular order, so both lists are sorted first. The order of the table
    // is checked in fileKeysInOrder.
    QStringList keys = plain.allKeys();
    QStringList want = expectedFileKeys();
    keys.sort();
    want.sort();
    QCOMPARE(keys, want);
    // The file holds the list index 1 for Right, not the 2 that the command carries. In
    // unusualRecord the second meter has position 1 % 2 = 1.
    QCOMPARE(plain.value("Page_Audio/Audio_Postion_Line_2").toInt(), 1);
    QCOMPARE(plain.value("Page_Scale/Output_Layouts").toInt(), 17);
    // Texts outside ASCII as escapes, which every QSettings reader decodes alike.
    QCOMPARE(plain.value("Page_Overlay/Umd_Char_Line_2").toString(), r.umd[1].text);
    // The cast matters where char is signed: a byte of 0x80 or more would be negative and slip
    // under the limit.
    for (const char c : readBytes(path))
        QVERIFY(quint8(c) < 0x7F);
}

void TestCtl::fileRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("padding"); // bytes of comment added after the content
    QTest::addColumn<bool>("exists");

    // "missing" and "0 bytes" have the same content and differ just in whether the file is
    // created, so both ways of having nothing to read are covered.
    QTest::newRow("missing") << QByteArray() << 0 << false;
    QTest::newRow("0 bytes") << QByteArray() << 0 << true;
    // The length is given because the text contains zero bytes; without it the array would end at
    // the first of them.
    QTest::newRow("junk") << QByteArray("\x01\x02\xff\xfe garbage\n\x00\x00zz", 17) << 0 << true;
    // The group is right and the key nearly so: "Output" is none of the 53 keys. A file without a
    // single known key counts as no settings file.
    QTest::newRow("other keys only") << QByteArray("[General]\nfoo=1\n[Page_Scale]\nOutput=3\n") << 0 << true;
    // Contains a valid setting, so its size is the one thing wrong with it: the padding alone is 1
    // MiB, and the content comes on top.
    QTest::newRow("over 1 MiB") << QByteArray("[Page_Scale]\nOutput_Format=3\n") << 1024 * 1024 << true;
}

void TestCtl::fileRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(int, padding);
    QFETCH(bool, exists);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    if (exists)
        QVERIFY(writeBytes(path, content + QByteArray(padding, ';')));
    // Starts from a record with recognisable values. After the refused read it must encode the
    // same, which shows that read fills its target only on success.
    SettingsRecord r = unusualRecord();
    QString error;
    QVERIFY(!SettingsFile::read(path, &r, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(r.encode(), unusualRecord().encode()); // untouched

    // A directory by that name is refused as well.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("d.ini")));
    QVERIFY(!SettingsFile::read(dir.filePath(QStringLiteral("d.ini")), &r, &error));
}

void TestCtl::fileWriteKeepsOtherKeysAndReplacesLinks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    QVERIFY(writeBytes(path, "[Mine]\nkept=yes\n[Page_Scale]\nOutput_Format=9\n"));
    QString error;
    QVERIFY2(SettingsFile::write(path, DeviceSettings::defaultsRecord(), &error), qPrintable(error));
    QSettings plain(path, QSettings::IniFormat);
    // Keys that are not settings survive a rewrite, while the old Output_Format of 9 gives way to
    // the default 0.
    QCOMPARE(plain.value("Mine/kept").toString(), QStringLiteral("yes"));
    QCOMPARE(plain.value("Page_Scale/Output_Format").toInt(), 0);

    // A link in the folder is replaced, and the file it pointed to stays as it was.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
    QVERIFY(writeBytes(elsewhere, "precious"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    QVERIFY(QFile::link(elsewhere, link));
    QVERIFY2(SettingsFile::write(link, DeviceSettings::defaultsRecord(), &error), qPrintable(error));
    QCOMPARE(readBytes(elsewhere), QByteArray("precious"));
    // write puts a plain file in the link's place instead of following it. Writing through the
    // link would have destroyed the contents checked one line up.
    QVERIFY(!QFileInfo(link).isSymLink());
    SettingsRecord back;
    QVERIFY(SettingsFile::read(link, &back, &error));
    QCOMPARE(back.encode(), DeviceSettings::defaultsRecord().encode());

    // An old damaged file is no reason to fail: it is rewritten.
    QVERIFY(writeBytes(path, QByteArray("[broken\n\x00\x01=\n", 13)));
    // The damaged content was written just before with zero bytes in it. Unlike read, which
    // refuses such a file, write replaces it, and the result reads back in full.
    QVERIFY2(SettingsFile::write(path, unusualRecord(), &error), qPrintable(error));
    QVERIFY(SettingsFile::read(path, &back, &error));
    QCOMPARE(back.encode(), unusualRecord().encode());
}

void TestCtl::fileWriteFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    // A folder in the way, and a folder that does not exist, stop everyone (root too).
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("s.ini")));
    // The target is a directory, so the finished file cannot take its place.
    QVERIFY(!SettingsFile::write(dir.filePath(QStringLiteral("s.ini")), unusualRecord(), &error));
    QVERIFY(!error.isEmpty());
    // Cleared so that the second failure must set its own message; otherwise the first one would
    // satisfy the check.
    error.clear();
    QVERIFY(!SettingsFile::write(dir.filePath(QStringLiteral("no/such/s.ini")), unusualRecord(), &error));
    QVERIFY(!error.isEmpty());
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// ---------------------------------------------------------------- program

void TestCtl::scanFindsDevices()
{
    Sim a(DeviceAddress);
    Sim b(SecondDeviceAddress, QStringLiteral("Studio B"));
    QVERIFY(a.started && b.started);

    Run r = ctl({"scan", "--address", "127.0.0.2", "--timeout", "500"});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    // A device with the simulator's default name QX7316 is listed as QUAD SPLIT, the name the
    // window shows, followed by a tab and its address.
    QCOMPARE(lines(r.out), QStringList{"QUAD SPLIT\t127.0.0.2"});

    // Asking an address twice still lists its device once.
    r = ctl({"scan", "--address", "127.0.0.2", "--address", "127.0.0.3", "--address", "127.0.0.2", "--timeout", "500"});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QStringList got = lines(r.out);
    // Sorted here because this test is about which devices are listed; the order has its own test
    // in scanListsInTheWindowsOrder.
    got.sort();
    QCOMPARE(got, (QStringList{"QUAD SPLIT\t127.0.0.2", "Studio B\t127.0.0.3"}));
    // A scan sends discovery requests and nothing else.
    QCOMPARE(a.commandsAfterQuiet(), QList<QByteArray>());
    // Shows that the simulator did hear the scan, so the empty list of commands above is not due
    // to a dead connection.
    QVERIFY(a.frames.contains(scanRequest()));
}

// By name, then address, whichever answered first: the order the window lists.
void TestCtl::scanListsInTheWindowsOrder()
{
    // The addresses run against the names: the device listed last has the lowest address, and two
    // share one name so that the address must decide between them. The command line asks in a
    // third order, so echoing either that or the address order would fail.
    Sim zulu(DeviceAddress, QStringLiteral("Zulu"));
    Sim alpha5(QHostAddress(QStringLiteral("127.0.0.5")), QStringLiteral("Alpha"));
    Sim alpha3(SecondDeviceAddress, QStringLiteral("Alpha"));
    QVERIFY(zulu.started && alpha5.started && alpha3.started);
    const QStringList want{"Alpha\t127.0.0.3", "Alpha\t127.0.0.5", "Zulu\t127.0.0.2"};
    // Which device answers first may change from run to run, so one correct result could be luck.
    // Three rounds make an order taken from the arrival of the replies more likely to show.
    for (int round = 0; round < 3; ++round) {
        const Run r = ctl({"scan", "--address", "127.0.0.2", "--address", "127.0.0.5", "--address", "127.0.0.3",
                           "--timeout", "500"});
        QVERIFY2(r.code == 0, qPrintable(describe(r)));
        QCOMPARE(lines(r.out), want);
    }
}

// diff --json carries values as values: a text without the quotes the
// tab-separated lines put around it, a list's item, as show --json has them.
void TestCtl::diffJsonHoldsValues()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("f.ini"));
    // Two settings that differ from the default state of the device. Layout 3 is an index counted
    // from 0 in the file, so it is the fourth layout, input1-left-three-right.
    QVERIFY(writeBytes(file, "[Page_Scale]\nOutput_Layouts=3\n[Page_Overlay]\nUmd_Char_Line_1=Cam 5\n"));
    Sim a(DeviceAddress);
    QVERIFY(a.started);
    const Run r = ctl({"diff", "127.0.0.2", file, "--json"});
    // Exit code 1 says that differences were found; it is not a failure of the command.
    QVERIFY2(r.code == 1, qPrintable(describe(r)));
    const QJsonArray differences =
        QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject().value("differences").toArray();
    // The file names two settings, and just these are compared. Settings the file leaves out do
    // not count as differences.
    QCOMPARE(differences.size(), 2);
    QCOMPARE(differences.at(0).toObject(), (QJsonObject{{"key", "layout"}, {"device", "quad"},
                                                         {"file", "input1-left-three-right"}}));
    QCOMPARE(differences.at(1).toObject(), (QJsonObject{{"key", "umd.1.text"}, {"device", "SDI 1"}, {"file", "Cam 5"}}));
    // The lines for people keep the quotes that show where a text begins and ends.
    const Run plain = ctl({"diff", "127.0.0.2", file});
    QVERIFY2(lines(plain.out).contains(QStringLiteral("umd.1.text\t\"SDI 1\"\t\"Cam 5\"")), qPrintable(describe(plain)));
}

// Every command's JSON carries a setting alike: on/off as true/false, a
// text without quotes, a list's item; what a device kept after a change as
// fields besides the prose.
void TestCtl::jsonValuesAreTyped()
{
    // One device goes through show, inventory, set and watch in turn, so the same setting can be
    // followed through each form of JSON. The expected values come from unusualRecord.
    Sim a(DeviceAddress);
    QVERIFY(a.started);
    QVERIFY(a.setRecord(unusualRecord())); // border on, UMD 1 off, UMD 2 on, UMD 3 "Cam 3"

    Run r = ctl({"show", "127.0.0.2", "--json"});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    const QJsonObject shown = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(shown.value("border.enable"), QJsonValue(true));
    QCOMPARE(shown.value("umd.1.enable"), QJsonValue(false));
    QCOMPARE(shown.value("umd.2.enable"), QJsonValue(true));
    QCOMPARE(shown.value("umd.3.text"), QJsonValue("Cam 3"));
    QCOMPARE(shown.value("layout"), QJsonValue("input3-full-input2-inset-top-right"));

    r = ctl({"inventory", "127.0.0.2", "--json"});
    const QJsonObject row = QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject();
    // inventory must word a value as show does, so that one reader can handle the output of both.
    QCOMPARE(row.value("layout"), shown.value("layout"));
    QCOMPARE(row.value("output.format"), shown.value("output.format"));

    // The device still answers read-alls but applies nothing. The change is therefore seen to have
    // failed, which is exit code 4 and differs from the silence that gives 3.
    a.device.setIgnoreCommands(true);
    r = ctl({"set", "127.0.0.2", "border.enable=off", "umd.3.text=Cam", "--json", "--timeout", "400"});
    QVERIFY2(r.code == 4, qPrintable(describe(r)));
    const QJsonObject result = QJsonDocument::fromJson(r.out.toUtf8()).array().at(0).toObject();
    // The fields hold typed values: the border was on, so "sent" is false and "reported" is true.
    // The same finding appears in "problems" as a sentence for people.
    QCOMPARE(result.value("differences").toArray(),
             (QJsonArray{QJsonObject{{"key", "border.enable"}, {"sent", false}, {"reported", true}},
                         QJsonObject{{"key", "umd.3.text"}, {"sent", "Cam"}, {"reported", "Cam 3"}}}));
    QVERIFY2(result.value("problems").toArray().contains(QJsonValue("border.enable: sent Border OFF, the device "
                                                                    "reports Border ON")),
             qPrintable(describe(r)));
    // Needed before the watch part, because poke waits for a command to be applied and would fail
    // on a device that ignores them.
    a.device.setIgnoreCommands(false);

    // watch: a change as it happens, from and to as values.
    QProcess watch;
    watch.start(QStringLiteral(CTL_PATH), {"watch", "127.0.0.2", "--json", "--interval", "0.2"});
    QVERIFY(watch.waitForStarted(10000));
    QByteArray seen;
    // Output arrives in pieces, so each poll appends what has come and searches the whole of it. A
    // text split over two reads is found, and one that arrived before this call is found as well.
    const auto saw = [&](const QByteArray &what) {
        return waitFor([&] {
            seen += watch.readAllStandardOutput();
            return seen.contains(what);
        });
    };
    // The changes below may start only when the first reading is in; watch reports a change
    // against an earlier reading, and without one there would be no "from" value.
    QVERIFY2(saw("\"event\":\"answering\""), seen.constData());
    // Both changes are made on the device itself, as another tool would make them. The input
    // numbers in the frames count from 0, so 0 is UMD 1 and 2 is UMD 3.
    QVERIFY(a.poke(frame2(0x95, 0, 1)));                            // UMD 1 on
    QVERIFY(a.poke(frame1Block(0x99, 2, QByteArray("X\0", 2))));    // UMD 3 "X"
    QVERIFY2(saw("\"key\":\"umd.3.text\"") && saw("\"key\":\"umd.1.enable\""), seen.constData());
    watch.terminate();
    QVERIFY(waitFor([&] { return watch.state() == QProcess::NotRunning; }));
    // Keyed by setting, so the order in which the two changes were seen does not matter. If one
    // setting were reported twice, the later event would stay.
    QMap<QString, QJsonObject> changes;
    // A line that is not complete JSON, such as the empty part after the last newline, parses to
    // an empty object and is passed over by the test on "event".
    for (const QByteArray &line : seen.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("event") == QJsonValue("changed"))
            changes.insert(o.value("key").toString(), o);
    }
    QCOMPARE(changes.value("umd.1.enable").value("from"), QJsonValue(false));
    QCOMPARE(changes.value("umd.1.enable").value("to"), QJsonValue(true));
    QCOMPARE(changes.value("umd.3.text").value("from"), QJsonValue("Cam 3"));
    QCOMPARE(changes.value("umd.3.text").value("to"), QJsonValue("X"));
}

void TestCtl::scanJson()
{
    Sim a(DeviceAddress);
    Sim hidden(SecondDeviceAddress, QStringLiteral("QX5862"));
    // Both simulators must run: if the second had not started, a list with one device would prove
    // nothing about leaving the other out.
    QVERIFY(a.started && hidden.started);
    const Run r = ctl({"scan", "--json", "--address", "127.0.0.2", "--address", "127.0.0.3", "--timeout", "500"});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(list.size(), 1); // the 5862 is left out, as the window does
    QCOMPARE(list.at(0).toObject().value("name").toString(), QStringLiteral("QUAD SPLIT"));
    QCOMPARE(list.at(0).toObject().value("address").toString(), QStringLiteral("127.0.0.2"));
}

void TestCtl::scanNobody()
{
    const Run r = ctl({"scan", "--address", NobodyAddress.toString(), "--timeout", "300"});
    // Nobody answering is exit code 3, with nothing on stdout for a script to mistake for a device
    // and one line on stderr for people.
    QCOMPARE(r.code, 3);
    QCOMPARE(r.out, QString());
    QCOMPARE(lines(r.err).size(), 1);
}

void TestCtl::showValues()
{
    Sim a(DeviceAddress);
    QVERIFY(a.started);
    // Each frame sets a value away from its default in the form the wire uses; the table below
    // holds the same values as show words them. Layout code 6 is number 7 in the key list, and
    // meter position 2 reads as Right.
    QVERIFY(a.poke(frame1(0x92, 1)));          // 1080p50
    QVERIFY(a.poke(frame1(0x94, 6)));          // layout 7
    QVERIFY(a.poke(frame2(0x9B, 0, 2)));       // meter 1 Right, as the command carries it
    QVERIFY(a.poke(frame2(0x97, 2, 9)));       // UMD 3 text VioletRed
    QVERIFY(a.poke(frame1Block(0x99, 1, QByteArray("A\0B\0", 4))));
    QVERIFY(a.poke(frame1(0x39, 4)));          // SDI4
    QVERIFY(a.poke(nameFrame("Studio")));

    const Run r = ctl({"show", "127.0.0.2"});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    // Splitting at the first tab alone keeps a later tab inside the value. The check against
    // repeats matters because the map would quietly keep just the last of two lines with one key.
    QMap<QString, QString> shown;
    for (const QString &line : lines(r.out)) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        QVERIFY2(tab > 0, qPrintable(line));
        QVERIFY2(!shown.contains(line.left(tab)), qPrintable(line));
        shown[line.left(tab)] = line.mid(tab + 1);
    }
    // Mixes the values set above with untouched defaults, so a command that landed on the wrong
    // input shows: meter 2 must still be Left and UMD 1 still "SDI 1".
    const QMap<QString, QString> want{
        {"firmware", "Ver 1.2.3.4"},
        {"name", "Studio"},
        {"output.format", "1080p50"},
        {"layout", "input1-top-input2-input3-bottom"}, // named, not numbered
        {"border.enable", "Border OFF"},
        {"border.color", "White"},
        {"character.size", "Small"},
        {"audio.source", "SDI4"},
        {"meter.1.position", "Right"},
        {"meter.2.position", "Left"},
        {"meter.4.channel", "CH1-2"},
        {"umd.3.text.color", "VioletRed"},
        {"umd.1.text.color", "White"},
        {"umd.2.text", "AB"},
        {"umd.1.text", "SDI 1"},
        {"umd.4.background.color", "HalfTrans"},
        {"umd.2.position", "Middle"},
        {"status.3.enable", "Border ON"},
        {"status.1.position", "Left"},
        {"status.2.text.color", "White"},
    };
    // The fallback text makes an absent key read as "(missing)" in the failure message, which an
    // empty string would leave open.
    for (auto it = want.cbegin(); it != want.cend(); ++it)
        QCOMPARE(shown.value(it.key(), "(missing)"), it.value());
    // The table above is a sample; this loop makes sure that no key of the catalogue is left out
    // of the output.
    for (const DeviceSettings::CliEntry &e : DeviceSettings::cliEntries())
        QVERIFY2(shown.contains(e.key), qPrintable(e.key));
    // Show only reads.
    QCOMPARE(a.commandsAfterQuiet(), QList<QByteArray>{readAllRequest()});
}

void TestCtl::showJson()
{
    Sim a(DeviceAddress);
    QVERIFY(a.started);
    QVERIFY(a.poke(frame2(0xA0, 3, 13))); // status 4 text LightYellow
    const Run r = ctl({"show", "127.0.0.2", "--json"});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QCOMPARE(o.value("firmware").toString(), QStringLiteral("Ver 1.2.3.4"));
    QCOMPARE(o.value("name").toString(), QStringLiteral("QUAD SPLIT"));
    QCOMPARE(o.value("status.4.text.color").toString(), QStringLiteral("LightYellow"));
    QCOMPARE(o.value("layout").toString(), QStringLiteral("quad"));
    QCOMPARE(o.value("umd.3.text").toString(), QStringLiteral("SDI 3"));
    QCOMPARE(o.value("address").toString(), QStringLiteral("127.0.0.2"));
    QCOMPARE(o.value("result").toString(), QStringLiteral("ok"));
    // 55 settings and three more fields make 58. The exact size also shows that no extra field
    // appears, such as "not_read_back", which is there when a text cannot be reported in full.
    QCOMPARE(o.size(), DeviceSettings::cliEntries().size() + 3); // the keys, firmware, address, result
}

void TestCtl::jsonHasEveryDevice_data()
{
    // The words DEVICES, FILE and DIR in the arguments are replaced in the test body, because the
    // temporary folder is not known until then and each command expects its devices at a different
    // place.
    QTest::addColumn<QStringList>("args");    // DEVICES, FILE (a settings file) and DIR replaced
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reading");     // a key only an answering device's object has
    QTest::addColumn<bool>("told");           // each silent device has its line on stderr

    // 127.0.0.3 is silent, between two that answer, and none in address order.
    const QStringList three{"127.0.0.5", "127.0.0.3", "127.0.0.2"};
    // One silent device is enough to make the whole command end with 3, even though the two others
    // answered and have their readings in the output.
    QTest::newRow("show") << QStringList{"show", "DEVICES"} << three << 3 << "firmware" << true;
    QTest::newRow("show, the silent one alone") << QStringList{"show", "DEVICES"} << QStringList{"127.0.0.3"} << 3
                                                << "firmware" << true;
    QTest::newRow("inventory") << QStringList{"inventory", "DEVICES"} << three << 3 << "firmware" << false;
    QTest::newRow("diff") << QStringList{"diff", "DEVICES", "FILE"} << three << 3 << "differences" << true;
    QTest::newRow("backup") << QStringList{"backup", "DEVICES", "DIR"} << three << 3 << QString() << false;
    QTest::newRow("set") << QStringList{"set", "DEVICES", "umd.2.text=X"} << three << 3 << QString() << false;
    QTest::newRow("apply") << QStringList{"apply", "FILE", "DEVICES"} << three << 3 << QString() << false;
    QTest::newRow("apply --dry-run") << QStringList{"apply", "FILE", "DEVICES", "--dry-run"} << three << 3
                                     << QString() << false;
    QTest::newRow("restore") << QStringList{"restore", "DEVICES", "FILE"} << three << 3 << QString() << false;
    QTest::newRow("preset") << QStringList{"preset", "DEVICES", "save", "1"} << three << 3 << QString() << false;
    QTest::newRow("defaults") << QStringList{"defaults", "DEVICES"} << three << 3 << QString() << false;
    // One JSON object per line; watch ends with 0 whoever answers.
    QTest::newRow("watch") << QStringList{"watch", "DEVICES", "--count", "1"} << three << 0 << QString() << false;
    // A name that no scan finds has no address: its object has the name as typed.
    const QStringList scanBoth{"--address", "127.0.0.2", "--address", "127.0.0.3"};
    // These rows name the addresses to ask, so that looking up a name stays on the simulators.
    // "Nobody" stands last in one row and first in the other, which checks that the output follows
    // the command line and not the order of success.
    QTest::newRow("show, a name nobody answers to") << QStringList{"show", "DEVICES"} + scanBoth
                                                    << QStringList{"127.0.0.2", "Nobody"} << 3 << "firmware" << true;
    QTest::newRow("set, a name nobody answers to") << QStringList{"set", "DEVICES", "layout=2"} + scanBoth
                                                   << QStringList{"Nobody", "127.0.0.2"} << 3 << QString() << false;
}

// Every device named has its object in the --json output, in the order
// named; a silent one has its address, a null name, "result": "no-answer"
// and nothing read.
void TestCtl::jsonHasEveryDevice()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, devices);
    QFETCH(int, code);
    QFETCH(QString, reading);
    QFETCH(bool, told);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("s.ini"));
    QString error;
    QVERIFY2(SettingsFile::write(file, unusualRecord(), &error), qPrintable(error));
    Sim a(DeviceAddress, QStringLiteral("CAM_A"));
    Sim silent(SecondDeviceAddress, QStringLiteral("CAM_B"));
    Sim c(QHostAddress(QStringLiteral("127.0.0.5")), QStringLiteral("CAM_C"));
    QVERIFY(a.started && silent.started && c.started);
    // Muted and not left out: the simulator still receives what is sent but gives no reply.
    silent.device.setMute(true);
    // Lists the two devices that answer. Any device missing from this map, be it the muted one or
    // an unknown name, is expected to be reported as "no-answer".
    const QMap<QString, QString> names{{"127.0.0.2", "CAM_A"}, {"127.0.0.5", "CAM_C"}};

    const int at = args.indexOf(QStringLiteral("DEVICES"));
    args.removeAt(at);
    // Inserting backwards at one fixed place keeps the order: for A, B, C the list becomes C, then
    // B C, then A B C.
    for (int k = devices.size() - 1; k >= 0; --k)
        args.insert(at, devices.at(k));
    // The anchors limit the replacement to an argument that is exactly this word, so a path or
    // name that happens to contain it stays whole.
    args.replaceInStrings(QRegularExpression(QStringLiteral("^FILE$")), file);
    args.replaceInStrings(QRegularExpression(QStringLiteral("^DIR$")), dir.filePath(QStringLiteral("backups")));
    const Run r = ctl(args + QStringList{"--json", "--timeout", "400"});
    QVERIFY2(r.code == code, qPrintable(describe(r)));

    // One device: one object; several: an array of them; watch: one per line.
    QJsonArray objects;
    if (args.first() == QLatin1String("watch")) {
        for (const QString &line : lines(r.out))
            objects << QJsonDocument::fromJson(line.toUtf8()).object();
    } else {
        const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8());
        // show with one device prints a bare object, which is the one exception; the other
        // commands print an array even for a single device. Either form is brought into one array
        // here, so the checks below need no cases.
        const bool bare = args.first() == QLatin1String("show") && devices.size() == 1;
        QVERIFY2(bare ? document.isObject() : document.isArray(), qPrintable(describe(r)));
        objects = bare ? QJsonArray{document.object()} : document.array();
    }
    QVERIFY2(objects.size() == devices.size(), qPrintable(describe(r)));

    // The fields a silent device may have: who it is, how the attempt ended and when. Any other
    // key would be a reading from a device that never answered.
    const QStringList nothingRead{"address", "name", "result", "exit", "notes", "problems", "answered", "time",
                                  "event"};
    int silentOnes = 0;
    for (int i = 0; i < devices.size(); ++i) {
        const QJsonObject o = objects.at(i).toObject();
        const QString &device = devices.at(i);
        const bool named = QHostAddress(device).isNull(); // a name, not an address
        // An absent key would give an undefined value, which differs from null. The comparison
        // therefore demands that "address" is present and null when the device was given by a name
        // nobody answers to.
        QCOMPARE(o.value("address"), named ? QJsonValue() : QJsonValue(device));
        if (!names.contains(device)) {
            ++silentOnes;
            QCOMPARE(o.value("name"), named ? QJsonValue(device) : QJsonValue());
            QCOMPARE(o.value("result").toString(), QStringLiteral("no-answer"));
            for (const QString &key : o.keys())
                QVERIFY2(nothingRead.contains(key), qPrintable(device + QLatin1String(" has ") + key));
            // The checks after this point are about devices that answered.
            continue;
        }
        QCOMPARE(o.value("name").toString(), names.value(device));
        QVERIFY2(o.value("result").toString() != QLatin1String("no-answer"), qPrintable(describe(r)));
        if (!reading.isEmpty())
            QVERIFY2(o.contains(reading), qPrintable(describe(r)));
    }
    // The people's line on stderr stays as it was.
    QCOMPARE(lines(r.err).size(), told ? silentOnes : 0);
    for (const QString &line : lines(r.err))
        QVERIFY2(line.startsWith(QLatin1String("qx7316ctl: no ")), qPrintable(line));
}

void TestCtl::noAnswerSendsNothing_data()
{
    // Each command is tried on a device that is there but mute, or on an address or name where
    // nobody is. The "--no-verify" row matters because that option skips the reading after a
    // change, not the question before it.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("show, mute device") << QStringList{"show", "127.0.0.2", "--timeout", "400"};
    QTest::newRow("show, nobody there") << QStringList{"show", "127.0.0.4", "--timeout", "400"};
    QTest::newRow("backup, mute device") << QStringList{"backup", "127.0.0.2", "FILE", "--timeout", "400"};
    QTest::newRow("unknown name") << QStringList{"set", "Nobody", "layout=2", "--address", "127.0.0.2",
                                                 "--timeout", "400"};
    // A change goes out only to a device that answered first.
    QTest::newRow("set, mute device") << QStringList{"set", "127.0.0.2", "layout=2", "--timeout", "400"};
    QTest::newRow("set, nobody there") << QStringList{"set", "127.0.0.4", "layout=2", "--timeout", "400"};
    QTest::newRow("set without verifying") << QStringList{"set", "127.0.0.2", "layout=2", "--no-verify",
                                                          "--timeout", "400"};
    QTest::newRow("restore, mute device") << QStringList{"restore", "127.0.0.2", "SETTINGS", "--timeout", "400"};
    QTest::newRow("defaults, mute device") << QStringList{"defaults", "127.0.0.2", "--timeout", "400"};
    QTest::newRow("preset, mute device") << QStringList{"preset", "127.0.0.2", "save", "1", "--timeout", "400"};
    QTest::newRow("network, mute device") << QStringList{"network", "127.0.0.2", "10.0.0.5", "255.255.255.0",
                                                         "10.0.0.1", "--timeout", "400"};
}

void TestCtl::noAnswerSendsNothing()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file a backup would create. It is never made here, so finding it after the run means
    // that backup wrote something without an answer.
    const QString file = dir.filePath(QStringLiteral("b.ini"));
    const QString settings = dir.filePath(QStringLiteral("s.ini"));
    QString error;
    QVERIFY2(SettingsFile::write(settings, unusualRecord(), &error), qPrintable(error));
    args.replaceInStrings(QStringLiteral("SETTINGS"), settings);
    args.replaceInStrings(QStringLiteral("FILE"), file);
    Sim a(DeviceAddress);
    QVERIFY(a.started);
    // The device hears and records the requests but gives no reply. That allows the check below
    // that nothing beyond the question was sent to it.
    a.device.setMute(true);

    const Run r = ctl(args);
    QVERIFY2(r.code == 3, qPrintable(describe(r)));
    QCOMPARE(lines(r.err).size(), 1);
    QVERIFY(!QFileInfo::exists(file));
    // Any number of read-alls is accepted, none included, because some rows ask an address or a
    // name that is not this device.
    for (const QByteArray &f : a.commandsAfterQuiet())
        QCOMPARE(f, readAllRequest());
    // The record still holds its defaults, so no change slipped through in spite of the missing
    // answer.
    QCOMPARE(a.device.record().encode(), DeviceSettings::defaultsRecord().encode());
}

void TestCtl::commandsSendExactBytes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<QByteArray>>("frames");

    // Builds the commands that set one pair. The rows cover the settings one after another;
    // commands of another form are written out in full.
    auto set = [](const QString &pair) { return QStringList{"set", "127.0.0.2", pair}; };
    using L = QList<QByteArray>;
    // Frames written out in bytes where they are short enough to read.
    QTest::newRow("output.format") << set("output.format=1080p50")
                                   << L{hex("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 92 01 5c 03 ae")};
    // Layouts are given by a number from 1 and travel from 0, so 3 leaves as 02. The other lists
    // take an index from 0 unchanged, as character.size=2 does further down.
    QTest::newRow("layout") << set("layout=3")
                            << L{hex("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 94 02 5f 03 ae")};
    QTest::newRow("umd.2.position") << set("umd.2.position=right")
                                    << L{hex("a5 6c 16 00 a3 ff 01 00 00 00 00 00 00 00 00 00 96 01 02 63 03 ae")};
    QTest::newRow("meter.1.position") << set("meter.1.position=Right")
                                      << L{hex("a5 6c 16 00 a3 ff 01 00 00 00 00 00 00 00 00 00 9b 00 02 67 03 ae")};
    QTest::newRow("umd.1.text") << set("umd.1.text=AB")
                                << L{hex("a5 6c 19 00 a3 ff 01 00 00 00 00 00 00 00 00 00 99 00 41 00 42 00 e9 03 ae")};
    QTest::newRow("audio.source") << set("audio.source=SDI3")
                                  << L{hex("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 39 03 05 03 ae")};
    QTest::newRow("border.color") << set("border.color=blue") << L{frame1(0x93, 3)};
    QTest::newRow("border.enable") << set("border.enable=Border ON") << L{frame1(0xA4, 1)};
    QTest::newRow("character.size by index") << set("character.size=2") << L{frame1(0xA5, 2)};
    // The argument is UTF-8, where the last letter takes two bytes; the name travels in Latin-1,
    // where it is the single byte e9.
    QTest::newRow("name") << set("name=Studio \xc3\xa9") << L{nameFrame("Studio \xe9")};
    QTest::newRow("umd.4.enable") << set("umd.4.enable=border off") << L{frame2(0x95, 3, 0)};
    QTest::newRow("umd.3.text.color") << set("umd.3.text.color=Megenta") << L{frame2(0x97, 2, 3)};
    QTest::newRow("umd.2.background.color") << set("umd.2.background.color=HalfTrans") << L{frame2(0x98, 1, 15)};
    // An empty value is allowed for a UMD text and clears it: the frame carries just the input
    // number. An empty device name is refused, as a row in badInputSendsNothing_data shows.
    QTest::newRow("umd.3.text empty") << set("umd.3.text=") << L{frame1Block(0x99, 2, QByteArray())};
    QTest::newRow("umd.4.text Latin-1") << set("umd.4.text=Caf\xc3\xa9")
                                        << L{frame1Block(0x99, 3, QByteArray("C\0a\0f\0\xe9\0", 8))};
    QTest::newRow("meter.2.enable") << set("meter.2.enable=0") << L{frame2(0x9A, 1, 0)};
    QTest::newRow("meter.1.position left") << set("meter.1.position=Left") << L{frame2(0x9B, 0, 0)};
    QTest::newRow("meter.3.channel") << set("meter.3.channel=CH15-16") << L{frame2(0x9E, 2, 7)};
    QTest::newRow("status.1.enable") << set("status.1.enable=Border OFF") << L{frame2(0x9F, 0, 0)};
    QTest::newRow("status.2.position") << set("status.2.position=Middle") << L{frame2(0xA2, 1, 1)};
    QTest::newRow("status.4.text.color") << set("status.4.text.color=lightcyan") << L{frame2(0xA0, 3, 12)};
    QTest::newRow("status.3.background.color") << set("status.3.background.color=Gray") << L{frame2(0xA1, 2, 8)};
    // Values and keys as people write them.
    QTest::newRow("border.enable=yes") << set("border.enable=yes") << L{frame1(0xA4, 1)};
    QTest::newRow("border.enable=Off") << set("border.enable=Off") << L{frame1(0xA4, 0)};
    QTest::newRow("umd.2.enable=TRUE") << set("umd.2.enable=TRUE") << L{frame2(0x95, 1, 1)};
    QTest::newRow("meter.4.enable=no") << set("meter.4.enable=no") << L{frame2(0x9A, 3, 0)};
    QTest::newRow("status.1.enable=on") << set("status.1.enable=on") << L{frame2(0x9F, 0, 1)};
    QTest::newRow("key in capitals") << set("UMD.3.Text.Color=YELLOW") << L{frame2(0x97, 2, 6)};
    // The name stands for number 16 in the key list and so for code 15.
    QTest::newRow("layout by name") << set("layout=input1-full") << L{frame1(0x94, 15)};
    QTest::newRow("layout by name, capitals") << set("layout=Input3-Full-Input1-Inset-Top-Right")
                                              << L{frame1(0x94, 16)};
    QTest::newRow("layout quad") << set("layout=quad") << L{frame1(0x94, 0)};
    // The pairs go out one by one as typed. The layout is given twice and sent twice, 20 as code
    // 19 and then 1 as code 0, so nothing is merged or sorted and the last one stays.
    QTest::newRow("several, in order")
        << QStringList{"set", "127.0.0.2", "layout=20", "umd.1.text=X", "layout=1", "audio.source=SDI1"}
        << L{frame1(0x94, 19), frame1Block(0x99, 0, QByteArray("X\0", 2)), frame1(0x94, 0), frame1(0x39, 1)};
    QTest::newRow("preset 2") << QStringList{"preset", "127.0.0.2", "save", "2"}
                              << L{hex("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 a3 02 6e 03 ae")};
    QTest::newRow("preset 1") << QStringList{"preset", "127.0.0.2", "save", "1"} << L{frame1(0xA3, 1)};
    QTest::newRow("defaults") << QStringList{"defaults", "127.0.0.2"} << L{blockFrame(0xA6, Pages::defaultsRecord())};
}

void TestCtl::commandsSendExactBytes()
{
    QFETCH(QStringList, args);
    QFETCH(QList<QByteArray>, frames);
    Sim a(DeviceAddress);
    // A second device that no row names. It is there to catch a command sent too widely.
    Sim b(SecondDeviceAddress);
    QVERIFY(a.started && b.started);

    const Run r = ctl(args);
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QCOMPARE(r.err, QString());
    // Asked first, then the commands, then asked again to see that they took.
    frames.prepend(readAllRequest());
    frames.append(readAllRequest());
    // Waiting for the full number gives the final read-all time to arrive; the barrier inside then
    // shows whether anything came on top.
    const QList<QByteArray> got = a.commandsAfterQuiet(frames.size());
    // Prints both lists in hex on failure, which tells more than a comparison of byte arrays with
    // unprintable characters.
    QVERIFY2(got == frames, qPrintable(hexList(got) + QLatin1String("  want  ") + hexList(frames)));
    QCOMPARE(a.frames, got); // no discovery either: the device was named by address
    QCOMPARE(b.frames, QList<QByteArray>()); // nothing to a device that was not named
}

void TestCtl::deviceByName()
{
    Sim a(DeviceAddress);
    Sim b(SecondDeviceAddress, QStringLiteral("Studio B"));
    QVERIFY(a.started && b.started);
    const QStringList both{"--address", "127.0.0.2", "--address", "127.0.0.3", "--timeout", "500"};

    Run r = ctl(QStringList{"set", "Studio B", "layout=2"} + both);
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    // Looking the name up takes discovery requests, which this list leaves out. What remains is
    // the usual pattern: ask, change with code 1 for layout 2, ask again.
    QCOMPARE(b.commandsAfterQuiet(3), (QList<QByteArray>{readAllRequest(), frame1(0x94, 1), readAllRequest()}));
    QCOMPARE(a.commands(), QList<QByteArray>());

    // The name as the window shows it finds the factory-named device.
    r = ctl(QStringList{"show", "QUAD SPLIT"} + both);
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QVERIFY(lines(r.out).contains(QStringLiteral("name\tQUAD SPLIT")));

    // Two devices by one name: which one is meant is unclear, so none is touched.
    Sim c(QHostAddress(QStringLiteral("127.0.0.5")), QStringLiteral("Studio B"));
    QVERIFY(c.started);
    // Both simulators still hold frames from the runs above. Without clearing them, the check for
    // an empty list would fail on old traffic.
    a.frames.clear();
    b.frames.clear();
    r = ctl(QStringList{"set", "Studio B", "layout=3", "--address", "127.0.0.3", "--address", "127.0.0.5",
                        "--timeout", "500"});
    // An ambiguous name is treated as bad input, exit code 2, and not as a missing answer. The
    // single line on stderr and the two empty command lists show that neither device was picked.
    QCOMPARE(r.code, 2);
    QCOMPARE(lines(r.err).size(), 1);
    QCOMPARE(b.commandsAfterQuiet(), QList<QByteArray>());
    QCOMPARE(c.commands(), QList<QByteArray>());
}

void TestCtl::badInputSendsNothing_data()
{
    QTest::addColumn<QStringList>("args");
    // A valid pair comes before the faulty one. A program that sent each pair as soon as it had
    // read it would let layout=2 out, and the test would see that frame.
    auto set = [](const QString &pair) { return QStringList{"set", "127.0.0.2", "layout=2", pair}; };
    QTest::newRow("unknown key") << set("umd.5.text=x");
    QTest::newRow("no equals sign") << set("layout");
    QTest::newRow("value not in list") << set("umd.1.text.color=Purple");
    // The number is the list index, which ends at 1 for Left and Right. The 2 that the command
    // itself carries for Right is not accepted from the user.
    QTest::newRow("index out of range") << set("meter.1.position=2");
    QTest::newRow("layout 0") << set("layout=0");
    QTest::newRow("layout 21") << set("layout=21");
    // Seventeen letters, one more than the sixteen a text may have. The name row below uses the
    // same length.
    QTest::newRow("text too long") << set("umd.1.text=ABCDEFGHIJKLMNOPQ");
    QTest::newRow("name empty") << set("name=");
    QTest::newRow("name too long") << set("name=ABCDEFGHIJKLMNOPQ");
    // The bytes are the euro sign in UTF-8. It has no place in Latin-1, the encoding the name
    // travels in.
    QTest::newRow("name outside Latin-1") << set("name=\xe2\x82\xac");
    // Discovery lists a device by its name up to the first "-".
    QTest::newRow("name with a dash") << set("name=CAM-A");
    QTest::newRow("no pairs") << QStringList{"set", "127.0.0.2"};
    QTest::newRow("invalid device address") << QStringList{"set", "127.0.0.300", "layout=2"};
    QTest::newRow("device address with three parts") << QStringList{"defaults", "127.0.2"};
    QTest::newRow("invalid scan address") << QStringList{"scan", "--address", "localhost"};
    QTest::newRow("bad timeout") << QStringList{"show", "127.0.0.2", "--timeout", "soon"};
    QTest::newRow("unknown option") << QStringList{"defaults", "127.0.0.2", "--force"};
    QTest::newRow("too many arguments") << QStringList{"network", "127.0.0.2", "10.0.0.5", "255.255.255.0", "0.0.0.0", "now"};
    QTest::newRow("network bad IP") << QStringList{"network", "127.0.0.2", "192.168.1.300", "255.255.255.0",
                                                   "192.168.1.1"};
    QTest::newRow("network three parts") << QStringList{"network", "127.0.0.2", "10.0.0.5", "255.255.255",
                                                        "10.0.0.1"};
    QTest::newRow("network blanks") << QStringList{"network", "127.0.0.2", "10.0.0.5", "255.255.255.0",
                                                   " 10.0.0.1"};
    QTest::newRow("preset slot 3") << QStringList{"preset", "127.0.0.2", "save", "3"};
    QTest::newRow("preset load") << QStringList{"preset", "127.0.0.2", "load", "1"};
    QTest::newRow("restore missing file") << QStringList{"restore", "127.0.0.2", "DIR/missing.ini"};
    QTest::newRow("restore 0-byte file") << QStringList{"restore", "127.0.0.2", "DIR/empty.ini"};
    QTest::newRow("restore junk file") << QStringList{"restore", "127.0.0.2", "DIR/junk.ini"};
    QTest::newRow("restore huge file") << QStringList{"restore", "127.0.0.2", "DIR/huge.ini"};
    QTest::newRow("restore, two bad values") << QStringList{"restore", "127.0.0.2", "DIR/bad.ini"};
    // The file holds a serialized typed value where a plain text belongs. It must be refused and
    // not turned into whatever text the type converts to.
    QTest::newRow("restore, typed value") << QStringList{"restore", "127.0.0.2", "DIR/typed.ini"};
    QTest::newRow("network IP on loopback") << QStringList{"network", "127.0.0.2", "127.0.0.9", "255.0.0.0",
                                                           "0.0.0.0"};
    // Each of the network rows breaks one rule and is otherwise a proper set of three addresses:
    // the mask must be an unbroken run of ones and leave room for hosts, the device may not take
    // the broadcast address, and the gateway must lie in the same subnet without being the device
    // itself.
    QTest::newRow("network mask with a gap") << QStringList{"network", "127.0.0.2", "10.0.0.5", "255.0.255.0",
                                                            "10.0.0.1"};
    QTest::newRow("network mask /31") << QStringList{"network", "127.0.0.2", "10.0.0.5", "255.255.255.254",
                                                     "0.0.0.0"};
    QTest::newRow("network IP is the subnet's broadcast")
        << QStringList{"network", "127.0.0.2", "10.0.0.255", "255.255.255.0", "10.0.0.1"};
    QTest::newRow("network gateway outside") << QStringList{"network", "127.0.0.2", "10.0.0.5", "255.255.255.0",
                                                            "10.0.1.1"};
    QTest::newRow("network gateway is the IP") << QStringList{"network", "127.0.0.2", "10.0.0.5", "255.255.255.0",
                                                              "10.0.0.5"};
    QTest::newRow("network IP in hexadecimal") << QStringList{"network", "127.0.0.2", "0x0a.0.0.5",
                                                              "255.255.255.0", "10.0.0.1"};
    QTest::newRow("unknown command") << QStringList{"reboot", "127.0.0.2"};
    QTest::newRow("no command") << QStringList{};
}

void TestCtl::badInputSendsNothing()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(dir.filePath("empty.ini"), QByteArray()));
    // The literal is split after the first byte because a hex escape takes in every hex digit that
    // follows, and the E would become part of it. The length of 16 is the whole content.
    QVERIFY(writeBytes(dir.filePath("junk.ini"), QByteArray("\x7f" "ELF\x02\x01\x01 junk\n[x\n", 16)));
    // The setting in front is valid, so the refusal is due to the size and not to the contents.
    QVERIFY(writeBytes(dir.filePath("huge.ini"), "[Page_Scale]\nOutput_Format=3\n" + QByteArray(1024 * 1024, ';')));
    QVERIFY(writeBytes(dir.filePath("bad.ini"), "[Page_Scale]\nOutput_Format=99\nOutput_Layouts=banana\n"));
    QVERIFY(writeBytes(dir.filePath("typed.ini"),
                       "[Page_Overlay]\nUmd_Char_Line_2=@Variant(\\0\\0\\0\\xa8n\\0\\0\\0\\x4)\n"));
    args.replaceInStrings(QStringLiteral("DIR"), dir.path());
    Sim a(DeviceAddress);
    QVERIFY(a.started);

    const Run r = ctl(args);
    QVERIFY2(r.code == 2, qPrintable(describe(r)));
    // One line on stderr even for the file with two bad values: the problems are gathered into a
    // single message.
    QCOMPARE(lines(r.err).size(), 1);
    QVERIFY(r.err.startsWith(QLatin1String("qx7316ctl: ")));
    // The raw list of frames is checked here, discovery requests included, so the test waits with
    // settle and does not use the filtered command list. Bad input must be noticed before the
    // first packet of any kind.
    QVERIFY(a.settle());
    QCOMPARE(a.frames, QList<QByteArray>());
}

// A misspelt key or value is refused before anything goes out, naming
// the nearest ones.
void TestCtl::slipsNameTheNearest_data()
{
    QTest::addColumn<QString>("pair");
    QTest::addColumn<QString>("message"); // after "qx7316ctl: "
    QTest::newRow("key") << "umd.1.enabel=on" << "unknown key 'umd.1.enabel' (did you mean umd.1.enable?)";
    // A key that resembles none in the table gets no suggestion but a pointer to the list of keys;
    // a poor guess would mislead.
    QTest::newRow("key far off") << "volume=3" << "unknown key 'volume' (see qx7316ctl keys)";
    // The suggestion uses the spelling of the list, Megenta, because that is the word the program
    // accepts.
    QTest::newRow("colour") << "umd.1.text.color=magneta"
                            << "umd.1.text.color: 'magneta' is not one of: Black | Blue | Red | Megenta | Green | "
                               "Cyan | Yellow | White | Gray | VioletRed | LightBlue | LightGreen | LightCyan | "
                               "LightYellow | Trans | HalfTrans (or the index 0..15) (did you mean Megenta?)";
    QTest::newRow("layout") << "layout=quadd"
                            << "layout: 'quadd' is not a name or a number 1..20 as qx7316ctl keys lists them "
                               "(did you mean quad?)";
    // The suggestion may be any accepted form of the value: "yess" is closest to "yes", not to the
    // names Border OFF and Border ON.
    QTest::newRow("on/off") << "border.enable=yess"
                            << "border.enable: 'yess' is not one of: Border OFF | Border ON (or off | on, no | yes, "
                               "false | true, 0 | 1; any case) (did you mean yes?)";
}

void TestCtl::slipsNameTheNearest()
{
    QFETCH(QString, pair);
    QFETCH(QString, message);
    Sim a(DeviceAddress);
    QVERIFY(a.started);
    // The slip comes after a good pair: nothing of either goes out.
    const Run r = ctl({"set", "127.0.0.2", "layout=2", pair});
    QVERIFY2(r.code == 2, qPrintable(describe(r)));
    // Compares the whole of stderr, so the wording and the fact that there is exactly one line are
    // checked together.
    QCOMPARE(lines(r.err), QStringList{QLatin1String("qx7316ctl: ") + message});
    QVERIFY(a.settle());
    QCOMPARE(a.frames, QList<QByteArray>());
}

void TestCtl::refusedTargets_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("simAt"); // a device answering there, or none
    QTest::addColumn<QString>("reason");

    // Uses the address as the row's name too. The reason is matched as the beginning of the
    // message, so the program may add an explanation after it.
    auto row = [](const char *device, const char *reason) {
        QTest::newRow(device) << QString::fromLatin1(device) << QStringList() << QString()
                              << QString::fromLatin1(reason);
    };
    row("0.0.0.0", "0.0.0.0 is in 0.0.0.0/8");
    row("0.1.2.3", "0.1.2.3 is in 0.0.0.0/8");
    row("224.0.0.1", "224.0.0.1 is a multicast address");
    row("239.255.255.250", "239.255.255.250 is a multicast address");
    row("240.0.0.1", "240.0.0.1 is a reserved address");
    row("255.255.255.255", "255.255.255.255 is the broadcast address:");
    // Loopback's own subnet: every test has it.
    row("127.0.0.0", "127.0.0.0 is the network address of a subnet of this host");
    row("127.255.255.255", "127.255.255.255 is the broadcast address of a subnet of this host");
    // Spellings the system reads as some address, but not as the user wrote it.
    row("127.1", "invalid address '127.1'");
    // This number is the first device's address written as one 32-bit value: 2130706432 for the
    // start of loopback plus 2. A system parser would accept it, and the command would reach a
    // real simulator.
    row("2130706434", "invalid address '2130706434'");
    row("0x7f.0.0.2", "invalid address '0x7f.0.0.2'");
    row(" 127.0.0.2", "invalid address ' 127.0.0.2'");
    row("127.0.0.2.", "invalid address '127.0.0.2.'");
    row("127.0.0.256", "invalid address '127.0.0.256'");
    // A valid IPv6 address, yet refused: devices are addressed by IPv4 in four decimal parts.
    row("::1", "invalid address '::1'");
    // A name stands for the address that answered, held to the same rules.
    QTest::newRow("name answering from 127.0.0.0")
        << "Edge" << QStringList{"--address", "127.0.0.0"} << "127.0.0.0"
        << "127.0.0.0 is the network address of a subnet of this host";
}

void TestCtl::refusedTargets()
{
    QFETCH(QString, device);
    QFETCH(QStringList, extra);
    QFETCH(QString, simAt);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString backup = dir.filePath(QStringLiteral("b.ini"));
    const QString settings = dir.filePath(QStringLiteral("s.ini"));
    QString error;
    QVERIFY2(SettingsFile::write(settings, unusualRecord(), &error), qPrintable(error));
    Sim a(DeviceAddress);
    QVERIFY(a.started);
    // Exists just for the row that sets simAt. A pointer, because the other rows must not have a
    // device there that could answer.
    std::unique_ptr<Sim> there;
    if (!simAt.isEmpty()) {
        there = std::make_unique<Sim>(QHostAddress(simAt), QStringLiteral("Edge"));
        QVERIFY(there->started);
    }

    // The commands that talk to one device, reading and changing alike. The rule about targets
    // must hold in each of them, so every row goes through the full list.
    const QList<QStringList> commands = {
        {"show", device},
        {"backup", device, backup},
        {"set", device, "layout=2"},
        {"restore", device, settings},
        {"defaults", device},
        {"preset", device, "save", "1"},
        {"network", device, "10.0.0.5", "255.255.255.0", "10.0.0.1"},
    };
    for (const QStringList &command : commands) {
        const Run r = ctl(command + extra + QStringList{"--timeout", "300"});
        QVERIFY2(r.code == 2, qPrintable(command.first() + QLatin1String(": ") + describe(r)));
        QCOMPARE(lines(r.err).size(), 1);
        // The loop stops at the first command that words the refusal differently, so the reason
        // reads the same whichever command was used.
        QVERIFY2(r.err.startsWith(QLatin1String("qx7316ctl: ") + reason), qPrintable(r.err));
    }
    QVERIFY(!QFileInfo::exists(backup));
    QCOMPARE(a.commandsAfterQuiet(), QList<QByteArray>());
    // Beyond the commands, no discovery request may have reached the ordinary device either: the
    // target is refused before any lookup starts. The row with a name limits its scan to another
    // address.
    QCOMPARE(a.frames, QList<QByteArray>());
    if (there) // asked who it is, nothing more
        QCOMPARE(there->commandsAfterQuiet(), QList<QByteArray>());
}

void TestCtl::addressReadOnce_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line"); // a line of the output

    // Read with octal, "010" would be 8: the device on 127.0.0.8 must never hear a thing.
    QTest::newRow("show") << QStringList{"show", "127.0.0.010"} << 0 << "name\tTen";
    QTest::newRow("show, zeros in every part") << QStringList{"show", "127.000.000.010"} << 0 << "name\tTen";
    QTest::newRow("set") << QStringList{"set", "127.0.0.010", "layout=2"} << 0 << QString();
    QTest::newRow("scan") << QStringList{"scan", "--address", "127.0.0.010", "--timeout", "400"} << 0
                          << "Ten\t127.0.0.10";
    QTest::newRow("name found by such an address")
        << QStringList{"show", "Ten", "--address", "127.0.0.010", "--timeout", "400"} << 0 << "name\tTen";
    QTest::newRow("show 127.000.000.002") << QStringList{"show", "127.000.000.002"} << 0 << "name\tTwo";
    // At most three digits per part are accepted. Zeros in front are fine within that limit, as in
    // the rows above, but a fourth digit makes the address invalid.
    QTest::newRow("show 0127.0.0.2") << QStringList{"show", "0127.0.0.2"} << 2 << QString();
    QTest::newRow("four digits") << QStringList{"show", "0127.0.0.10"} << 2 << QString();
    QTest::newRow("four digits at the end") << QStringList{"show", "127.0.0.0010"} << 2 << QString();
    // Short and single-number forms are valid to some system parsers and would lead to the device
    // named Ten. They must be refused for scan addresses just as for devices.
    QTest::newRow("scan, two parts") << QStringList{"scan", "--address", "127.10", "--timeout", "400"} << 2
                                     << QString();
    QTest::newRow("scan, one number") << QStringList{"scan", "--address", "2130706442", "--timeout", "400"} << 2
                                      << QString();
    QTest::newRow("scan, hexadecimal") << QStringList{"scan", "--address", "0x7f.0.0.10", "--timeout", "400"} << 2
                                       << QString();
}

void TestCtl::addressReadOnce()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, line);
    Sim ten(QHostAddress(QStringLiteral("127.0.0.10")), QStringLiteral("Ten"));
    // The device an octal reading of 010 would reach. It must run, or a packet sent to the wrong
    // address would vanish unseen.
    Sim eight(QHostAddress(QStringLiteral("127.0.0.8")), QStringLiteral("Eight"));
    Sim two(DeviceAddress, QStringLiteral("Two"));
    QVERIFY(ten.started && eight.started && two.started);

    const Run r = ctl(args);
    QVERIFY2(r.code == code, qPrintable(describe(r)));
    if (!line.isEmpty())
        QVERIFY2(lines(r.out).contains(line), qPrintable(r.out));
    if (code == 2) {
        // A refused address means that neither possible target was asked anything.
        QCOMPARE(ten.commandsAfterQuiet(), QList<QByteArray>());
        QCOMPARE(two.commandsAfterQuiet(), QList<QByteArray>());
    }
    QVERIFY(eight.settle());
    // Checks the unfiltered list, so even a discovery request to the wrong device would fail the
    // test.
    QCOMPARE(eight.frames, QList<QByteArray>());
}

void TestCtl::readBack_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("errors"); // lines after "qx7316ctl: "
    QTest::addColumn<int>("errorCount");     // -1: as many as listed
    QTest::addColumn<int>("readAlls");       // asked before, and after unless --no-verify

    // The device holds unusualRecord(): layout 18, UMD 3 "Cam 3", meter 1 Left.
    const QString silent = QStringLiteral("no answer from 127.0.0.2 within 400 ms after the change: whether it "
                                          "took it is not known");
    // Four settings of different kinds, each reported with what was sent and what the device
    // holds. Layout 3 is named input1-top-three-bottom, the device keeps number 18, and the name
    // is given as QX7316 as the device reports it, not as the QUAD SPLIT of the lists.
    QTest::newRow("set, device ignores")
        << QStringList{"set", "127.0.0.2", "layout=3", "umd.3.text=Cam", "name=Cam1", "meter.1.position=Right"}
        << Fault::IgnoresCommands << 4
        << QStringList{"layout: sent input1-top-three-bottom, the device reports input3-full-input2-inset-top-right",
                       "umd.3.text: sent \"Cam\", the device reports \"Cam 3\"",
                       "name: sent \"Cam1\", the device reports \"QX7316\"",
                       "meter.1.position: sent Right, the device reports Left"}
        << -1 << 2;
    // Success is judged by the values found afterwards. The device ignores the command, but it
    // already had these values, so the exit code is 0.
    QTest::newRow("set to what it has") << QStringList{"set", "127.0.0.2", "layout=18", "umd.3.text=Cam 3"}
                                        << Fault::IgnoresCommands << 0 << QStringList() << -1 << 2;
    // The file holds the layout alone, and the rest of the record comes from the device. So the
    // layout is the single difference even though a whole record was sent.
    QTest::newRow("restore, device ignores")
        << QStringList{"restore", "127.0.0.2", "PARTIAL"} << Fault::IgnoresCommands << 4
        << QStringList{"layout: sent input1-left-three-right, the device reports input3-full-input2-inset-top-right"}
        << -1 << 2;
    // Names two of the lines and takes their total from SettingsFile::differences, so the row
    // stays right if unusualRecord changes in some other field.
    QTest::newRow("defaults, device ignores")
        << QStringList{"defaults", "127.0.0.2"} << Fault::IgnoresCommands << 4
        << QStringList{"layout: sent quad, the device reports input3-full-input2-inset-top-right",
                       "umd.3.text: sent \"SDI 3\", the device reports \"Cam 3\""}
        << int(SettingsFile::differences(DeviceSettings::defaultsRecord(), unusualRecord()).size()) << 2;
    // The first answer came, so the command went out; only the reading afterwards got no reply.
    // The result is 3, with a message that leaves open whether the change took effect.
    QTest::newRow("set, device falls silent") << QStringList{"set", "127.0.0.2", "layout=3"} << Fault::FallsSilent
                                              << 3 << QStringList{silent} << -1 << 2;
    QTest::newRow("restore, device falls silent") << QStringList{"restore", "127.0.0.2", "PARTIAL"}
                                                  << Fault::FallsSilent << 3 << QStringList{silent} << -1 << 2;
    QTest::newRow("defaults, device falls silent") << QStringList{"defaults", "127.0.0.2"} << Fault::FallsSilent
                                                   << 3 << QStringList{silent} << -1 << 2;
    QTest::newRow("preset, device falls silent") << QStringList{"preset", "127.0.0.2", "save", "2"}
                                                 << Fault::FallsSilent << 3 << QStringList{silent} << -1 << 2;
    // Without the reading afterwards nothing can be noticed: the device ignored the change and the
    // exit code is still 0. The count of one read-all shows that the second question was really
    // left out.
    QTest::newRow("set, not verified") << QStringList{"set", "127.0.0.2", "layout=3", "--no-verify"}
                                       << Fault::IgnoresCommands << 0 << QStringList() << -1 << 1;
    QTest::newRow("defaults, not verified") << QStringList{"defaults", "127.0.0.2", "--no-verify"}
                                            << Fault::IgnoresCommands << 0 << QStringList() << -1 << 1;
    QTest::newRow("preset, not verified") << QStringList{"preset", "127.0.0.2", "save", "2", "--no-verify"}
                                          << Fault::FallsSilent << 0 << QStringList() << -1 << 1;
}

void TestCtl::readBack()
{
    QFETCH(QStringList, args);
    QFETCH(Fault, fault);
    QFETCH(int, code);
    QFETCH(QStringList, errors);
    QFETCH(int, errorCount);
    QFETCH(int, readAlls);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString partial = dir.filePath(QStringLiteral("p.ini"));
    QVERIFY(writeBytes(partial, "[Page_Scale]\nOutput_Layouts=3\n"));
    args.replaceInStrings(QStringLiteral("PARTIAL"), partial);
    Sim a(DeviceAddress);
    QVERIFY(a.started);
    QVERIFY(a.setRecord(unusualRecord()));
    if (fault == Fault::IgnoresCommands)
        a.device.setIgnoreCommands(true);
    else
        a.device.setStopAfterReports(1);

    const Run r = ctl(args + QStringList{"--timeout", "400"});
    QVERIFY2(r.code == code, qPrintable(describe(r)));
    const QStringList got = lines(r.err);
    // Looks for each expected line anywhere in the output; the count below then makes sure that no
    // unexpected line is hidden among them.
    for (const QString &e : errors)
        QVERIFY2(got.contains(QLatin1String("qx7316ctl: ") + e), qPrintable(describe(r)));
    QCOMPARE(got.size(), errorCount < 0 ? errors.size() : errorCount);
    // The leading colons are needed because the fetched column readAlls hides the function of that
    // name.
    QCOMPARE(::readAlls(a.commandsAfterQuiet()), readAlls);
    // Confirms that the simulated fault worked. If the device had applied the change, the messages
    // above would have been tested on a false premise.
    if (fault == Fault::IgnoresCommands)
        QCOMPARE(a.device.record().encode(), unusualRecord().encode());
}

void TestCtl::restoreCompletesFromDevice_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<RecordChange>("change"); // on the device's settings
    QTest::addColumn<QList<QByteArray>>("after"); // commands after the record

    // The output expected when one setting comes from the file. FILE is replaced by the real path
    // in the test body, since the folder is made there.
    const QString one = QStringLiteral("1 of 53 settings from FILE, 52 kept as the device has them\n");
    // The record carries "?" for it; the UMD text command then the text itself.
    const QString chinese = QString::fromUtf8("\xe6\xbc\x94\xe6\x92\xad\xe5\xae\xa4");
    // Two commands result: the record, then the text as UTF-16 with the low byte first, so U+6F14
    // leaves as 14 6f. The order matters, because the record's "?" would otherwise replace the
    // text.
    QTest::newRow("Chinese UMD text")
        << QByteArray("[Page_Overlay]\nUmd_Char_Line_3=\xe6\xbc\x94\xe6\x92\xad\xe5\xae\xa4\n") << 0 << one
        << RecordChange([chinese](SettingsRecord &r) { r.umd[2].text = chinese; })
        << QList<QByteArray>{frame1Block(0x99, 2, hex("14 6f ad 64 a4 5b"))};
    QTest::newRow("layout only") << QByteArray("[Page_Scale]\nOutput_Layouts=3\n") << 0 << one
                                 << RecordChange([](SettingsRecord &r) { r.layoutMode = 3; }) << QList<QByteArray>();
    QTest::newRow("one UMD text") << QByteArray("[Page_Overlay]\nUmd_Char_Line_3=Stage\n") << 0 << one
                                  << RecordChange([](SettingsRecord &r) { r.umd[2].text = QStringLiteral("Stage"); })
                                  << QList<QByteArray>();
    // -1 stands for a value that is not known. It is not an error and not counted, so just the
    // border colour comes from the file and the message still says 1 of 53.
    QTest::newRow("-1 keeps the device's value")
        << QByteArray("[Page_Scale]\nOutput_Format=-1\nBorder_Color=1\n") << 0 << one
        << RecordChange([](SettingsRecord &r) { r.borderColor = 1; }) << QList<QByteArray>();
    QTest::newRow("two bad values") << QByteArray("[Page_Scale]\nOutput_Format=99\nOutput_Layouts=banana\n") << 2
                                    << QString() << RecordChange([](SettingsRecord &) {}) << QList<QByteArray>();
    // One bad value refuses the whole file. Applying the valid half would leave the device in a
    // state that neither it nor the file had.
    QTest::newRow("one good, one bad") << QByteArray("[Page_Scale]\nOutput_Layouts=3\nBorder_Color=7\n") << 2
                                       << QString() << RecordChange([](SettingsRecord &) {}) << QList<QByteArray>();
}

void TestCtl::restoreCompletesFromDevice()
{
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(RecordChange, change);
    QFETCH(QList<QByteArray>, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("p.ini"));
    QVERIFY(writeBytes(file, content));
    Sim a(DeviceAddress);
    QVERIFY(a.started);
    QVERIFY(a.setRecord(unusualRecord()));

    const Run r = ctl({"restore", "127.0.0.2", file});
    QVERIFY2(r.code == code, qPrintable(describe(r)));
    QCOMPARE(r.out, out.replace(QStringLiteral("FILE"), file));
    // The expected record is the device's own state with the row's change applied. With a refused
    // file the change does nothing, so the same comparison at the end also proves that the device
    // was left alone.
    SettingsRecord want = unusualRecord();
    change(want);
    if (code == 0) {
        // The file's settings, and every other one as the device had it.
        const QList<QByteArray> expected = QList<QByteArray>{readAllRequest(), blockFrame(0xA6, want.encode())}
                                           + after + QList<QByteArray>{readAllRequest()};
        // The first read-all supplies the settings the file lacks, the record follows, then any
        // separate texts, and the last read-all verifies. The exact list fixes this order.
        QCOMPARE(a.commandsAfterQuiet(expected.size()), expected);
    } else {
        QCOMPARE(lines(r.err).size(), 1);
        // The message must say where in the file the bad value stands, since the file may be one a
        // person edited.
        QVERIFY2(r.err.contains(QLatin1String(", line ")), qPrintable(r.err));
        QCOMPARE(a.commandsAfterQuiet(), QList<QByteArray>()); // not even asked
    }
    QCOMPARE(a.device.record().encode(), want.encode());
    // The encoded record cannot show this, because a text outside Latin-1 is reduced in it. The
    // simulator's text is therefore compared directly.
    QCOMPARE(a.device.record().umd[2].text, want.umd[2].text); // the device holds the text itself
}

// A UMD text outside Latin-1 goes out as typed; the device reports the low
// byte of each character. What the programs print is those bytes, marked,
// never the text guessed back.
void TestCtl::textsTheDeviceReportsInPart()
{
    const QString text = QString::fromUtf8("\xe6\xbc\x94\xe6\x92\xad\xe5\xae\xa4 2"); // U+6F14 U+64AD U+5BA4
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Sim a(DeviceAddress);
    QVERIFY(a.started);

    // set: the text itself leaves, and the read-back counts the low bytes as agreeing.
    Run r = ctl({"set", "127.0.0.2", QStringLiteral("umd.2.text=") + text});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    // Each character leaves as both of its bytes: U+6F14 as 14 6f, and the plain 2 at the end as
    // 32 00.
    QVERIFY(a.commandsAfterQuiet(3).contains(frame1Block(0x99, 1, hex("14 6f ad 64 a4 5b 20 00 32 00"))));
    QCOMPARE(a.device.record().umd[1].text, text);

    r = ctl({"show", "127.0.0.2"});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    // The low bytes of the five characters are 14, ad, a4, 20 and 32. The first is a control
    // character and is printed as an escape, so that it cannot upset a terminal, and a remark
    // tells that the text is incomplete.
    QVERIFY2(lines(r.out).contains(QStringLiteral("umd.2.text\t\\x14\xad\xa4 2  (low bytes only: the device cannot "
                                                  "report this text back)")),
             qPrintable(r.out));
    r = ctl({"show", "127.0.0.2", "--json"});
    const QJsonObject shown = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // In JSON the value holds the low bytes as they are, without the remark. The key is listed in
    // "not_read_back" instead, so a program can tell such a value from a real text.
    QCOMPARE(shown.value("umd.2.text").toString(), QString::fromLatin1("\x14\xad\xa4 2"));
    QCOMPARE(shown.value("not_read_back").toArray(), QJsonArray{"umd.2.text"});

    const QString backup = dir.filePath(QStringLiteral("b.ini"));
    r = ctl({"backup", "127.0.0.2", backup});
    // The backup succeeds but says on stderr that this text could not be saved in full. Restoring
    // the file would otherwise surprise its owner.
    QVERIFY2(r.code == 0 && r.err.contains(QStringLiteral("umd.2.text: the device reports only the low byte")),
             qPrintable(describe(r)));

    // A file holding the text agrees with the device: no difference, but said.
    const QString file = dir.filePath(QStringLiteral("f.ini"));
    // The file has the full text and the device reports part of it. The low bytes agree, which
    // counts as no difference, but the remark on stderr tells that the rest could not be compared.
    QVERIFY(writeBytes(file, "[Page_Overlay]\nUmd_Char_Line_2=" + text.toUtf8() + "\n"));
    r = ctl({"diff", "127.0.0.2", file});
    QVERIFY2(r.code == 0 && r.out.isEmpty() && r.err.contains(QStringLiteral("umd.2.text: the device reports only")),
             qPrintable(describe(r)));
}

// A dry run that finds something to send says "would-change" and exits 1,
// as diff does; a device that matches the file is "ok". Nothing is sent.
void TestCtl::dryRunSaysWhatWouldChange()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("f.ini"));
    QVERIFY(writeBytes(file, "[Page_Scale]\nOutput_Layouts=3\n"));
    Sim a(DeviceAddress);
    Sim b(QHostAddress(QStringLiteral("127.0.0.5")));
    QVERIFY(a.started && b.started);
    // Taken from the device's present state and changed in the one setting the file names, so this
    // device matches the file while the other does not.
    SettingsRecord matching = b.device.record();
    matching.layoutMode = 3;
    QVERIFY(b.setRecord(matching));

    for (const bool json : {false, true}) {
        QStringList args{"apply", file, "127.0.0.2", "127.0.0.5", "--dry-run"};
        if (json)
            args << "--json";
        const Run r = ctl(args);
        // The result for several devices is 1 as soon as one would change, although the second has
        // nothing to do.
        QVERIFY2(r.code == 1, qPrintable(describe(r)));
        if (json) {
            const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).array();
            QCOMPARE(list.size(), 2);
            // In the array each device keeps its own result and exit code, in the order of the
            // command line. That is how a script finds the one behind the overall code.
            QCOMPARE(list.at(0).toObject().value("result").toString(), QStringLiteral("would-change"));
            QCOMPARE(list.at(0).toObject().value("exit").toInt(), 1);
            QCOMPARE(list.at(1).toObject().value("result").toString(), QStringLiteral("ok"));
            QCOMPARE(list.at(1).toObject().value("exit").toInt(), 0);
        } else {
            QVERIFY2(r.out.contains(QStringLiteral("127.0.0.2\tQUAD SPLIT\twould-change\twould set layout=")),
                     qPrintable(r.out));
        }
    }
    // A dry run has to read the devices in order to compare, so read-alls are allowed and anything
    // else is not.
    for (Sim *s : {&a, &b})
        for (const QByteArray &f : s->commandsAfterQuiet())
            QCOMPARE(f, readAllRequest());
}

// --expect names the devices that must answer: one that does not is a
// device that does not answer, one that answers but is not listed is named.
// 127.0.0.2 and 127.0.0.5 answer; the list holds 127.0.0.2 and the silent
// 127.0.0.3, as inventory --csv wrote it (a name with a comma and one like a
// formula included).
void TestCtl::expectedDevices_data()
{
    QTest::addColumn<QStringList>("args"); // LIST and DIR replaced
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("says"); // on stdout

    // Scans the two addresses that answer and compares them with a list naming the first and a
    // silent third. Thus one device is missing and one is surplus in the same run.
    const QStringList all{"--all", "--address", "127.0.0.2", "--address", "127.0.0.5", "--expect", "LIST"};
    // A missing device is critical, exit code 2, and outweighs the unexpected one, which alone
    // would be the warning with code 1 two rows down.
    QTest::newRow("check --all") << QStringList{"check"} + all << 2
                                 << QStringList{"QX7316 CRITICAL - not answering: 127.0.0.3 (=Dead, spare)",
                                                "not expected: 127.0.0.5 (QUAD SPLIT)"};
    QTest::newRow("check, the list alone") << QStringList{"check", "--expect", "LIST"} << 2
                                           << QStringList{"QX7316 CRITICAL - not answering: 127.0.0.3"};
    QTest::newRow("check, the list's devices answer") << QStringList{"check", "127.0.0.2", "--expect", "LIST2"} << 0
                                                      << QStringList{"QX7316 OK - 1 device answers"};
    QTest::newRow("check, one answers unlisted") << QStringList{"check", "127.0.0.2", "127.0.0.5", "--expect", "LIST2"}
                                                 << 1
                                                 << QStringList{"QX7316 WARNING - not expected: 127.0.0.5 (QUAD SPLIT)"};
    QTest::newRow("inventory --all") << QStringList{"inventory"} + all << 3
                                     << QStringList{"127.0.0.3", "127.0.0.5"};
    QTest::newRow("backup --all") << QStringList{"backup"} + all + QStringList{"DIR"} << 3
                                  << QStringList{"127.0.0.3\t=Dead, spare\tno-answer"};
    QTest::newRow("watch --all") << QStringList{"watch", "--count", "1"} + all << 0
                                 << QStringList{"127.0.0.3\t=Dead, spare\tnot answering"};
    // A folder of backups serves as a list, since each backup file records the device it came
    // from. The folder holds the first device alone, so the other is unexpected.
    QTest::newRow("a folder of backups") << QStringList{"check", "--all", "--address", "127.0.0.2", "--address",
                                                        "127.0.0.5", "--expect", "BACKUPS"}
                                         << 1 << QStringList{"QX7316 WARNING - not expected: 127.0.0.5"};
    // The multicast address in this list is refused before anything is sent. An empty list of
    // expected lines together with code 2 is how the test body recognises this row.
    QTest::newRow("a refused address in the list") << QStringList{"inventory", "--expect", "BAD"} << 2 << QStringList();
}

void TestCtl::expectedDevices()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QStringList, says);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Sim a(DeviceAddress);
    Sim b(QHostAddress(QStringLiteral("127.0.0.5")));
    QVERIFY(a.started && b.started);

    // The list as inventory --csv writes it, with the silent device added.
    const Run inventory = ctl({"inventory", "127.0.0.2", "--csv"});
    QVERIFY2(inventory.code == 0, qPrintable(describe(inventory)));
    const QString list = dir.filePath(QStringLiteral("list.csv"));
    // The quotes keep the comma inside the name, and the apostrophe keeps a spreadsheet from
    // taking the name for a formula. Both must be removed on reading: the expected output has the
    // name as =Dead, spare.
    QVERIFY(writeBytes(list, inventory.out.toUtf8() + "\"'=Dead, spare\",127.0.0.3,,,,no\n"));
    const QString list2 = dir.filePath(QStringLiteral("list2.csv"));
    QVERIFY(writeBytes(list2, inventory.out.toUtf8()));
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    QVERIFY(writeBytes(bad, "name,address\nGroup,224.0.0.1\n"));
    const QString backups = dir.filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(backups));
    // Fills the folder by running the program itself, so the test follows whatever file names and
    // contents backup gives.
    const Run backup = ctl({"backup", "127.0.0.2", backups});
    QVERIFY2(backup.code == 0, qPrintable(describe(backup)));
    // LIST2 is replaced before LIST. The other way round, the shorter word would match inside the
    // longer one and leave a path with a stray 2 at its end.
    args.replaceInStrings(QStringLiteral("LIST2"), list2);
    args.replaceInStrings(QStringLiteral("LIST"), list);
    args.replaceInStrings(QStringLiteral("BAD"), bad);
    args.replaceInStrings(QStringLiteral("BACKUPS"), backups);
    args.replaceInStrings(QStringLiteral("DIR"), dir.filePath(QStringLiteral("out")));
    // The inventory and the backup above sent requests of their own. They are forgotten here so
    // that the check for an unasked device sees the tested command alone.
    a.frames.clear();
    b.frames.clear();

    const Run r = ctl(args + QStringList{"--timeout", "500"});
    QVERIFY2(r.code == code, qPrintable(describe(r)));
    for (const QString &s : says)
        QVERIFY2(r.out.contains(s), qPrintable(describe(r)));
    // Picks the --all rows of commands other than check. Those name the unexpected device on
    // stderr, while check has it in its status line on stdout.
    if (!says.isEmpty() && args.first() != QLatin1String("check") && args.contains(QStringLiteral("127.0.0.5")))
        QVERIFY2(r.err.contains(QStringLiteral("127.0.0.5 (QUAD SPLIT) answers but is not on the expected list")),
                 qPrintable(describe(r)));
    if (code == 2 && says.isEmpty()) {
        QVERIFY2(r.err.contains(QStringLiteral("bad.csv, line 2")), qPrintable(describe(r)));
        QCOMPARE(a.commandsAfterQuiet(), QList<QByteArray>()); // nothing asked
    }
}

void TestCtl::backupRestoreRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("backup.ini"));
    Sim a(DeviceAddress, QStringLiteral("STUDIO_A"));
    QVERIFY(a.started);
    // A report's UMD text reads as UTF-8, as the window reads it, so only
    // ASCII comes back from the device unchanged.
    SettingsRecord state = unusualRecord();
    // Replaces the accented text of unusualRecord, which would not come back from the device the
    // same and would spoil the comparison.
    state.umd[1].text = QStringLiteral("Cam 2 ~!");
    QVERIFY(a.setRecord(state));

    QDateTime before = QDateTime::currentDateTimeUtc();
    // Drops the milliseconds. With a start at 10.7 seconds, a file saved in that same second says
    // 10 and would seem to be older than the start.
    before = before.addMSecs(-before.time().msec()); // the file keeps whole seconds
    Run r = ctl({"backup", "127.0.0.2", file});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    QCOMPARE(a.commandsAfterQuiet(), QList<QByteArray>{readAllRequest()});

    // The file names the device, as the window's Save does.
    {
        QSettings plain(file, QSettings::IniFormat);
        QCOMPARE(plain.value("Device/Name").toString(), QStringLiteral("STUDIO_A"));
        QCOMPARE(plain.value("Device/Address").toString(), QStringLiteral("127.0.0.2"));
        QCOMPARE(plain.value("Device/Firmware").toString(), QStringLiteral("Ver 1.2.3.4"));
        // The time is parsed and compared with the moments before and after the run, so the test
        // does not depend on how long the program takes.
        const QDateTime saved = QDateTime::fromString(plain.value("Device/Saved").toString(), Qt::ISODate);
        QVERIFY2(saved >= before && saved <= QDateTime::currentDateTimeUtc(),
                 qPrintable(plain.value("Device/Saved").toString()));
    }

    // The file holds what the device reported, as the window shows it.
    SettingsRecord fromFile;
    QString error;
    QVERIFY2(SettingsFile::read(file, &fromFile, &error), qPrintable(error));
    QCOMPARE(fromFile.encode(), state.encode());

    // Puts the device back to its defaults before the restore; otherwise it would already have the
    // right values and the restore could do nothing unnoticed.
    QVERIFY(a.setRecord(DeviceSettings::defaultsRecord()));
    r = ctl({"restore", "127.0.0.2", file});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    // Each of the 53 settings comes from the file, so none is kept from the device. The extra
    // Device entries are not counted as settings.
    QCOMPARE(r.out, QStringLiteral("53 of 53 settings from %1\n").arg(file));
    QCOMPARE(a.commandsAfterQuiet(3),
             (QList<QByteArray>{readAllRequest(), blockFrame(0xA6, state.encode()), readAllRequest()}));
    QCOMPARE(a.device.record().encode(), state.encode());
    QCOMPARE(a.device.record().umd[1].text, state.umd[1].text);

    // A backup over a link replaces the link and says that nothing else of
    // the old file was kept.
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    QVERIFY(QFile::link(file, link));
    r = ctl({"backup", "127.0.0.2", link});
    QVERIFY2(r.code == 0, qPrintable(describe(r)));
    // The whole of stderr is compared, so this note must be the single line. It is a remark and no
    // error: the exit code is 0.
    QCOMPARE(lines(r.err), QStringList{QStringLiteral("qx7316ctl: note: %1: a link, not read; its other keys "
                                                      "were not kept").arg(link)});
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestCtl::backupLoadsInTheWindow()
{
    TempWorkDir work;
    QVERIFY(work.isValid());
    const QString file = work.file(QStringLiteral("userSettings_qx7316.ini"));
    SettingsRecord state = unusualRecord();
    state.umd[1].text = QStringLiteral("Cam 2"); // the window reads the file as Latin-1 today
    {
        // The device reports the meter position as the command sets it (2 for Right).
        Sim a(DeviceAddress);
        QVERIFY(a.started);
        QVERIFY(a.setRecord(state));
        // Sets the second meter to 2, the number the command carries for Right, after the record
        // has put 1 there. The backup must store the list index 1 for it.
        QVERIFY(a.poke(frame2(0x9B, 1, 2)));
        const Run r = ctl({"backup", "127.0.0.2", file});
        QVERIFY2(r.code == 0, qPrintable(describe(r)));
    }
    // The expected state has the index the file should hold, not the reported number. The
    // simulator is gone by now, before the bench below is started.
    state.meter[1].position = 1;
    SettingsRecord fromFile;
    QString error;
    QVERIFY2(SettingsFile::read(file, &fromFile, &error), qPrintable(error));
    QCOMPARE(fromFile.encode(), state.encode());

    // The window's own Load Settings sends the very same record, and says
    // which device the file came from.
    SimBench bench;
    QVERIFY(bench.start());
    // Has to exist before the click, because the load asks for its file while the click is being
    // handled.
    FileChoice choice(file);
    button(bench.w, QStringLiteral("btn_page6_load_settings"))->click();
    QVERIFY(bench.waitFrames(2));
    // Read-alls are dropped, since what counts is the change the window sends: a single record,
    // equal to the one in the file.
    const QList<QByteArray> sent = withoutReadAlls(bench.framesAfterQuiet());
    QCOMPARE(sent, QList<QByteArray>{blockFrame(0xA6, fromFile.encode())});
    QVERIFY2(bench.w.statusMessage().contains(QStringLiteral(" (saved from QUAD SPLIT (127.0.0.2) on ")),
             qPrintable(bench.w.statusMessage()));
}

using PortSituation = std::function<bool(TestSupport::ScopedEnvironment &, const QString &dir,
                                         std::function<void()> *release)>;
// A situation returns whether it could be set up, and through its last argument hands back what
// undoes it. QtTest needs the type declared to use it as a column.
Q_DECLARE_METATYPE(PortSituation)

// Each reason port 7000 cannot take the report has its own message.
void TestCtl::portProblems_data()
{
    QTest::addColumn<PortSituation>("situation");
    QTest::addColumn<QString>("message");

    QTest::newRow("no lock file can be made")
        << PortSituation([](TestSupport::ScopedEnvironment &e, const QString &dir, std::function<void()> *) {
               return TestSupport::withoutRuntimeFolder(e, dir);
           })
        << "qx7316ctl: cannot create the lock file for UDP port 7000 in the user's runtime folder "
           "(XDG_RUNTIME_DIR): check that folder's permissions";
    QTest::newRow("another copy holds the lock")
        << PortSituation([](TestSupport::ScopedEnvironment &e, const QString &dir, std::function<void()> *release) {
               e.set("XDG_RUNTIME_DIR", QFile::encodeName(dir));
               // A shared pointer, because std::function has to be copyable and a QLockFile is
               // not. The release function holds a share too, so the lock outlives this lambda;
               // otherwise it would be given up on return, before the program runs.
               auto lock = std::make_shared<QLockFile>(Vanto7356_workdata::instanceLockPath());
               *release = [lock] { lock->unlock(); };
               // A timeout of 0 does not wait. If something else has the lock already, the
               // situation reports failure and the test stops there.
               return lock->tryLock(0);
           })
        << "qx7316ctl: another copy of the tool (or of qx7316ctl) holds UDP port 7000 and receives the "
           "reports: close it first";
    QTest::newRow("another program holds the port")
        << PortSituation([](TestSupport::ScopedEnvironment &, const QString &, std::function<void()> *release) {
               // The plain bind asks for no sharing, so the program's own bind on the port must
               // fail. The release function keeps the socket open until the run is over.
               auto holder = std::make_shared<QUdpSocket>(); // no sharing
               *release = [holder] { holder->close(); };
               return holder->bind(QHostAddress::AnyIPv4, Port);
           })
        << "qx7316ctl: cannot listen on UDP port 7000: another program holds it";
}

void TestCtl::portProblems()
{
    QFETCH(PortSituation, situation);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Qt expects a runtime folder to be open to its owner alone and warns about one with other
    // permissions, which would add lines to stderr.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    TestSupport::ScopedEnvironment environment;
    // Starts as a function that does nothing, because the first situation sets none and calling an
    // empty std::function throws.
    std::function<void()> release = [] {};
    QVERIFY(situation(environment, dir.path(), &release));
    // Nobody is asked: the port is looked at first.
    const Run r = ctl({"show", NobodyAddress.toString(), "--timeout", "400"});
    // Called before the checks: a failing check returns at once and would skip it, and the lock or
    // port would stay taken.
    release();
    QVERIFY2(r.code == 1, qPrintable(describe(r)));
    // The last line is compared and earlier ones are allowed, as the runtime folder used here may
    // make Qt print a warning of its own. The exit code 1 marks a local failure, not a silent
    // device.
    QVERIFY2(!lines(r.err).isEmpty() && lines(r.err).last() == message, qPrintable(describe(r)));
}

void TestCtl::helpAndVersion()
{
    Run r = ctl({"--version"});
    QCOMPARE(r.code, 0);
    // Anchored at both ends: the output must be the name, four numbers and a newline, with nothing
    // before or after.
    QVERIFY2(QRegularExpression(QStringLiteral("^qx7316ctl \\d+\\.\\d+\\.\\d+\\.\\d+\\n$")).match(r.out).hasMatch(),
             qPrintable(r.out));
    r = ctl({"--help"});
    QCOMPARE(r.code, 0);
    // The newline and two blanks in front pin each command to the start of its own line in the
    // list, so a mention inside some description does not count.
    for (const char *c : {"scan", "inventory", "show", "set", "keys", "backup", "diff", "apply", "restore", "preset",
                          "defaults", "network", "watch", "check"})
        QVERIFY2(r.out.contains(QStringLiteral("\n  %1").arg(QLatin1String(c))), c);
    for (const char *code : {"  0  done", "  1  local failure", "  2  bad input", "  3  no answer",
                             "  4  the device answers with other values"})
        QVERIFY2(r.out.contains(QLatin1String(code)), code);
    QVERIFY(r.out.contains(QLatin1String("--no-verify")));
    r = ctl({"set", "--help"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.startsWith(QLatin1String("Usage: qx7316ctl set DEVICE... | --all --yes  KEY=VALUE...")));
    QVERIFY(r.out.contains(QLatin1String("--timeout")));
    QVERIFY(r.out.contains(QLatin1String("--no-verify")));
    // Only the commands that change a device read it back.
    r = ctl({"show", "--help"});
    QCOMPARE(r.code, 0);
    QVERIFY(!r.out.contains(QLatin1String("--no-verify")));

    r = ctl({"keys"});
    QCOMPARE(r.code, 0);
    QStringList keyLines = lines(r.out);
    // The layout names sit indented under their key.
    keyLines.erase(std::remove_if(keyLines.begin(), keyLines.end(),
                                  [](const QString &line) { return line.startsWith(QLatin1Char(' ')); }),
                   keyLines.end());
    // One line per key remains once the indented layout names are gone, 55 in all. A line that
    // wrapped or was missing would change the count.
    QCOMPARE(keyLines.size(), DeviceSettings::cliEntries().size());
    QVERIFY(keyLines.contains(QStringLiteral("meter.2.position\tLeft | Right (or the index 0..1)")));
    QVERIFY(keyLines.contains(QStringLiteral("audio.source\tSDI1 | SDI2 | SDI3 | SDI4 (or the index 0..3)")));
}

// Every layout by name and number, in the reading order of the output
// page's buttons, each taken back by `set` as the code its number says.
void TestCtl::keysListLayoutsInButtonOrder()
{
    const Run r = ctl({"keys"});
    QCOMPARE(r.code, 0);
    const QStringList all = lines(r.out);
    int at = 0;
    // The loop stops at the end of the list if there is no such line, and the check below reports
    // that with the whole output instead of reading past the end.
    while (at < all.size() && !all.at(at).startsWith(QLatin1String("layout\t")))
        ++at;
    QVERIFY2(at < all.size(), qPrintable(r.out));
    // The names follow their key directly. LayoutModeCount lines are taken, so a missing layout
    // would pull the next key into the comparison and fail it.
    const QStringList listed = all.mid(at + 1, ValueCodes::LayoutModeCount);
    // The numbers run from 16 down to 1 and then from 17 to 20. That is the order of the buttons,
    // not of the codes, so sorting the output by number would fail here.
    const QStringList want{
        "  input1-full = 16",
        "  input2-full = 15",
        "  input3-full = 14",
        "  input4-full = 13",
        "  input1-input2-side-by-side = 12",
        "  input1-full-input2-inset-bottom-right = 11",
        "  input1-full-input2-inset-bottom-left = 10",
        "  input1-full-input2-inset-top-left = 9",
        "  input1-full-input2-inset-top-right = 8",
        "  input1-top-input2-input3-bottom = 7",
        "  input1-full-input2-input3-insets-bottom = 6",
        "  input1-right-three-left = 5",
        "  input1-left-three-right = 4",
        "  input1-top-three-bottom = 3",
        "  input1-bottom-three-top = 2",
        "  quad = 1",
        "  input3-full-input1-inset-top-right = 17",
        "  input3-full-input2-inset-top-right = 18",
        "  input4-full-input1-inset-top-right = 19",
        "  input4-full-input2-inset-top-right = 20",
    };
    QCOMPARE(listed, want);
    // The line after the last layout must not be indented, which shows that there is no further
    // name. value returns an empty string if the list ends there, so this is also right when
    // layout is the last key.
    QVERIFY(!all.value(at + 1 + ValueCodes::LayoutModeCount).startsWith(QLatin1Char(' ')));
    for (const QString &line : listed) {
        const QStringList parts = line.trimmed().split(QStringLiteral(" = "));
        DeviceSettings::Value byName, byNumber;
        QString why;
        const DeviceSettings::Domain &d = DeviceSettings::findCliEntry(QStringLiteral("layout"))->domain();
        // Name and number go through the same parser that set uses. "input1-full" and "16" must
        // both give index 15, one less than the number shown.
        QVERIFY2(d.parse(parts.at(0), &byName, &why), qPrintable(why));
        QVERIFY2(d.parse(parts.at(1), &byNumber, &why), qPrintable(why));
        QCOMPARE(byName.index, byNumber.index);
        QCOMPARE(byName.index, parts.at(1).toInt() - 1);
    }
}

// As QTEST_MAIN, in shards (see runShard).
int main(int argc, char **argv)
{
    // A full QApplication, because some tests here open the program's window beside running
    // qx7316ctl.
    QApplication app(argc, argv);
    TestCtl test;
    QTEST_SET_MAIN_SOURCE_PATH
    return TestSupport::runShard(test, argc, argv);
}

#include "tst_ctl.moc"
