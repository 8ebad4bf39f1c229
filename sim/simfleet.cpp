/*
 * Builds one simulated device per address, all hearing broadcasts through a single shared
 * listener, and starts and stops them as one unit. The constructor takes its address list
 * unchecked, so a bad list shows up as a failed start() and not at construction. start() checks
 * the list before it touches a device, then brings the devices up in list order and undoes
 * everything at the first failure. The static helpers use no fleet state and hand their reason
 * back through `why`, which must not be null.
 */
#include "simfleet.h"

#include "device_settings.h"
#include "sim_transport.h"
#include "simdevice.h"

#include <utility>

bool SimFleet::addressRange(const QHostAddress &first, int count, QList<QHostAddress> *out, QString *why)
{
    bool ok = false;
    const quint32 start = first.toIPv4Address(&ok);
    // The protocol test is needed besides `ok`: an IPv4-mapped IPv6 address also converts to an
    // IPv4 number.
    if (!ok || first.protocol() != QAbstractSocket::IPv4Protocol) {
        *why = QStringLiteral("%1 is not an IPv4 address").arg(first.toString());
        return false;
    }
    if (count < 1 || count > MaxDevices) {
        *why = QStringLiteral("the number of devices must be 1 to %1, not %2").arg(MaxDevices).arg(count);
        return false;
    }
    // Within one /24 and never its .0 or .255: those are no device's address.
    const int last = int(start & 0xFF);
    if (last < 1 || last > 254) {
        *why = QStringLiteral("%1 is no device's address: the last number must be 1 to 254").arg(first.toString());
        return false;
    }
    // From .250, 5 devices end at 254 and fit; 6 would end at 255 and are refused.
    if (last + count - 1 > 254) {
        *why = QStringLiteral("%1 devices from %2 would run past %3: the last number of each address must be "
                              "1 to 254 within one /24")
                   .arg(count)
                   .arg(first.toString(), QHostAddress((start & 0xFFFFFF00u) | 254u).toString());
        return false;
    }
    // Written only after every check has passed, so a refused range leaves the caller's list as it
    // was.
    out->clear();
    for (int i = 0; i < count; ++i)
        out->append(QHostAddress(start + quint32(i)));
    return true;
}

bool SimFleet::checkAddresses(const QList<QHostAddress> &addresses, QString *why)
{
    if (addresses.isEmpty() || addresses.size() > MaxDevices) {
        *why = QStringLiteral("a fleet has 1 to %1 devices, not %2").arg(MaxDevices).arg(addresses.size());
        return false;
    }
    if (addresses.size() == 1)
        return true;
    for (int i = 0; i < addresses.size(); ++i) {
        const QHostAddress &a = addresses.at(i);
        bool ok = false;
        const quint32 ip = a.toIPv4Address(&ok);
        // Each device answers from its own address: "all addresses" is none.
        if (!ok || a.protocol() != QAbstractSocket::IPv4Protocol || ip == 0 || ip == 0xFFFFFFFFu
            || a.isMulticast()) {
            *why = QStringLiteral("%1 is not one device's IPv4 address").arg(a.toString());
            return false;
        }
        // indexOf() gives the first equal entry, so for A, B, A the third has i = 2 but index 0
        // and is refused.
        if (addresses.indexOf(a) != i) {
            *why = QStringLiteral("%1 is given twice").arg(a.toString());
            return false;
        }
    }
    return true;
}

QString SimFleet::deviceName(const QString &base, int number, int count)
{
    if (count <= 1)
        return base;
    // The width follows the fleet's size, not the number: device 7 is "_07" among 12 and "_007"
    // among 100.
    return QStringLiteral("%1_%2").arg(base).arg(number, count > 99 ? 3 : 2, 10, QLatin1Char('0'));
}

// The fleet is the QObject parent of the listener and of each device, so they are deleted with it.
SimFleet::SimFleet(const SimDeviceOptions &common, const QList<QHostAddress> &addresses, QObject *parent)
    : QObject(parent), addresses(addresses), broadcasts(new SimBroadcastListener(this))
{
    for (int i = 0; i < addresses.size(); ++i) {
        SimDeviceOptions options = common;
        options.bindAddress = addresses.at(i);
        options.name = deviceName(common.name, i + 1, addresses.size());
        auto *device = new SimDevice(options, this);
        device->shareBroadcastListener(broadcasts);
        members << device;
    }
}

bool SimFleet::start(QString *error)
{
    QString why;
    if (!checkAddresses(addresses, &why)) {
        if (error)
            *error = why;
        return false;
    }
    for (SimDevice *device : std::as_const(members)) {
        // Numbered names keep to the rule the tool's name field has.
        const QString name = device->options().name;
        // Only a checked name and a successful start reach `continue`; either failure leaves its
        // reason in `why` and falls through to the cleanup.
        if (members.size() > 1 && !DeviceSettings::checkDeviceName(name, &why)) {
            why = QStringLiteral("device name %1 %2").arg(name, why);
        } else if (device->start(&why)) {
            continue;
        }
        // Stops all members, including those whose start was not reached yet.
        stop();
        if (error)
            *error = why;
        return false;
    }
    return true;
}

void SimFleet::stop()
{
    for (SimDevice *device : std::as_const(members))
        device->stop();
}

int SimFleet::broadcastSockets() const
{
    return broadcasts->socketCount();
}
