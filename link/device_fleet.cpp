/*
 * Drives many devices over one link. The constructor has it watch all member addresses, sendTo
 * aims it at one member before running the caller's function, and read starts a DeviceRead over
 * the chosen members.
 */
#include "device_fleet.h"

DeviceFleet::DeviceFleet(const QVector<Member> &list) : members(list)
{
    QList<quint32> addresses;
    for (const Member &m : members)
        addresses << m.address;
    data.watchFleet(addresses);
}

void DeviceFleet::sendTo(int member, const std::function<void(Vanto7356_workdata &)> &send)
{
    const Member &m = members.at(member);
    // Nowhere to send: the system would deliver to this very host.
    if (m.address == 0)
        return;
    // Must precede send; the link is not aimed back afterwards.
    data.aimAt(m.address, m.id[0], m.id[1]);
    send(data);
}

std::unique_ptr<DeviceRead> DeviceFleet::read(int timeoutMs, const QVector<int> &which)
{
    QVector<int> asked = which;
    if (asked.isEmpty())
        for (int i = 0; i < members.size(); ++i)
            asked << i;
    return std::make_unique<DeviceRead>(data, members, asked, timeoutMs);
}
