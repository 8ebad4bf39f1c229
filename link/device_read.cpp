/*
 * Sends read-all requests over a link and collects the reports until none is outstanding or the
 * deadline fires; both ends meet in finish(), which emits its signal once. m_waiting drives the
 * exchange: take() removes an address when its report arrives, and ask() addresses only what is
 * left. The form for one selected device keeps m_members empty and waits under address 0, so both
 * forms share one path.
 */
#include "device_read.h"

#include "vanto7356_workdata.h"

#include <QTimer>

DeviceRead::DeviceRead(Vanto7356_workdata &link, int timeoutMs, const std::function<void()> &ask,
                       QObject *parent)
    : QObject(parent), m_link(link), m_ask(ask), m_reports(1), m_deadline(new QTimer(this))
{
    m_waiting.insert(0, 0);
    connect(&m_link, &Vanto7356_workdata::statusReport, this,
            [this](const StatusReport &report) { take(0, report); });
    m_deadline->setSingleShot(true);
    m_deadline->setInterval(timeoutMs);
    connect(m_deadline, &QTimer::timeout, this, &DeviceRead::finish);
    begin();
}

DeviceRead::DeviceRead(Vanto7356_workdata &link, const QVector<Member> &members, const QVector<int> &which,
                       int timeoutMs, QObject *parent)
    : QObject(parent), m_link(link), m_members(members), m_reports(members.size()), m_again(new QTimer(this)),
      m_deadline(new QTimer(this))
{
    // If two members share an address, the later index replaces the earlier one and alone gets the
    // report.
    for (const int i : which)
        if (members.at(i).address != 0)
            m_waiting.insert(members.at(i).address, i);
    connect(&m_link, &Vanto7356_workdata::statusReportFrom, this, &DeviceRead::take);
    m_again->setInterval(RetryMs);
    connect(m_again, &QTimer::timeout, this, &DeviceRead::ask);
    m_deadline->setSingleShot(true);
    m_deadline->setInterval(timeoutMs);
    connect(m_deadline, &QTimer::timeout, this, &DeviceRead::finish);
    begin();
}

void DeviceRead::begin()
{
    // Nobody to ask: done, once the caller has had a turn to connect.
    if (m_waiting.isEmpty()) {
        QTimer::singleShot(0, this, &DeviceRead::finish);
        return;
    }
    m_deadline->start();
    if (m_again)
        m_again->start();
    ask();
}

void DeviceRead::ask()
{
    if (m_members.isEmpty()) {
        if (m_ask)
            m_ask();
        else
            m_link.send_read_all();
        return;
    }
    for (auto i = m_waiting.cbegin(); i != m_waiting.cend(); ++i) {
        const Member &m = m_members.at(i.value());
        m_link.aimAt(m.address, m.id[0], m.id[1]);
        m_link.send_read_all();
    }
}

void DeviceRead::take(quint32 address, const StatusReport &report)
{
    if (m_finished)
        return;
    const auto member = m_waiting.find(address);
    if (member == m_waiting.end())
        return;
    // Stored before the erase, which invalidates the iterator holding the index. A second report
    // from the same address finds no entry and is dropped.
    m_reports[member.value()] = report;
    m_waiting.erase(member);
    if (m_waiting.isEmpty())
        finish();
}

void DeviceRead::finish()
{
    if (m_finished)
        return;
    // Set before the signal, so a slot that checks isFinished() sees true and a repeated call
    // returns early.
    m_finished = true;
    m_deadline->stop();
    if (m_again)
        m_again->stop();
    disconnect(&m_link, nullptr, this, nullptr);
    emit finished();
}
