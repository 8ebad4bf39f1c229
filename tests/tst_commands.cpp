// Every command sender of the data object, through a real UDP socket on
// loopback: a plain socket on 127.0.0.2 port 7000 stands in for the device.

#include "device_settings.h"
#include "device_state.h"
#include "fourscren.h"
#include "port_sharing.h"
#include "test_support.h"
#include "settings_record.h"
#include "vanto7356_workdata.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Sends commands from a Vanto7356_workdata through its own UDP socket and compares the datagrams a
// second socket receives with frames composed by the helpers here or written out in bytes. init
// builds a fresh data object and device socket for each test row and selects that device; cleanup
// takes both down. The data-driven tests carry the call to make as a Sender, so one test body
// serves many commands. A read-all sent last, or a barrier frame, marks the end of the traffic and
// so shows that something did not leave. Further tests hold the key table and the settingSent and
// commandSent signals against such frames.
constexpr quint16 Port = 7000;

// fromHex skips characters that are not hex digits, so the literals can keep blanks between their
// bytes.
QByteArray hx(const char *hex) { return QByteArray::fromHex(hex); }

// The frame a command should be, composed here independently of the builders.
QByteArray expectFrame(quint8 code, const QByteArray &payload, quint8 id4 = 0xA3, quint8 id5 = 0xFF)
{
    QByteArray f = hx("a5 6c 00 00");
    f += char(id4);
    f += char(id5);
    f += char(0x01);
    f += QByteArray(9, '\0');
    f += char(code);
    f += payload;
    // The length counts the whole frame: 17 bytes up to and including the command code, the
    // payload, two checksum bytes and the closing 0xAE. A read-all has no payload, so 17 + 3 = 20
    // gives 14 00, low byte first. It must be in place before the sum below, which covers it.
    const int length = f.size() + 3;
    f[2] = char(length & 0xFF);
    f[3] = char(length >> 8);
    quint32 sum = 0;
    // The cast keeps bytes from 0x80 up positive where char is signed; without it each of them
    // would take 256 off the sum and spoil the high checksum byte. For a read-all the sum is
    // 0x358, which leaves as 58 03.
    for (char c : std::as_const(f))
        sum += quint8(c);
    f += char(sum & 0xFF);
    f += char((sum >> 8) & 0xFF);
    f += char(0xAE);
    return f;
}

// Lays the text out as UTF-16 units, low byte first and without a closing zero: "AB" becomes 41 00
// 42 00. A character outside the basic plane takes two units and so four bytes.
QByteArray utf16Bytes(const QString &text)
{
    QByteArray out;
    for (QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// The pointer belongs to the array passed in, so callers keep that array in a named local until
// the sender has returned.
const quint8 *bytes(const QByteArray &a) { return reinterpret_cast<const quint8 *>(a.constData()); }

// Built twice for its row, once inside the sender and once for the expected frame, so it has to
// give the same bytes each time.
QByteArray sampleRecord()
{
    SettingsRecord r;
    r.outputFormat = 1;
    r.layoutMode = 5;
    r.borderEnable = 1;
    r.umd[0].text = QStringLiteral("SDI 1");
    r.umd[3].textColor = 15;
    r.meter[2].position = 1;
    r.status[1].backgroundColor = 9;
    return r.encode();
}

// Written out in bytes, so that tests waiting for it do not lean on expectFrame. Several tests
// send a read-all last and take this frame as the end mark.
const QByteArray ReadAllFrame = hx("a5 6c 14 00 a3 ff 01 00 00 00 00 00 00 00 00 00 90 58 03 ae");

using Sender = std::function<void(Vanto7356_workdata &)>;

using TestSupport::Datagram;
using TestSupport::receive;

} // namespace

// QtTest stores column values by their meta type, so the function type is declared to it before
// addColumn and QFETCH use it. The macro specialises a Qt template and has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Sender)

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commands_data();
    void commands();
    void blockLimits_data();
    void blockLimits();
    void nothingWithoutDevice();
    void followsTheSelection();
    void tableFramesWithoutALink();
    void changeLeavesWithKeyAndValue_data();
    void changeLeavesWithKeyAndValue();
    void recordLeavesWithEveryKey();

private:
    std::unique_ptr<QUdpSocket> bindDevice(const char *address);
    // Waits a few seconds for one datagram on a device socket.

    std::unique_ptr<Vanto7356_workdata> data;
    std::unique_ptr<QUdpSocket> device;
};

