// Drives one exchange with the simulator on 127.0.0.2 so that a capture of
// it holds every kind of frame: discovery, read-all and status report, each
// command once, and then damaged and junk datagrams. Run by
// dissector_capture.sh inside a network namespace it creates; on its own it
// refuses to send.

#include "fourscren.h"
#include "settings_record.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTextStream>
#include <QUdpSocket>

namespace {

const QString DeviceAddress = QStringLiteral("127.0.0.2");

int fail(const QString &why)
{
    QTextStream(stderr) << "drive_device: " << why << '\n';
    return 1;
}

bool onlyLoopback()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            return false;
    }
    return true;
}

QByteArray frame(quint8 code, const QByteArray &params)
{
    quint8 buf[FourScren::ScratchSize] = {};
    const quint16 length = FourScren::BuildBlockFrame(
        buf, ValueCodes::DeviceId4, ValueCodes::DeviceId5, code,
        reinterpret_cast<const quint8 *>(params.constData()), params.size());
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

// Sends, then waits for a status report; asks again a bounded number of times.
bool readAll(Vanto7356_workdata &data, QByteArray *report)
{
    QSignalSpy reports(&data, &Vanto7356_workdata::on_signals_7356Data);
    for (int attempt = 0; attempt < 5 && reports.isEmpty(); ++attempt) {
        data.send_read_all();
        reports.wait(1000);
    }
    if (reports.isEmpty())
        return false;
    *report = reports.first().first().toByteArray();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("QX_DISSECTOR_NETNS") != QLatin1String("1") || !onlyLoopback())
        return fail(QStringLiteral("run through dissector_capture.sh, inside a namespace with loopback only"));

    // Discovery, straight to the simulator's address (it may still be starting).
    FourScren scanner;
    scanner.setScanTargets({QHostAddress(DeviceAddress)});
    QSignalSpy found(&scanner, &FourScren::sigend_datapack);
    for (int attempt = 0; attempt < 10 && found.isEmpty(); ++attempt) {
        scanner.SendBroadcast();
        found.wait(1000);
    }
    if (scanner.GetDevCount() < 1)
        return fail(QStringLiteral("no discovery answer from %1").arg(DeviceAddress));
    const DevEntry &device = scanner.device(0);

    Vanto7356_workdata data;
    if (!data.isBound())
        return fail(QStringLiteral("cannot bind port 7000"));
    data.select_device(QHostAddress(device.address).toString(), device.id[0], device.id[1]);
    QByteArray report;
    if (!readAll(data, &report))
        return fail(QStringLiteral("no status report"));

    // Every command once; the values are what the capture check looks for.
    const QByteArray name = QByteArrayLiteral("Studio A") + '\0';
    data.send_custom_name(reinterpret_cast<const quint8 *>(name.constData()), name.size());
    data.send_output_format(1);       // 1080p50
    data.send_border_color(3);        // Blue
    data.send_layout_mode(3);         // button 4
    data.send_umd_enable(2, 0);
    data.send_umd_position(1, 2);     // input 2 Right
    data.send_umd_text_color(1, 6);   // Yellow
    data.send_umd_background_color(3, 10); // LightBlue
    const QString text = QStringLiteral("AB");
    data.send_umd_text(1, reinterpret_cast<const quint8 *>(text.utf16()), text.size() * 2);
    data.send_meter_enable(0, 1);
    data.send_meter_position(0, 1);   // Right, 2 on the wire
    data.send_meter_channel(2, 7);    // CH15-16
    data.send_status_enable(3, 0);
    data.send_status_text_color(0, 9);       // VioletRed
    data.send_status_background_color(1, 13); // LightYellow
    data.send_status_position(2, 1);  // Middle
    data.send_save_to_custom(2);
    data.send_border_enable(1);
    data.send_character_size(2);      // Large

    // The whole record: what the device reported, with a few changes.
    const auto decoded = StatusReport::fromFrame(report);
    if (!decoded)
        return fail(QStringLiteral("status report does not decode"));
    SettingsRecord record = decoded->record;
    record.outputFormat = 6;          // 1080i50
    record.umd[2].text = QStringLiteral("CAM 3");
    record.meter[1].position = 1;
    const QByteArray encoded = record.encode();
    data.send_settings_record(reinterpret_cast<const quint8 *>(encoded.constData()), encoded.size());

    const quint8 network[12] = {10, 0, 0, 5, 255, 255, 255, 0, 10, 0, 0, 1};
    data.send_network_address(network, sizeof network);
    data.send_audio_source(3);        // SDI3
    // The device answers none of the commands; a second report shows it took them.
    if (!readAll(data, &report))
        return fail(QStringLiteral("no status report after the commands"));

    // Damaged and stray datagrams, from a socket of their own.
    QUdpSocket raw;
    auto send = [&raw](const QByteArray &datagram) {
        return raw.writeDatagram(datagram, QHostAddress(DeviceAddress), ValueCodes::DevicePort) == datagram.size();
    };
    QByteArray badChecksum = frame(ValueCodes::OutputFormat, QByteArray(1, 5));
    badChecksum[badChecksum.size() - 3] = char(badChecksum.at(badChecksum.size() - 3) + 1);
    QByteArray badEnd = frame(ValueCodes::CharacterSize, QByteArray(1, 1));
    badEnd[badEnd.size() - 1] = '\x55';
    QByteArray noise(64, '\0');
    QRandomGenerator random(7316);
    for (char &c : noise)
        c = char(random.bounded(256));
    const QList<QByteArray> stray = {
        badChecksum,
        badEnd,
        QByteArrayLiteral("xyz") + frame(ValueCodes::BorderColor, QByteArray(1, 2))
            + frame(ValueCodes::BorderEnable, QByteArray(1, 0)),
        report.left(100),                  // a report cut short
        QByteArrayLiteral("\xa5\x6c"),     // start bytes and nothing more
        QByteArrayLiteral("\xa5\x6c\x05\x00") + QByteArray(30, '\0'), // impossible length
        noise,
        QByteArrayLiteral("qx7316-capture-end"), // last: the capture script waits for it
    };
    for (const QByteArray &datagram : stray) {
        if (!send(datagram))
            return fail(QStringLiteral("cannot send: %1").arg(raw.errorString()));
    }
    QTextStream(stdout) << "sent every frame kind\n";
    return 0;
}
