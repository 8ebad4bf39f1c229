#pragma once

#include "settings_record.h"

#include <QHash>
#include <QObject>
#include <QVector>

#include <optional>

class QTimer;
class Vanto7356_workdata;

// Reads devices, then lets the caller go on: a read-all to each, until each
// has reported or the time is up, and then `finished`. It never waits
// itself; qx7316ctl, which may block, waits for `finished`. Only reports
// that arrive after the request count. It asks on the next turn of the event
// loop, so a caller connects to `finished` first.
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

    // The device the link has selected, asked once.
    DeviceRead(Vanto7356_workdata &link, int timeoutMs, QObject *parent = nullptr);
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
    void ask();
    void take(quint32 address, const StatusReport &report);
    void finish();

    Vanto7356_workdata &m_link;
    QVector<Member> m_members;
    QHash<quint32, int> m_waiting; // address -> member; 0 for the selected device
    QVector<std::optional<StatusReport>> m_reports;
    QTimer *m_again = nullptr;
    QTimer *m_deadline;
    bool m_finished = false;
};
