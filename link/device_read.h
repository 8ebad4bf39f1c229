#pragma once

#include "settings_record.h"

#include <QHash>
#include <QObject>
#include <QVector>

#include <functional>
#include <optional>

class QTimer;
class Vanto7356_workdata;

// Reads devices, then lets the caller go on: a read-all to each, until each
// has reported or the time is up, and then `finished`. The one "read, then
// go on" step of the window's whole-device actions, qx7316ctl's session and
// the fleet. It never waits itself; qx7316ctl, which may block, waits for
// `finished`. It asks at once; only reports that arrive after that count.
class DeviceRead : public QObject
{
    Q_OBJECT

public:
    struct Member {
        quint32 address = 0; // 0: not asked
        quint8 id[2] = {0, 0};
    };

    // A read-all that went unanswered is sent again after this long: one
    // lost datagram on a busy plant network is not yet a silent device.
    static constexpr int RetryMs = 500;

    // The device the link has selected, asked once: by `ask` when given
    // (the window's read-all, which its read-back follows), else by a read-all.
    DeviceRead(Vanto7356_workdata &link, int timeoutMs, const std::function<void()> &ask = {},
               QObject *parent = nullptr);
    // The members `which` (indexes) on a link that watches all of them
    // (Vanto7356_workdata::watchFleet), asked again every RetryMs.
    DeviceRead(Vanto7356_workdata &link, const QVector<Member> &members, const QVector<int> &which,
               int timeoutMs, QObject *parent = nullptr);

    bool isFinished() const { return m_finished; }
    // One entry per member (one for the selected device); empty for those
    // not asked or silent.
    const QVector<std::optional<StatusReport>> &reports() const { return m_reports; }

signals:
    void finished();

private:
    void begin();
    void ask();
    void take(quint32 address, const StatusReport &report);
    void finish();

    Vanto7356_workdata &m_link;
    std::function<void()> m_ask;
    QVector<Member> m_members;
    QHash<quint32, int> m_waiting; // address -> member; 0 for the selected device
    QVector<std::optional<StatusReport>> m_reports;
    QTimer *m_again = nullptr;
    QTimer *m_deadline;
    bool m_finished = false;
};