std::unique_ptr<QUdpSocket> TestCommands::bindDevice(const char *address)
{
    // The data object in this same process uses port 7000 too, hence the binding through the
    // sharing helper. A null result means the bind failed, and callers check for it before they
    // use the socket.
    auto socket = std::make_unique<QUdpSocket>();
    if (!bindSharedWithOwnUser(*socket, QHostAddress(QString::fromLatin1(address)), Port))
        return nullptr;
    return socket;
}

// Runs before each data row, so no selection, signal or queued datagram carries over from the row
// before. If a check in here fails, QtTest skips the test body, which may therefore use data and
// device without testing them.
void TestCommands::init()
{
    data = std::make_unique<Vanto7356_workdata>();
    QVERIFY(data->isBound());
    device = bindDevice("127.0.0.2");
    QVERIFY(device);
    data->select_device(QStringLiteral("127.0.0.2"), 0xA3, 0xFF);
}

void TestCommands::cleanup()
{
    // Closes both sockets, so that the next init binds port 7000 afresh and starts with an empty
    // receive queue.
    device.reset();
    data.reset();
}

// Each row pairs one call with the frame it must produce. The rows in plain bytes tie the layout
// down without expectFrame; the others use it to keep longer or repetitive frames readable.
void TestCommands::commands_data()
{
    QTest::addColumn<Sender>("send");
    QTest::addColumn<QByteArray>("expected");

    using W = Vanto7356_workdata;
    QTest::newRow("read-all") << Sender([](W &w) { w.send_read_all(); }) << ReadAllFrame;
    QTest::newRow("custom name") << Sender([](W &w) {
        const QByteArray name("Studio A", 9); // with its terminating zero
        w.send_custom_name(bytes(name), name.size());
    }) << expectFrame(0x91, QByteArray("Studio A", 9));
    QTest::newRow("output format 1") << Sender([](W &w) { w.send_output_format(1); })
        << hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 92 01 5c 03 ae");
    QTest::newRow("border colour") << Sender([](W &w) { w.send_border_color(3); }) << expectFrame(0x93, hx("03"));
    QTest::newRow("layout mode 2") << Sender([](W &w) { w.send_layout_mode(2); })
        << hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 94 02 5f 03 ae");
    QTest::newRow("UMD enable") << Sender([](W &w) { w.send_umd_enable(3, 1); }) << expectFrame(0x95, hx("03 01"));
    QTest::newRow("UMD position input 2 Right") << Sender([](W &w) { w.send_umd_position(1, 2); })
        << hx("a5 6c 16 00 a3 ff 01 00 00 00 00 00 00 00 00 00 96 01 02 63 03 ae");
    QTest::newRow("UMD text colour") << Sender([](W &w) { w.send_umd_text_color(1, 6); }) << expectFrame(0x97, hx("01 06"));
    QTest::newRow("UMD background") << Sender([](W &w) { w.send_umd_background_color(2, 15); }) << expectFrame(0x98, hx("02 0f"));
    // The payload is the input, counted from 0, and then the text: 00 41 00 42 00, five bytes.
    // With the 20 bytes of framing that makes 25, the 19 00 in the expected frame.
    QTest::newRow("UMD text AB") << Sender([](W &w) {
        const QByteArray t = utf16Bytes(QStringLiteral("AB"));
        w.send_umd_text(0, bytes(t), t.size());
    }) << hx("a5 6c 19 00 a3 ff 01 00 00 00 00 00 00 00 00 00 99 00 41 00 42 00 e9 03 ae");
    // Fourteen letters and two characters given as UTF-8 escapes, U+4E2D and U+00E9. Both bytes of
    // each unit must go out: the first of the two leaves as 2d 4e, not cut to one byte.
    QTest::newRow("UMD text, 16 characters") << Sender([](W &w) {
        const QByteArray t = utf16Bytes(QString::fromUtf8("ABCDEFGHIJKLMN\xe4\xb8\xad\xc3\xa9"));
        w.send_umd_text(3, bytes(t), t.size());
    }) << expectFrame(0x99, hx("03") + utf16Bytes(QString::fromUtf8("ABCDEFGHIJKLMN\xe4\xb8\xad\xc3\xa9")));
    // An empty text is still a command: the frame leaves with the input number as its whole
    // payload, and the null pointer is fine because the size is 0.
    QTest::newRow("UMD text, empty") << Sender([](W &w) { w.send_umd_text(2, nullptr, 0); })
        << expectFrame(0x99, hx("02"));
    QTest::newRow("meter enable") << Sender([](W &w) { w.send_meter_enable(0, 1); }) << expectFrame(0x9A, hx("00 01"));
    QTest::newRow("meter position Right goes out as 2") << Sender([](W &w) { w.send_meter_position(0, 1); })
        << hx("a5 6c 16 00 a3 ff 01 00 00 00 00 00 00 00 00 00 9b 00 02 67 03 ae");
    QTest::newRow("meter position Left goes out as 0") << Sender([](W &w) { w.send_meter_position(3, 0); })
        << expectFrame(0x9B, hx("03 00"));
    QTest::newRow("meter channel") << Sender([](W &w) { w.send_meter_channel(2, 7); }) << expectFrame(0x9E, hx("02 07"));
    QTest::newRow("status enable") << Sender([](W &w) { w.send_status_enable(1, 1); }) << expectFrame(0x9F, hx("01 01"));
    QTest::newRow("status text colour") << Sender([](W &w) { w.send_status_text_color(2, 4); }) << expectFrame(0xA0, hx("02 04"));
    QTest::newRow("status background") << Sender([](W &w) { w.send_status_background_color(3, 14); }) << expectFrame(0xA1, hx("03 0e"));
    QTest::newRow("status position") << Sender([](W &w) { w.send_status_position(0, 2); }) << expectFrame(0xA2, hx("00 02"));
    QTest::newRow("save to slot 1") << Sender([](W &w) { w.send_save_to_custom(1); }) << expectFrame(0xA3, hx("01"));
    QTest::newRow("save to slot 2") << Sender([](W &w) { w.send_save_to_custom(2); })
        << hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 a3 02 6e 03 ae");
    QTest::newRow("border enable") << Sender([](W &w) { w.send_border_enable(1); }) << expectFrame(0xA4, hx("01"));
    QTest::newRow("character size") << Sender([](W &w) { w.send_character_size(2); }) << expectFrame(0xA5, hx("02"));
    QTest::newRow("whole settings record") << Sender([](W &w) {
        const QByteArray r = sampleRecord();
        w.send_settings_record(bytes(r), r.size());
    }) << expectFrame(0xA6, sampleRecord());
    // Twelve bytes in a fixed order: address, subnet mask, gateway, four bytes each with the first
    // part first. 17 + 12 + 3 = 32 gives the length 20 00.
    QTest::newRow("network address") << Sender([](W &w) {
        const QByteArray net = hx("0a 00 00 05 ff ff ff 00 0a 00 00 01");
        w.send_network_address(bytes(net), net.size());
    }) << hx("a5 6c 20 00 a3 ff 01 00 00 00 00 00 00 00 00 00 a7"
             " 0a 00 00 05 ff ff ff 00 0a 00 00 01 92 06 ae");
    // This sender takes the number as it travels, so 3 leaves as 3. The meter position above takes
    // the list index instead and translates 1 to 2.
    QTest::newRow("audio source as given") << Sender([](W &w) { w.send_audio_source(3); })
        << hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 39 03 05 03 ae");
}

