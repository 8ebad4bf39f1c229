// The settings record layout and the status report decoding. Pure byte work.

#include "fourscren.h"
#include "settings_record.h"
#include "test_support.h"
#include "value_codes.h"

#include <QTest>

#include <functional>

namespace {


// The spaces between byte pairs in the tables are for reading; fromHex skips characters that are
// not hex digits.
QByteArray hx(const char *hex) { return QByteArray::fromHex(hex); }

// A record with a different value in every field, so that a field written
// to or read from the wrong place shows.
SettingsRecord busyRecord()
{
    // deviceName is left at its default, so a test that compares names sets its own first.
    SettingsRecord r;
    r.outputFormat = 13;
    r.borderColor = 2;
    r.layoutMode = 17;
    r.borderEnable = 1;
    r.characterSize = 2;
    // One text is empty and one fills all 16 characters, so a round trip meets both ends of the
    // length range.
    const char *texts[4] = {"SDI 1", "Camera Two", "", "ABCDEFGHIJKLMNOP"};
    for (int i = 0; i < 4; ++i) {
        const size_t n = size_t(i);
        // The values shift with i, so a section written or read at another input's place gives a
        // mismatch. The text colours, for instance, run 3, 4, 5, 6 and the backgrounds 15, 14, 13,
        // 12.
        r.umd[n] = {i % 2, (i + 1) % 3, 3 + i, 15 - i, QString::fromLatin1(texts[i])};
        r.meter[n] = {(i + 1) % 2, i % 2, 7 - i};
        r.status[n] = {i % 2, 2 - (i % 3), 8 + i, 4 + i};
    }
    return r;
}


// A checked report frame around a body: byte 17 unused, the body from byte 18.
QByteArray reportFrame(const QByteArray &body)
{
    // Byte 17 is put in front here, so callers count from the start of the body: body byte n
    // becomes frame byte n + 18.
    const QByteArray block = QByteArray(1, '\0') + body;
    // The frame adds 20 bytes to the block, 17 ahead of it and 3 behind. A 238-byte body makes a
    // 239-byte block and a 259-byte frame.
    QVector<quint8> buf(block.size() + 20, 0);
    const quint16 length = FourScren::BuildBlockFrame(
        buf.data(), 0xA3, 0xFF, 0x90, reinterpret_cast<const quint8 *>(block.constData()),
        block.size(), buf.size());
    // The length is passed because the frame contains zero bytes, and the bytes are copied because
    // buf ends with this function.
    return QByteArray(reinterpret_cast<const char *>(buf.constData()), length);
}

// A 238-byte body of zeros with the given record bytes set.
QByteArray bodyWithRecordBytes(const QList<QPair<int, QByteArray>> &patches)
{
    // The body is two firmware bytes, the 235-byte record from byte 2, then the audio source at
    // byte 237. Each patch offset therefore moves up by 2, and replacing equal lengths keeps every
    // later byte in place.
    QByteArray body(238, '\0');
    body[237] = 1;
    for (const auto &p : patches)
        body.replace(2 + p.first, p.second.size(), p.second);
    return body;
}

// For tests that look at the record alone. A refused frame comes back as a default record, because
// QVERIFY returns without a value and so cannot be used in a function that returns one.
SettingsRecord decodeReport(const QByteArray &body)
{
    const auto report = StatusReport::fromFrame(reportFrame(body));
    if (!report)
        return SettingsRecord();
    return report->record;
}

using Setter = std::function<void(SettingsRecord &)>;

} // namespace

// Lets QtTest keep a Setter in a data column. The macro must stand outside any namespace and ahead
// of the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(Setter)

class TestRecord : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs these slots in the order declared and finds a test's rows by name: a slot ending
    // in _data fills the table for the slot without that ending.
    void roundTrip();
    void fieldOffsets_data();
    void fieldOffsets();
    void fixedBytes();
    void umdTextEncoding_data();
    void umdTextEncoding();
    void reportRoundTrip();
    void firmwareText_data();
    void firmwareText();
    void deviceName_data();
    void deviceName();
    void umdTextDecoding_data();
    void umdTextDecoding();
    void meterPosition_data();
    void meterPosition();
    void audioSource_data();
    void audioSource();
    void reportLength_data();
    void reportLength();
    void recordPlaceInFrame();
};

void TestRecord::roundTrip()
{
    const SettingsRecord r = busyRecord();
    const QByteArray encoded = r.encode();
    QCOMPARE(encoded.size(), SettingsRecord::Size);
    SettingsRecord expected = r;
    // encode() does not write r's own name, so the decoded record is expected to differ from r
    // here.
    expected.deviceName = QStringLiteral("QX7316");
    TestSupport::compareFileFields(SettingsRecord::decode(encoded), expected);
}

