#pragma once

#include "settings_record.h"
#include "vanto7356_workdata.h"

#include <QVector>

#include <functional>
#include <optional>

// Many devices at once from the one socket of port 7000, without a thread
// per device: every wait covers all of them, so a device that does not
// answer holds the others up no longer than the timeout.
class DeviceFleet
{
public:
    struct Member {
        quint32 address = 0;
        quint8 id[2] = {0, 0};
    };

    // A read-all that went unanswered is sent again after this long: one
    // lost datagram on a busy plant network is not yet a silent device.
    static constexpr int RetryMs = 500;

    explicit DeviceFleet(const QVector<Member> &members);

    Vanto7356_workdata &link() { return data; }
    int size() const { return members.size(); }

    // Asks the members `which` (indexes) for their settings and waits until
    // all have answered or timeoutMs has passed. One entry per member; those
    // not asked or silent stay empty. Only reports that arrive after the
    // request count.
    QVector<std::optional<StatusReport>> readAll(const QVector<int> &which, int timeoutMs);
    QVector<std::optional<StatusReport>> readAll(int timeoutMs);

    // Sends to one member: `send` runs with the link aimed at it.
    void sendTo(int member, const std::function<void(Vanto7356_workdata &)> &send);

    // Lets ms pass without taking reports: commands sent before take effect,
    // and late answers to earlier requests are left behind.
    static void pause(int ms);

private:
    QVector<Member> members;
    Vanto7356_workdata data;
};