void TestCommands::commands()
{
    QFETCH(Sender, send);
    QFETCH(QByteArray, expected);

    send(*data);
    Datagram d;
    QVERIFY(receive(*device, &d));
    QCOMPARE(d.bytes.toHex(' '), expected.toHex(' '));
    // Commands leave through the data object's own socket on port 7000.
    QCOMPARE(d.port, Port);
    // One datagram per command; on loopback a second one would be queued already.
    QVERIFY(!device->hasPendingDatagrams());

    // What goes out is what a receiver accepts.
    QByteArray buffer;
    // The buffer starts empty, so the parser sees just this datagram. It must yield one frame
    // equal to it, with no byte dropped and nothing split off.
    const QList<QByteArray> frames = FourScren::ExtractFrame(buffer, d.bytes.constData(), d.bytes.size());
    QCOMPARE(frames, QList<QByteArray>{d.bytes});
}

void TestCommands::blockLimits_data()
{
    QTest::addColumn<Sender>("send");
    QTest::addColumn<int>("expectedLength"); // 0: nothing may be sent

    using W = Vanto7356_workdata;
    // Makes a block of n bytes with its closing zero counted in, so n must be at least 1. n is
    // captured by value because the Sender runs long after this lambda has returned.
    const auto name = [](int n) {
        return Sender([n](W &w) {
            QByteArray b(n, 'N');
            b[n - 1] = '\0';
            w.send_custom_name(bytes(b), n);
        });
    };
    const auto umd = [](int n) {
        return Sender([n](W &w) {
            const QByteArray b(n, 'U');
            w.send_umd_text(1, bytes(b), n);
        });
    };
    // The longest frame let through here is 128 bytes. A name block of 108 plus 20 bytes of
    // framing just reaches it; a UMD text block reaches it at 107, because the input number takes
    // one more byte.
    QTest::newRow("custom name block of 108") << name(108) << 128;
    QTest::newRow("custom name block of 109") << name(109) << 0;
    QTest::newRow("UMD text block of 107") << umd(107) << 128;
    QTest::newRow("UMD text block of 108") << umd(108) << 0;
    QTest::newRow("settings record of 236 bytes") << Sender([](W &w) {
        const QByteArray r(236, '\x01');
        w.send_settings_record(bytes(r), r.size());
    }) << 0;
}

