#include "device_session.h"

#include "device_settings.h"
#include "fourscren.h"
#include "value_codes.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// Runs the event loop for ms, so that answers are taken in.
void listen(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

bool looksLikeAddress(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    return true;
}

QList<FoundDevice> DeviceSession::scan(const QList<QHostAddress> &targets, int timeoutMs)
{
    FourScren scanner;
    if (!targets.isEmpty())
        scanner.setScanTargets(targets);
    // Answers come whenever they come: the scan listens for the whole time.
    scanner.setAnswerWindow(timeoutMs);
    scanner.SendBroadcast();
    listen(timeoutMs);

    QList<FoundDevice> found;
    for (int i = 0; i < scanner.GetDevCount(); ++i) {
        const DevEntry &entry = scanner.device(i);
        const QString raw = QString::fromLatin1(entry.name, entry.nameLength);
        // The window leaves this product line's sibling out of its list.
        if (raw.contains(QLatin1String("5862")))
            continue;
        FoundDevice d;
        d.rawName = raw;
        d.name = ValueCodes::displayName(raw);
        d.address = QHostAddress(entry.address).toString();
        d.id[0] = entry.id[0];
        d.id[1] = entry.id[1];
        bool seen = false;
        for (const FoundDevice &f : found)
            seen = seen || (f.address == d.address && f.rawName == d.rawName);
        if (!seen)
            found << d;
    }
    return found;
}

DeviceSession::Result DeviceSession::select(const QString &device, const QList<QHostAddress> &targets,
                                            int scanTimeoutMs, QString *error)
{
    if (looksLikeAddress(device)) {
        quint8 numbers[4];
        if (!DeviceSettings::parseIPv4(device, numbers)) {
            *error = QStringLiteral("invalid address '%1'").arg(device);
            return BadInput;
        }
        // Every device answers to these identification bytes.
        data.select_device(QHostAddress(device).toString(), ValueCodes::DeviceId4, ValueCodes::DeviceId5);
        return Ok;
    }

    QList<FoundDevice> matches;
    for (const FoundDevice &d : scan(targets, scanTimeoutMs)) {
        bool sameAddress = false;
        for (const FoundDevice &m : matches)
            sameAddress = sameAddress || m.address == d.address;
        if ((d.name == device || d.rawName == device) && !sameAddress)
            matches << d;
    }
    if (matches.isEmpty()) {
        *error = QStringLiteral("no device named '%1' answered within %2 ms").arg(device).arg(scanTimeoutMs);
        return NoAnswer;
    }
    if (matches.size() > 1) {
        QStringList addresses;
        for (const FoundDevice &m : matches)
            addresses << m.address;
        *error = QStringLiteral("the name '%1' is ambiguous (%2): give the address instead")
                     .arg(device, addresses.join(QLatin1String(", ")));
        return BadInput;
    }
    data.select_device(matches.first().address, matches.first().id[0], matches.first().id[1]);
    return Ok;
}

std::optional<StatusReport> DeviceSession::readReport(int timeoutMs)
{
    std::optional<StatusReport> report;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(&data, &Vanto7356_workdata::on_signals_7356Data, &loop, [&](const QByteArray &frame) {
        report = StatusReport::fromFrame(frame);
        if (report)
            loop.quit();
    });
    data.send_read_all();
    loop.exec();
    return report;
}
