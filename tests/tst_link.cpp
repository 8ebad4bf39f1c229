// Discovery and the report path on loopback. Plain UDP sockets on
// 127.0.0.2 and 127.0.0.3, port 7000, play the devices. Scans go to those
// addresses only, never to the broadcast address.

#include "fourscren.h"
#include "test_support.h"
#include "settings_record.h"
#include "vanto7356_workdata.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

constexpr quint16 Port = 7000;
constexpr auto Share = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
const QHostAddress Dev2(QStringLiteral("127.0.0.2"));
const QHostAddress Dev3(QStringLiteral("127.0.0.3"));
const QHostAddress Tool(QStringLiteral("127.0.0.1"));

QByteArray hx(const char *hex) { return QByteArray::fromHex(hex); }

const QByteArray ScanRequest = hx("a5 6c 14 00 81 ff 01 00 00 00 00 00 00 00 00 00 ff a5 03 ae");

// A checked frame with `content` from byte 17 on. The unused byte 17 is
// chosen so that the checksum adds no "-" of its own: answers must hold
// exactly the dashes the test put in. Empty if the length byte itself would
// be a "-" (45 bytes).
QByteArray frameWith(quint8 id4, quint8 id5, quint8 code, const QByteArray &content)
{
    const int wanted = content.count('-') + (code == '-' ? 1 : 0);
    for (int spare = 0; spare < 256; ++spare) {
        QByteArray block = content;
        block[0] = char(spare);
        if (block.count('-') != content.count('-'))
            continue;
        QVector<quint8> buf(block.size() + 20, 0);
        const quint16 length = FourScren::BuildBlockFrame(
            buf.data(), id4, id5, code, reinterpret_cast<const quint8 *>(block.constData()),
            block.size(), buf.size());
        const QByteArray frame(reinterpret_cast<const char *>(buf.constData()), length);
        if (frame.count('-') == wanted)
            return frame;
    }
    return QByteArray();
}

// A discovery answer: the name from frame byte 18, then whatever follows.
QByteArray answer(const QByteArray &name, const QByteArray &rest = "-10.0.0.5-V1.2.3.4",
                  quint8 id4 = 0xA3, quint8 id5 = 0xFF)
{
    const QByteArray frame = frameWith(id4, id5, 0xFF, QByteArray(1, '\0') + name + rest);
    // The text after the last "-" is not read: lengthen it past an unlucky length.
    return frame.isEmpty() ? frameWith(id4, id5, 0xFF, QByteArray(1, '\0') + name + rest + '.') : frame;
}

QByteArray report(int marker, quint8 id4 = 0xA3, quint8 id5 = 0xFF, quint8 code = 0x90)
{
    StatusReport r;
    r.firmware[0] = quint8(marker);
    r.firmware[1] = 34;
    r.record.deviceName = QStringLiteral("QX7316");
    r.record.outputFormat = 1;
    r.audioSource = 2;
    return frameWith(id4, id5, code, QByteArray(1, '\0') + r.body());
}

QByteArray corrupted(QByteArray frame, int at)
{
    frame[at] = char(frame.at(at) ^ 0x01);
    return frame;
}

using TestSupport::Datagram;
using TestSupport::receive;

QByteArray nameOf(const DevEntry &e) { return QByteArray(e.name, e.nameLength); }

} // namespace

class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Scanner
    void scanSendsOneRequest();
    void scanEmptiesTheTable();
    void answers_data();
    void answers();
    void answersFromTwoDevices();
    void fullTable();

    // Data object
    void reportFilter_data();
    void reportFilter();
    void reportAssembly_data();
    void reportAssembly();

private:
    // Scans and returns the request as the device at .2 got it.
    bool scan(Datagram *request);
    // Answers a request from the device socket, to where the request came from.
    void reply(QUdpSocket &device, const Datagram &request, const QByteArray &bytes);

    std::unique_ptr<QUdpSocket> device2, device3;
    std::unique_ptr<FourScren> scanner;
};

void TestLink::init()
{
    device2 = std::make_unique<QUdpSocket>();
    device3 = std::make_unique<QUdpSocket>();
    QVERIFY(device2->bind(Dev2, Port, Share));
    QVERIFY(device3->bind(Dev3, Port, Share));
    scanner = std::make_unique<FourScren>();
    scanner->setScanTargets({Dev2});
}