void TestCommands::blockLimits()
{
    QFETCH(Sender, send);
    QFETCH(int, expectedLength);

    send(*data);
    // The read-all behind it marks the end: datagrams from one socket to
    // another arrive in order on loopback.
    data->send_read_all();

    Datagram d;
    QVERIFY(receive(*device, &d));
    // A block that fits arrives ahead of the read-all, so two datagrams are read. A refused block
    // leaves nothing, and the first datagram is already the read-all checked at the end.
    if (expectedLength > 0) {
        QCOMPARE(d.bytes.size(), expectedLength);
        QVERIFY(FourScren::checksumOk(d.bytes));
        QVERIFY(receive(*device, &d));
    }
    QCOMPARE(d.bytes, ReadAllFrame);
}

void TestCommands::nothingWithoutDevice()
{
    // Something listening wherever an empty destination might end up on this machine.
    QUdpSocket loop4, loop6;
    QVERIFY(bindSharedWithOwnUser(loop4, QHostAddress(QStringLiteral("127.0.0.1")), Port));
    const bool have6 = bindSharedWithOwnUser(loop6, QHostAddress(QHostAddress::LocalHostIPv6), Port);

    // A second data object for which select_device was never called. The one made in init has a
    // device selected and would not show this case.
    Vanto7356_workdata fresh;
    const QByteArray r = sampleRecord();
    const QByteArray t = utf16Bytes(QStringLiteral("AB"));
    fresh.send_read_all();
    fresh.send_output_format(1);
    fresh.send_umd_position(1, 2);
    fresh.send_umd_text(0, bytes(t), t.size());
    fresh.send_settings_record(bytes(r), r.size());

    using TestSupport::barrierFrame;
    using TestSupport::firstBeforeBarrier;
    // Getting the barrier back as the first datagram shows that none of the five calls above
    // reached this socket.
    QCOMPARE(firstBeforeBarrier(*device), barrierFrame());
    QCOMPARE(firstBeforeBarrier(loop4), barrierFrame());
    if (have6)
        QCOMPARE(firstBeforeBarrier(loop6), barrierFrame());
}

void TestCommands::followsTheSelection()
{
    auto other = bindDevice("127.0.0.3");
    QVERIFY(other);

    // Commands carry the identification bytes of the current selection and
    // go to its address only.
    data->select_device(QStringLiteral("127.0.0.3"), 0x12, 0x34);
    data->send_border_color(1);
    Datagram d;
    QVERIFY(receive(*other, &d));
    QCOMPARE(d.bytes.toHex(' '), expectFrame(0x93, hx("01"), 0x12, 0x34).toHex(' '));

    data->select_device(QStringLiteral("127.0.0.2"), 0xA3, 0xFF);
    data->send_read_all();
    QVERIFY(receive(*device, &d));
    QCOMPARE(d.bytes, ReadAllFrame); // the first and only one here
    QVERIFY(!device->hasPendingDatagrams());
    QVERIFY(!other->hasPendingDatagrams());
}

