#include "device_session.h"

#include "address_rules.h"
#include "fourscren.h"
#include "value_codes.h"

namespace {

// The read ends itself within its timeout; the wait's own bound is a backstop.
constexpr int ReadMarginMs = 1000;

void listen(int ms)
{
    waitFor(static_cast<const QTimer *>(nullptr), &QTimer::timeout, ms);
}

} // namespace

QVector<std::optional<StatusReport>> readAll(DeviceFleet &fleet, int timeoutMs, const QVector<int> &which)
{
    const std::unique_ptr<DeviceRead> read = fleet.read(timeoutMs, which);
    waitFor(read.get(), &DeviceRead::finished, timeoutMs + ReadMarginMs);
    return read->reports();
}

bool looksLikeAddress(const QString &text)
{
    if (text.isEmpty())
        return false;
    // "10.1", "0x0a.0.0.1" or " 1.2.3.4" are addresses to the system: refused
    // as such, never looked up as names.
    if (!QHostAddress(text).isNull())
        return true;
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
        // Left out as the window leaves it out; the table holds each answer
        // once (FourScren::sameAnswer).
        if (!FourScren::isListed(entry))
            continue;
        const QString raw = QString::fromLatin1(entry.name, entry.nameLength);
        FoundDevice d;
        d.rawName = raw;
        d.name = ValueCodes::displayName(raw);
        d.ip = entry.address;
        d.address = QHostAddress(entry.address).toString();
        d.id[0] = entry.id[0];
        d.id[1] = entry.id[1];
        found << d;
    }
    return found;
}

DeviceSession::Result DeviceSession::readAddress(const QString &text, QHostAddress *address, QString *error)
{
    *address = AddressRules::parse(text);
    if (!address->isNull())
        return Ok;
    *error = QStringLiteral("invalid address '%1': four decimal numbers 0-255 joined by dots expected").arg(text);
    return BadInput;
}

DeviceSession::Result DeviceSession::checkTarget(const QHostAddress &address, QString *error)
{
    const AddressRules::TargetProblem problem =
        AddressRules::checkTarget(address.toIPv4Address(), AddressRules::localSubnets());
    if (problem == AddressRules::TargetProblem::None)
        return Ok;
    *error = AddressRules::targetProblemText(problem, address);
    return BadInput;
}

void DeviceSession::selectAddress(const QHostAddress &address)
{
    select(address, id[0], id[1]);
}

void DeviceSession::select(const QHostAddress &address, quint8 id4, quint8 id5)
{
    id[0] = id4;
    id[1] = id5;
    // The link keeps the address as text and reads it again: the canonical
    // text of the number reads back as exactly that number.
    data.select_device(QHostAddress(address.toIPv4Address()).toString(), id4, id5);
}

std::optional<StatusReport> DeviceSession::readReport(int timeoutMs)
{
    DeviceRead read(data, timeoutMs);
    waitFor(&read, &DeviceRead::finished, timeoutMs + ReadMarginMs);
    return read.reports().value(0);
}

void DeviceSession::pause(int ms)
{
    listen(ms);
}