void TestLink::cleanup()
{
    scanner.reset();
    device2.reset();
    device3.reset();
}

bool TestLink::scan(Datagram *request)
{
    scanner->SendBroadcast();
    return receive(*device2, request) && request->bytes == ScanRequest;
}

void TestLink::reply(QUdpSocket &device, const Datagram &request, const QByteArray &bytes)
{
    QVERIFY(!bytes.isEmpty());
    QVERIFY(request.from.isLoopback());
    QCOMPARE(device.writeDatagram(bytes, request.from, request.port), qint64(bytes.size()));
}

void TestLink::scanSendsOneRequest()
{
    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    scanner->SendBroadcast();

    Datagram request;
    QVERIFY(receive(*device2, &request));
    QCOMPARE(request.bytes.toHex(' '), ScanRequest.toHex(' '));
    QVERIFY(request.port != 0);
    QTest::qWait(200);
    QVERIFY(!device2->hasPendingDatagrams());
    QVERIFY(!device3->hasPendingDatagrams()); // not a scan target
    QCOMPARE(scanner->GetDevCount(), 0);
    QCOMPARE(spy.count(), 0);
}

void TestLink::scanEmptiesTheTable()
{
    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    Datagram request;
    QVERIFY(scan(&request));
    reply(*device2, request, answer("QX7316"));
    QTRY_COMPARE_WITH_TIMEOUT(scanner->GetDevCount(), 1, 3000);

    // The second scan empties the table at once, though nobody answers it.
    QVERIFY(scan(&request));
    QCOMPARE(scanner->GetDevCount(), 0);
    const DevEntry &e = scanner->device(0);
    QCOMPARE(e.address, quint32(0));
    QCOMPARE(e.nameLength, 0);
    QCOMPARE(int(e.id[0]), 0);
    QTest::qWait(200);
    QCOMPARE(scanner->GetDevCount(), 0);
    QCOMPARE(spy.count(), 1);
}

void TestLink::answers_data()
{
    QTest::addColumn<QByteArrayList>("datagrams"); // from 127.0.0.2, in this order
    QTest::addColumn<QByteArrayList>("names");     // the entries they should add

    const QByteArray qx = answer("QX7316");
    QTest::newRow("one answer") << QByteArrayList{answer("QX7316", "-192.168.1.100-V1.2")}
                                << QByteArrayList{"QX7316"};
    QTest::newRow("one dash only") << QByteArrayList{answer("QX7316", "-no second")} << QByteArrayList{};
    QTest::newRow("no dash") << QByteArrayList{answer("QX7316", " plain")} << QByteArrayList{};
    QTest::newRow("same device twice") << QByteArrayList{qx, qx} << QByteArrayList{"QX7316", "QX7316"};
    QTest::newRow("two answers in one datagram") << QByteArrayList{qx + answer("Studio B")}
                                                 << QByteArrayList{"QX7316", "Studio B"};
    QTest::newRow("damaged answer, then a good one, in one datagram")
        << QByteArrayList{corrupted(qx, 19) + answer("Studio B")} << QByteArrayList{"Studio B"};
    QTest::newRow("answer split over two datagrams") << QByteArrayList{qx.left(12), qx.mid(12)}
                                                     << QByteArrayList{"QX7316"};
    QTest::newRow("name of 22 bytes") << QByteArrayList{answer("ABCDEFGHIJKLMNOPQRSTUV")}
                                      << QByteArrayList{"ABCDEFGHIJKLMNOPQRSTUV"};
    QTest::newRow("longer name keeps its first 22 bytes")
        << QByteArrayList{answer("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123")} << QByteArrayList{"ABCDEFGHIJKLMNOPQRSTUV"};
    QTest::newRow("dash at byte 18: empty name") << QByteArrayList{answer("", "-x-y")} << QByteArrayList{""};
    QTest::newRow("dash before byte 18: empty name")
        << QByteArrayList{frameWith(0xA3, 0xFF, '-', QByteArray("\0QX7316-x", 9))}
        << QByteArrayList{""};
    QTest::newRow("other id bytes A3 FE") << QByteArrayList{answer("QX7316", "-a-b", 0xA3, 0xFE)} << QByteArrayList{};
    QTest::newRow("other id bytes 81 FF") << QByteArrayList{answer("QX7316", "-a-b", 0x81, 0xFF)} << QByteArrayList{};
}