// Every key's frame comes from the settings table alone, with no link object
// anywhere, and is byte for byte the frame the link's senders always sent:
// the key's command, the input for a column, then the value as it travels.
void TestCommands::tableFramesWithoutALink()
{
    using namespace DeviceSettings;
    const QVector<CliEntry> entries = cliEntries();
    // Seven device-wide keys and twelve columns for each of four inputs, 55 in all. The count
    // stops a shortened table from passing the loop below with fewer checks.
    QCOMPARE(entries.size(), 7 + 4 * 12);
    for (const CliEntry &e : entries) {
        const Domain &d = e.domain();
        // The last item of a list: the value that differs most from its index
        // where a list travels as another number.
        const Value value = d.isText() ? Value{0, e.column ? QString::fromUtf8("Cam \xc3\xa9\xe4\xb8\xad") : QStringLiteral("Studio")}
                                       : Value{d.count - 1, QString()};
        QByteArray payload;
        if (e.column)
            payload += char(e.input);
        // The name travels as single bytes with a closing zero, a UMD text as UTF-16 units without
        // one. The last index of the other lists goes out unchanged except for two: meter position
        // 1 becomes 2, and audio source 3 becomes 4.
        if (e.key == QLatin1String("name"))
            payload += QByteArray("Studio", 7); // with its closing zero
        else if (d.isText())
            payload += utf16Bytes(value.text);
        else if (e.key.startsWith(QLatin1String("meter.")) && e.key.endsWith(QLatin1String(".position")))
            payload += char(2); // Right goes out as 2
        else if (e.key == QLatin1String("audio.source"))
            payload += char(value.index + 1); // the input number
        else
            payload += char(value.index);
        // An entry belongs either to an input column or to a device-wide setting, and the command
        // code is read from whichever pointer applies.
        const quint8 code = e.column ? e.column->command : e.global->command;
        QVERIFY2(e.frame(0xA3, 0xFF, value) == expectFrame(code, payload), qPrintable(e.key));
    }
    // Two of them spelled out, as a device receives them.
    QCOMPARE(entry(GlobalId::OutputFormat).frame(0xA3, 0xFF, Value{1, QString()}).toHex(' '),
             hx("a5 6c 15 00 a3 ff 01 00 00 00 00 00 00 00 00 00 92 01 5c 03 ae").toHex(' '));
    QCOMPARE(entry(InputColumnId::MeterPosition, 0).frame(0xA3, 0xFF, Value{1, QString()}).toHex(' '),
             hx("a5 6c 16 00 a3 ff 01 00 00 00 00 00 00 00 00 00 9b 00 02 67 03 ae").toHex(' '));
}

void TestCommands::changeLeavesWithKeyAndValue_data()
{
    QTest::addColumn<Sender>("send");
    QTest::addColumn<QStringList>("keys");   // settingSent, in order
    QTest::addColumn<QStringList>("values"); // each as shown: the list index, or the text
    QTest::addColumn<int>("commands");       // frames that left

    using W = Vanto7356_workdata;
    using namespace DeviceSettings;
    // The entry takes the input counted from 0 while its key counts from 1: input 1 is reported as
    // "umd.2.text.color".
    QTest::newRow("a key and a value") << Sender([](W &w) { w.send_setting(entry(InputColumnId::UmdTextColor, 1), Value{6, QString()}); })
        << QStringList{"umd.2.text.color"} << QStringList{"6"} << 1;
    QTest::newRow("a text") << Sender([](W &w) { w.send_setting(entry(InputColumnId::UmdText, 3), Value{0, QStringLiteral("Cam 4")}); })
        << QStringList{"umd.4.text"} << QStringList{"Cam 4"} << 1;
    QTest::newRow("meter position: the list index, not the wire's 2")
        << Sender([](W &w) { w.send_meter_position(1, 1); }) << QStringList{"meter.2.position"} << QStringList{"1"} << 1;
    QTest::newRow("audio source given as it travels: the list index")
        << Sender([](W &w) { w.send_audio_source(3); }) << QStringList{"audio.source"} << QStringList{"2"} << 1;
    QTest::newRow("custom name block: the name before its zero") << Sender([](W &w) {
        const QByteArray name("Studio A", 9);
        w.send_custom_name(bytes(name), name.size());
    }) << QStringList{"name"} << QStringList{"Studio A"} << 1;
    QTest::newRow("UMD text bytes: their UTF-16 units") << Sender([](W &w) {
        const QByteArray t = utf16Bytes(QString::fromUtf8("A\xe4\xb8\xad"));
        w.send_umd_text(0, bytes(t), t.size());
    }) << QStringList{"umd.1.text"} << QStringList{QString::fromUtf8("A\xe4\xb8\xad")} << 1;
    QTest::newRow("a preset changes no key") << Sender([](W &w) { w.send_save_to_custom(1); })
        << QStringList() << QStringList() << 1;
    // Zero commands although a frame does leave: a read-all is not announced through commandSent.
    // The test body relies on that when it sends one as its end mark.
    QTest::newRow("a read-all changes no key") << Sender([](W &w) { w.send_read_all(); })
        << QStringList() << QStringList() << 0;
    QTest::newRow("a block too long does not leave") << Sender([](W &w) {
        const QByteArray b(109, 'N');
        w.send_custom_name(bytes(b), b.size());
    }) << QStringList() << QStringList() << 0;
}