// Each row changes one field of a default record and names the record byte that must then hold the
// value.
void TestRecord::fieldOffsets_data()
{
    QTest::addColumn<Setter>("set");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");

    QTest::newRow("output format") << Setter([](SettingsRecord &r) { r.outputFormat = 15; }) << 0 << 15;
    QTest::newRow("border colour") << Setter([](SettingsRecord &r) { r.borderColor = 3; }) << 1 << 3;
    QTest::newRow("layout mode") << Setter([](SettingsRecord &r) { r.layoutMode = 19; }) << 2 << 19;
    QTest::newRow("border enable") << Setter([](SettingsRecord &r) { r.borderEnable = 1; }) << 3 << 1;
    QTest::newRow("character size") << Setter([](SettingsRecord &r) { r.characterSize = 2; }) << 4 << 2;
    // The expected value is 255, not -1, because fieldOffsets() reads the byte as unsigned.
    QTest::newRow("no selection as 0xFF") << Setter([](SettingsRecord &r) { r.outputFormat = -1; }) << 0 << 0xFF;

    for (int i = 0; i < 4; ++i) {
        const size_t n = size_t(i);
        // The sections follow each other without gaps: four of 40 bytes from 27, four of 6 from
        // 187, four of 6 from 211, ending at byte 234. Input 4's status background, for example,
        // is at 211 + 18 + 3 = 232.
        const int umd = 27 + 40 * i, meter = 187 + 6 * i, status = 211 + 6 * i;
        // n is captured by value because the setter runs in fieldOffsets(), long after this loop
        // has ended. Row names count inputs from 1, the arrays from 0.
        QTest::addRow("UMD %d enable", i + 1) << Setter([n](SettingsRecord &r) { r.umd[n].enable = 1; }) << umd << 1;
        QTest::addRow("UMD %d position", i + 1) << Setter([n](SettingsRecord &r) { r.umd[n].position = 2; }) << umd + 1 << 2;
        QTest::addRow("UMD %d text colour", i + 1) << Setter([n](SettingsRecord &r) { r.umd[n].textColor = 9; }) << umd + 2 << 9;
        QTest::addRow("UMD %d background", i + 1) << Setter([n](SettingsRecord &r) { r.umd[n].backgroundColor = 14; }) << umd + 3 << 14;
        QTest::addRow("meter %d enable", i + 1) << Setter([n](SettingsRecord &r) { r.meter[n].enable = 1; }) << meter << 1;
        QTest::addRow("meter %d position", i + 1) << Setter([n](SettingsRecord &r) { r.meter[n].position = 1; }) << meter + 1 << 1;
        QTest::addRow("meter %d channel", i + 1) << Setter([n](SettingsRecord &r) { r.meter[n].channel = 7; }) << meter + 2 << 7;
        QTest::addRow("status %d enable", i + 1) << Setter([n](SettingsRecord &r) { r.status[n].enable = 1; }) << status << 1;
        QTest::addRow("status %d position", i + 1) << Setter([n](SettingsRecord &r) { r.status[n].position = 2; }) << status + 1 << 2;
        QTest::addRow("status %d text colour", i + 1) << Setter([n](SettingsRecord &r) { r.status[n].textColor = 11; }) << status + 2 << 11;
        QTest::addRow("status %d background", i + 1) << Setter([n](SettingsRecord &r) { r.status[n].backgroundColor = 15; }) << status + 3 << 15;
    }
}

// Encodes a default record and one with a single field set, then compares them byte by byte, so a
// field that also touches a neighbour fails even when its own byte is right.
void TestRecord::fieldOffsets()
{
    QFETCH(Setter, set);
    QFETCH(int, offset);
    QFETCH(int, value);

    const QByteArray base = SettingsRecord().encode();
    SettingsRecord r;
    set(r);
    const QByteArray encoded = r.encode();
    QCOMPARE(encoded.size(), SettingsRecord::Size);
    // The cast through quint8 keeps 0xFF at 255 where plain char is signed.
    QCOMPARE(int(quint8(encoded.at(offset))), value);
    // The field's byte and no other.
    for (int i = 0; i < encoded.size(); ++i) {
        if (i != offset && encoded.at(i) != base.at(i))
            QFAIL(qPrintable(QStringLiteral("byte %1 changed as well").arg(i)));
    }
}