void TestLink::answers()
{
    QFETCH(QByteArrayList, datagrams);
    QFETCH(QByteArrayList, names);

    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    Datagram request;
    QVERIFY(scan(&request));
    for (const QByteArray &d : qAsConst(datagrams))
        reply(*device2, request, d);
    // A last good answer marks the end: everything before it has been read.
    reply(*device2, request, answer("END"));
    names << "END";

    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), names.size(), 3000);
    QCOMPARE(scanner->GetDevCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const DevEntry &e = scanner->device(i);
        QCOMPARE(nameOf(e), names.at(i));
        QCOMPARE(e.address, Dev2.toIPv4Address());
        QCOMPARE(int(e.id[0]), 0xA3);
        QCOMPARE(int(e.id[1]), 0xFF);
    }
}

void TestLink::answersFromTwoDevices()
{
    scanner->setScanTargets({Dev2, Dev3});
    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    scanner->SendBroadcast();

    Datagram r2, r3;
    QVERIFY(receive(*device2, &r2));
    QVERIFY(receive(*device3, &r3));
    QCOMPARE(r2.bytes, ScanRequest);
    QCOMPARE(r3.bytes, ScanRequest);

    reply(*device2, r2, answer("QX7316"));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 3000);
    reply(*device3, r3, answer("Studio C", "-10.0.0.6-V2"));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 3000);

    QCOMPARE(scanner->GetDevCount(), 2);
    QCOMPARE(scanner->device(0).address, quint32(0x7F000002));
    QCOMPARE(nameOf(scanner->device(0)), QByteArray("QX7316"));
    QCOMPARE(scanner->device(0).nameLength, 6);
    QCOMPARE(scanner->device(1).address, quint32(0x7F000003));
    QCOMPARE(nameOf(scanner->device(1)), QByteArray("Studio C"));
    QVERIFY(!device2->hasPendingDatagrams());
    QVERIFY(!device3->hasPendingDatagrams());
}

void TestLink::fullTable()
{
    QSignalSpy spy(scanner.get(), &FourScren::sigend_datapack);
    Datagram request;
    QVERIFY(scan(&request));

    // In batches, so that the scanner's socket never has to queue them all.
    const int total = FourScren::MaxDevices + 1;
    for (int i = 0; i < total; ++i) {
        reply(*device2, request, answer(QByteArray("D") + QByteArray::number(i).rightJustified(3, '0')));
        if (i % 32 == 31)
            QTRY_COMPARE_WITH_TIMEOUT(spy.count(), i + 1, 3000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), FourScren::MaxDevices, 3000);
    QTest::qWait(200);
    QCOMPARE(spy.count(), FourScren::MaxDevices);
    QCOMPARE(scanner->GetDevCount(), FourScren::MaxDevices);
    QCOMPARE(nameOf(scanner->device(FourScren::MaxDevices - 1)), QByteArray("D127"));

    // The members behind the table are intact: the next scan still goes
    // where it should and empties the table.
    QCOMPARE(scanner->getScanTargets(), QList<QHostAddress>{Dev2});
    QVERIFY(scan(&request));
    QCOMPARE(scanner->GetDevCount(), 0);
}

void TestLink::reportFilter_data()
{
    QTest::addColumn<QString>("selected"); // empty: no device selected
    QTest::addColumn<int>("from");         // last number of the sender's address
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("passed");

    const QString two = QStringLiteral("127.0.0.2");
    QTest::newRow("from the selected device") << two << 2 << report(1) << true;
    QTest::newRow("from another address") << two << 3 << report(1) << false;
    QTest::newRow("no device selected") << QString() << 2 << report(1) << false;
    QTest::newRow("code 0xFF") << two << 2 << report(1, 0xA3, 0xFF, 0xFF) << false;
    QTest::newRow("id bytes A3 FE") << two << 2 << report(1, 0xA3, 0xFE) << false;
    QTest::newRow("id bytes 81 FF") << two << 2 << report(1, 0x81, 0xFF) << false;
    QTest::newRow("damaged report") << two << 2 << corrupted(report(1), 100) << false;
}