// A change leaves with its key and value (settingSent) right behind its
// frame (commandSent), so that nobody reads the frame back into a key.
void TestCommands::changeLeavesWithKeyAndValue()
{
    QFETCH(Sender, send);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    QFETCH(int, commands);

    // Both spies are connected before the call, because a QSignalSpy records nothing emitted
    // earlier.
    QSignalSpy frames(data.get(), &Vanto7356_workdata::commandSent);
    QSignalSpy changes(data.get(), &Vanto7356_workdata::settingSent);
    send(*data);
    QStringList gotKeys, gotValues;
    for (const QList<QVariant> &args : std::as_const(changes)) {
        const auto e = args.at(0).value<DeviceSettings::CliEntry>();
        const auto v = args.at(1).value<DeviceSettings::Value>();
        gotKeys << e.key;
        gotValues << (e.domain().isText() ? v.text : QString::number(v.index));
    }
    QCOMPARE(gotKeys, keys);
    QCOMPARE(gotValues, values);
    // What left is what the device got, and each change came with its frame.
    data->send_read_all();
    // Each commandSent argument must equal the next datagram, in order, and the read-all must
    // follow at once. A frame that left without its signal would turn up here in the read-all's
    // place.
    Datagram d;
    for (const QList<QVariant> &args : std::as_const(frames)) {
        QVERIFY(receive(*device, &d));
        QCOMPARE(d.bytes, args.at(0).toByteArray());
    }
    QVERIFY(receive(*device, &d));
    QCOMPARE(d.bytes, ReadAllFrame);
    QCOMPARE(frames.count(), commands);
}

// A whole record leaves with every key it carries and its value in the
// record; a UMD text it cannot carry follows as its own command.
void TestCommands::recordLeavesWithEveryKey()
{
    using namespace DeviceSettings;
    SettingsRecord r = DeviceSettings::defaultsRecord();
    r.layoutMode = 9;
    // One character, U+4E2D, that does not fit the record's text field. It makes send_record add a
    // second command for input 1.
    r.umd[1].text = QString::fromUtf8("\xe4\xb8\xad");
    QSignalSpy changes(data.get(), &Vanto7356_workdata::settingSent);
    data->send_record(r);

    QStringList keys, expected;
    for (const QList<QVariant> &args : std::as_const(changes)) {
        const auto e = args.at(0).value<CliEntry>();
        const auto v = args.at(1).value<Value>();
        keys << e.key;
        QVERIFY2(DeviceState::sameValue(e, v, DeviceState::recordValue(e, r)), qPrintable(e.key));
    }
    // Name and audio source are not part of a settings record, so they are left out. The key
    // umd.2.text is expected twice: once in its place in the record and once more at the end for
    // the separate text command.
    for (const CliEntry &e : cliEntries())
        if (e.key != QLatin1String("name") && e.key != QLatin1String("audio.source"))
            expected << e.key;
    QCOMPARE(keys, expected << QStringLiteral("umd.2.text"));

    Datagram d;
    // The record has to come first and the text second; in the other order the record's reduced
    // text would overwrite the full one.
    QVERIFY(receive(*device, &d));
    QCOMPARE(d.bytes, expectFrame(0xA6, r.encode()));
    QVERIFY(receive(*device, &d));
    QCOMPARE(d.bytes, expectFrame(0x99, hx("01") + utf16Bytes(r.umd[1].text)));
}

// Needs an event loop for the sockets but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
