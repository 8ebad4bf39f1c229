#pragma once

#include "sim_options.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class SimBroadcastListener;
class SimDevice;

// Many devices in one process, each on its own address with its own name
// and settings, answering exactly as that many separate simulators would.
// They share the options (port, firmware, faults) and one broadcast
// listener: one socket per device plus one per broadcast address.
class SimFleet : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxDevices = 254;

    // The addresses of `count` devices from `first` on: first, first + 1 and
    // so on, all in first's /24 and each ending in 1 to 254. False with the
    // reason when the range does not fit.
    static bool addressRange(const QHostAddress &first, int count, QList<QHostAddress> *out, QString *why);
    // A fleet's addresses: one each, IPv4, none twice. A single device may
    // also listen on all addresses.
    static bool checkAddresses(const QList<QHostAddress> &addresses, QString *why);
    // The name of device `number` (1..count): the base alone for one device,
    // else the base, "_" and the number in two digits (three past 99).
    static QString deviceName(const QString &base, int number, int count);

    // `common` holds what every device shares, its name serving as the base;
    // its bind address is replaced by each device's own.
    SimFleet(const SimDeviceOptions &common, const QList<QHostAddress> &addresses, QObject *parent = nullptr);

    // Starts every device; on the first failure none is left listening.
    bool start(QString *error = nullptr);
    void stop();

    int size() const { return members.size(); }
    SimDevice *device(int index) const { return members.at(index); }
    const QList<SimDevice *> &devices() const { return members; }
    // The sockets the fleet listens for broadcasts on, for all its devices.
    int broadcastSockets() const;

private:
    QList<QHostAddress> addresses;
    QList<SimDevice *> members;
    SimBroadcastListener *broadcasts;
};