void TestRecord::fixedBytes()
{
    // The tool's record always names the factory name, whatever the record says.
    SettingsRecord r = busyRecord();
    // A name other than the fixed one, so that copying it into the record would show in the next
    // check.
    r.deviceName = QStringLiteral("Studio A");
    const QByteArray e = r.encode();
    // The name field is bytes 10 to 26: six characters and eleven zeros, with no remains of a
    // longer name.
    QCOMPARE(e.mid(10, 17), QByteArray("QX7316") + QByteArray(11, '\0'));
    QCOMPARE(e.mid(5, 5), QByteArray(5, '\0'));
    for (int i = 0; i < 4; ++i) {
        // In a 40-byte UMD section the four settings come first, then these three zeros, the
        // length at byte 7 and the text from byte 8. The meter and status sections end in zeros
        // too, after three and four settings.
        QCOMPARE(e.mid(27 + 40 * i + 4, 3), QByteArray(3, '\0'));
        QCOMPARE(e.mid(187 + 6 * i + 3, 3), QByteArray(3, '\0'));
        QCOMPARE(e.mid(211 + 6 * i + 4, 2), QByteArray(2, '\0'));
    }
}

// The length byte counts bytes, not characters: five characters give 0x0a. Each character takes
// two bytes, its Latin-1 code and a zero.
void TestRecord::umdTextEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected"); // length byte, then the 32 text bytes

    QTest::newRow("SDI 1") << QStringLiteral("SDI 1")
        << hx("0a 53 00 44 00 49 00 20 00 31 00") + QByteArray(22, '\0');
    QTest::newRow("empty") << QString() << QByteArray(33, '\0');
    QTest::newRow("Latin-1 letter") << QString(QChar(0xE9)) << hx("02 e9 00") + QByteArray(30, '\0');
    // A character without a Latin-1 code becomes a question mark (3f) and still takes its two
    // bytes, so the A behind it keeps its place.
    QTest::newRow("outside Latin-1") << QString(QChar(0x4E2D)) + QLatin1String("A")
        << hx("04 3f 00 41 00") + QByteArray(28, '\0');

    // 0x20 is 32, the full text area, which leaves no room for a closing zero.
    const QByteArray sixteen = hx("20 41 00 42 00 43 00 44 00 45 00 46 00 47 00 48 00"
                                  " 49 00 4a 00 4b 00 4c 00 4d 00 4e 00 4f 00 50 00");
    QTest::newRow("16 characters") << QStringLiteral("ABCDEFGHIJKLMNOP") << sixteen;
    // A longer text must not spill into the next input's section.
    QTest::newRow("17 characters keep 16") << QStringLiteral("ABCDEFGHIJKLMNOPQ") << sixteen;
}

void TestRecord::umdTextEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);

    // Input 2, so that a section offset mistake shows.
    SettingsRecord r;
    r.umd[1].text = text;
    const QByteArray e = r.encode();
    const QByteArray base = SettingsRecord().encode();
    const int section = 27 + 40;
    // Record bytes 74 to 106: the length and the whole text area, so leftovers behind a short text
    // would show as well.
    QCOMPARE(e.mid(section + 7, 33).toHex(' '), expected.toHex(' '));
    QCOMPARE(e.left(section + 7), base.left(section + 7));
    // Starts at byte 107, input 3's enable, the first byte a seventeenth character would
    // overwrite.
    QCOMPARE(e.mid(section + 40), base.mid(section + 40));
}

// Takes a report through body(), a frame and fromFrame(), and expects the same fields back.
void TestRecord::reportRoundTrip()
{
    StatusReport report;
    report.firmware[0] = 21;
    report.firmware[1] = 7;
    report.record = busyRecord();
    // Unlike encode(), body() sends the record's own name, so this one must survive the trip.
    report.record.deviceName = QStringLiteral("Studio A");
    report.audioSource = 2;

    const QByteArray body = report.body();
    // 2 firmware bytes, 235 record bytes and 1 for the audio source.
    QCOMPARE(body.size(), 238);
    const auto back = StatusReport::fromFrame(reportFrame(body));
    // Must come before the arrows below, which may not be used on an empty result.
    QVERIFY(back);
    QCOMPARE(back->firmware[0], quint8(21));
    QCOMPARE(back->firmware[1], quint8(7));
    QCOMPARE(back->audioSource, 2);
    QCOMPARE(back->record.deviceName, QStringLiteral("Studio A"));
    TestSupport::compareFileFields(back->record, report.record);
}

