#pragma once

#include "device_read.h"
#include "vanto7356_workdata.h"

#include <QVector>

#include <functional>
#include <memory>

// Many devices at once from the one socket of port 7000, without a thread
// per device: every read covers all of them, so a device that does not
// answer holds the others up no longer than the timeout.
class DeviceFleet
{
public:
    using Member = DeviceRead::Member;
    static constexpr int RetryMs = DeviceRead::RetryMs;

    explicit DeviceFleet(const QVector<Member> &members);

    Vanto7356_workdata &link() { return data; }
    int size() const { return members.size(); }

    // Asks the members `which` (indexes; every member with an address when
    // empty) for their settings; the read says when all have answered or
    // timeoutMs has passed.
    std::unique_ptr<DeviceRead> read(int timeoutMs, const QVector<int> &which = {});

    // Sends to one member: `send` runs with the link aimed at it.
    void sendTo(int member, const std::function<void(Vanto7356_workdata &)> &send);

private:
    QVector<Member> members;
    Vanto7356_workdata data;
};