void TestLink::reportFilter()
{
    QFETCH(QString, selected);
    QFETCH(int, from);
    QFETCH(QByteArray, frame);
    QFETCH(bool, passed);

    Vanto7356_workdata data;
    QVERIFY(data.isBound());
    if (!selected.isEmpty())
        data.select_device(selected, 0xA3, 0xFF);
    QSignalSpy spy(&data, &Vanto7356_workdata::on_signals_7356Data);

    QCOMPARE(frame.size(), 259);
    QUdpSocket &sender = from == 2 ? *device2 : *device3;
    QCOMPARE(sender.writeDatagram(frame, Tool, Port), qint64(frame.size()));

    if (passed) {
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 3000);
        QCOMPARE(spy.at(0).at(0).toByteArray(), frame);
    } else if (!selected.isEmpty()) {
        // A good report from the selected device behind it marks the end.
        const QByteArray marker = report(99);
        device2->writeDatagram(marker, Tool, Port);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 3000);
        QCOMPARE(spy.at(0).at(0).toByteArray(), marker);
    } else {
        QTest::qWait(200);
        QCOMPARE(spy.count(), 0);
    }
}

void TestLink::reportAssembly_data()
{
    QTest::addColumn<QList<int>>("senders"); // last number of each datagram's sender
    QTest::addColumn<QByteArrayList>("datagrams");
    QTest::addColumn<QByteArrayList>("reports"); // what should be passed on, in order

    const QByteArray r1 = report(1), r2 = report(2);
    const QByteArray command = frameWith(0xA3, 0xFF, 0x91, QByteArray("\0QX7316", 7));
    // A start that announces far more bytes than follow: in the receive
    // buffer it would hold back everything behind it.
    const QByteArray hang = hx("a5 6c 00 04") + QByteArray(20, '\x33');

    QTest::newRow("whole") << QList<int>{2} << QByteArrayList{r1} << QByteArrayList{r1};
    QTest::newRow("split 100 + 159") << QList<int>{2, 2} << QByteArrayList{r1.left(100), r1.mid(100)}
                                     << QByteArrayList{r1};
    QTest::newRow("split 10 + 249") << QList<int>{2, 2} << QByteArrayList{r1.left(10), r1.mid(10)}
                                    << QByteArrayList{r1};
    QTest::newRow("two reports in one datagram") << QList<int>{2} << QByteArrayList{r1 + r2}
                                                 << QByteArrayList{r1, r2};
    QTest::newRow("other frame, then a report") << QList<int>{2} << QByteArrayList{command + r1}
                                                << QByteArrayList{r1};
    QTest::newRow("foreign bytes stay out of the buffer") << QList<int>{3, 2} << QByteArrayList{hang, r1}
                                                          << QByteArrayList{r1};
    QTest::newRow("foreign bytes between the parts")
        << QList<int>{2, 3, 2} << QByteArrayList{r1.left(100), QByteArray(50, '\x44'), r1.mid(100)}
        << QByteArrayList{r1};
}

void TestLink::reportAssembly()
{
    QFETCH(QList<int>, senders);
    QFETCH(QByteArrayList, datagrams);
    QFETCH(QByteArrayList, reports);

    Vanto7356_workdata data;
    QVERIFY(data.isBound());
    data.select_device(QStringLiteral("127.0.0.2"), 0xA3, 0xFF);
    QSignalSpy spy(&data, &Vanto7356_workdata::on_signals_7356Data);

    for (int i = 0; i < datagrams.size(); ++i) {
        QUdpSocket &sender = senders.at(i) == 2 ? *device2 : *device3;
        sender.writeDatagram(datagrams.at(i), Tool, Port);
        // Let each datagram be read on its own, as separate arrivals would be.
        QTest::qWait(20);
    }
    // A last report marks the end, and shows that the buffer was left clean.
    const QByteArray marker = report(99);
    device2->writeDatagram(marker, Tool, Port);
    reports << marker;

    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), reports.size(), 3000);
    QByteArrayList got;
    for (const QList<QVariant> &args : qAsConst(spy))
        got << args.at(0).toByteArray();
    QCOMPARE(got, reports);
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