void TestRecord::firmwareText_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("expected");

    QTest::newRow("12, 34") << 12 << 34 << QStringLiteral("Ver 1.2.3.4");
    QTest::newRow("0, 5") << 0 << 5 << QStringLiteral("Ver 0.0.0.5");
    QTest::newRow("255, 9") << 255 << 9 << QStringLiteral("Ver 25.5.0.9");
}

void TestRecord::firmwareText()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, expected);

    QByteArray body(238, '\0');
    body[0] = char(a);
    body[1] = char(b);
    const auto report = StatusReport::fromFrame(reportFrame(body));
    // The audio source byte is zero in this body, and that alone does not make a report refused.
    QVERIFY(report);
    QCOMPARE(report->firmwareText(), expected);
}

void TestRecord::deviceName_data()
{
    QTest::addColumn<QByteArray>("field"); // written at record byte 10
    QTest::addColumn<QString>("expected");

    QTest::newRow("factory name") << QByteArray("QX7316") << QStringLiteral("QX7316");
    // The size is given because the literal would otherwise end at its own zero and CD would never
    // reach the field.
    QTest::newRow("up to the first zero") << QByteArray("AB\0CD", 5) << QStringLiteral("AB");
    // With no zero in the field, its width alone ends the name.
    QTest::newRow("17 bytes, no zero") << QByteArray("ABCDEFGHIJKLMNOPQ") << QStringLiteral("ABCDEFGHIJKLMNOPQ");
    // One byte per character, as the tool sends a name: Latin-1.
    QTest::newRow("Latin-1") << QByteArray("Gr\xfc\xdf" "e") << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e");
    // An empty patch replaces nothing, so the field keeps its zeros.
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestRecord::deviceName()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, expected);

    // The byte behind the field (input 1's UMD enable) is non-zero, so a
    // name read past 17 bytes shows.
    const QByteArray body = bodyWithRecordBytes({{10, field}, {27, QByteArray("R")}});
    QCOMPARE(decodeReport(body).deviceName, expected);
}

// The length byte sets how many two-byte units are read, at most 16; a zero unit ends the text
// sooner.
void TestRecord::umdTextDecoding_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("text"); // the 32 text bytes of input 1's section
    QTest::addColumn<QString>("expected");

    const QByteArray sixteen = hx("41 00 42 00 43 00 44 00 45 00 46 00 47 00 48 00"
                                  " 49 00 4a 00 4b 00 4c 00 4d 00 4e 00 4f 00 50 00");
    QTest::newRow("length 4, AB") << 4 << hx("41 00 42 00") << QStringLiteral("AB");
    QTest::newRow("length 0") << 0 << hx("41 00 42 00") << QString();
    QTest::newRow("length shorter than the text") << 2 << hx("41 00 42 00") << QStringLiteral("A");
    // Three bytes round up to two units, so B is read and C is not.
    QTest::newRow("odd length takes the started unit") << 3 << hx("41 00 42 00 43 00") << QStringLiteral("AB");
    QTest::newRow("cut at the first zero") << 6 << hx("41 00 00 00 43 00") << QStringLiteral("A");
    // Taking both bytes as one UTF-16 unit would give 0x5A41 here instead of A.
    QTest::newRow("second byte of a unit ignored") << 4 << hx("41 5a 42 5a") << QStringLiteral("AB");
    QTest::newRow("32") << 32 << sixteen << QStringLiteral("ABCDEFGHIJKLMNOP");
    QTest::newRow("above 32 taken as 32") << 40 << sixteen << QStringLiteral("ABCDEFGHIJKLMNOP");
    // Also shows that the length is read as unsigned; as a signed byte it would be -1.
    QTest::newRow("255 taken as 32") << 255 << sixteen << QStringLiteral("ABCDEFGHIJKLMNOP");
}

void TestRecord::umdTextDecoding()
{
    QFETCH(int, length);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);

    // Input 2's section follows with non-zero bytes where an overlong read would land.
    const QByteArray body = bodyWithRecordBytes({{27 + 7, QByteArray(1, char(length))},
                                                 {27 + 8, text},
                                                 {67, hx("58 00 59")}});
    // The text area ends at 27 + 8 + 32 = 67, just where input 2 begins. Obeying a length of 40
    // would add X and Y to the sixteen letters.
    QCOMPARE(decodeReport(body).umd[0].text, expected);
}

void TestRecord::meterPosition_data()
{
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("listIndex");

    QTest::newRow("0 Left") << 0 << 0;
    QTest::newRow("1 Right") << 1 << 1;
    // Two reported values share one list entry, so the list index cannot be turned back into the
    // reported value.
    QTest::newRow("2 Right") << 2 << 1;
    QTest::newRow("3 none") << 3 << -1;
}

