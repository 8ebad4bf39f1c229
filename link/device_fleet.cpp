#include "device_fleet.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTimer>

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
    data.aimAt(m.address, m.id[0], m.id[1]);
    send(data);
}

QVector<std::optional<StatusReport>> DeviceFleet::readAll(int timeoutMs)
{
    QVector<int> all;
    for (int i = 0; i < members.size(); ++i)
        if (members.at(i).address != 0)
            all << i;
    return readAll(all, timeoutMs);
}

QVector<std::optional<StatusReport>> DeviceFleet::readAll(const QVector<int> &which, int timeoutMs)
{
    QVector<std::optional<StatusReport>> reports(members.size());
    QHash<quint32, int> waiting; // address -> member
    for (const int i : which)
        if (members.at(i).address != 0)
            waiting.insert(members.at(i).address, i);
    if (waiting.isEmpty())
        return reports;

    QEventLoop loop;
    const auto ask = [&] {
        for (auto i = waiting.cbegin(); i != waiting.cend(); ++i)
            sendTo(i.value(), [](Vanto7356_workdata &link) { link.send_read_all(); });
    };
    const QMetaObject::Connection taken =
        QObject::connect(&data, &Vanto7356_workdata::reportFrom, &loop, [&](quint32 address, const QByteArray &frame) {
            const auto member = waiting.find(address);
            if (member == waiting.end())
                return;
            const std::optional<StatusReport> report = StatusReport::fromFrame(frame);
            if (!report)
                return;
            reports[member.value()] = report;
            waiting.erase(member);
            if (waiting.isEmpty())
                loop.quit();
        });
    QTimer again;
    again.setInterval(RetryMs);
    QObject::connect(&again, &QTimer::timeout, &loop, ask);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    ask();
    again.start();
    loop.exec();
    QObject::disconnect(taken);
    return reports;
}

void DeviceFleet::pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