void TestRecord::meterPosition()
{
    QFETCH(int, reported);
    QFETCH(int, listIndex);

    // The record keeps the raw value; the list mapping is separate.
    const QByteArray body = bodyWithRecordBytes({{187 + 6 * 3 + 1, QByteArray(1, char(reported))}});
    QCOMPARE(decodeReport(body).meter[3].position, reported);
    // For a reported 2 this expects 1, while the record above still holds 2.
    QCOMPARE(ValueCodes::meterPositionFromReport(quint8(reported)), listIndex);
}

// The device counts its inputs from 1, the decoded index from 0, so 4 becomes 3 and 0 becomes -1.
void TestRecord::audioSource_data()
{
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("index");

    QTest::newRow("SDI1") << 1 << 0;
    QTest::newRow("SDI4") << 4 << 3;
    QTest::newRow("0 selects nothing") << 0 << -1;
}

void TestRecord::audioSource()
{
    QFETCH(int, reported);
    QFETCH(int, index);

    QByteArray body(238, '\0');
    body[237] = char(reported);
    const auto report = StatusReport::fromFrame(reportFrame(body));
    QVERIFY(report);
    QCOMPARE(report->audioSource, index);
}

// The shortest report accepted is the one whose body still reaches byte 237, the audio source. One
// byte less and that field is missing.
void TestRecord::reportLength_data()
{
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<bool>("decoded");

    QTest::newRow("258-byte frame refused") << 237 << false;
    QTest::newRow("259-byte frame") << 238 << true;
    QTest::newRow("longer frame, extra bytes unused") << 260 << true;
}

void TestRecord::reportLength()
{
    QFETCH(int, bodySize);
    QFETCH(bool, decoded);

    // Every body byte is 9, so a decoded report must show output format 9 and audio source 9 - 1 =
    // 8.
    QByteArray body(bodySize, '\x09');
    const QByteArray frame = reportFrame(body);
    // The 21 extra bytes are the 20 of the frame and the unused byte 17.
    QCOMPARE(frame.size(), bodySize + 21);
    const auto report = StatusReport::fromFrame(frame);
    QCOMPARE(bool(report), decoded);
    if (report) {
        QCOMPARE(report->audioSource, 8);
        QCOMPARE(report->record.outputFormat, 9);
    }
}

void TestRecord::recordPlaceInFrame()
{
    // Record byte k sits at frame byte k + 20 of a report.
    StatusReport report;
    report.record = busyRecord();
    // body() keeps this name while encode() writes the fixed one; with any other name the
    // comparison of the two below would fail.
    report.record.deviceName = QStringLiteral("QX7316");
    report.audioSource = 3;
    const QByteArray frame = reportFrame(report.body());
    QCOMPARE(frame.size(), 259);
    QCOMPARE(frame.mid(20, 235).toHex(' '), report.record.encode().toHex(' '));
    QCOMPARE(int(quint8(frame.at(20))), report.record.outputFormat);
    // Frame byte 252 is record byte 232, the last one in the record that holds a setting.
    QCOMPARE(int(quint8(frame.at(252))), report.record.status[3].backgroundColor);
    // Index 3 goes out as 4.
    QCOMPARE(int(quint8(frame.at(255))), 4);

    // And the decoder reads them from there: frame byte 20 is the output
    // format, frame byte 254 (record byte 234, reserved) is not read, frame
    // byte 255 is the audio source.
    QByteArray body(238, '\0');
    body[2] = 7;
    body[2 + 232] = 12;
    // A value that would stand out if the decoder took this byte for a field.
    body[2 + 234] = 99;
    body[237] = 2;
    QByteArray f = reportFrame(body);
    // Checks the frame itself first, so that a failure further down points to the decoder.
    QCOMPARE(int(quint8(f.at(20))), 7);
    QCOMPARE(int(quint8(f.at(254))), 99);
    const auto decoded = StatusReport::fromFrame(f);
    QVERIFY(decoded);
    QCOMPARE(decoded->record.outputFormat, 7);
    QCOMPARE(decoded->record.status[3].backgroundColor, 12);
    // This field was left at zero, so a status section read from the wrong place would be likely
    // to show here.
    QCOMPARE(decoded->record.status[3].enable, 0);
    QCOMPARE(decoded->audioSource, 1);
}

// Starts a QCoreApplication without the GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestRecord)
#include "tst_record.moc"
