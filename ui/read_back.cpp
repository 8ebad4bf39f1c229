#include "read_back.h"

#include "device_state.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

ReadBack::ReadBack(Vanto7356_workdata *link, ShownValue shown, QObject *parent)
    : QObject(parent), m_link(link), m_shown(std::move(shown)), m_pause(new QTimer(this)),
      m_answerWatch(new QTimer(this)), m_poll(new QTimer(this))
{
    m_pause->setSingleShot(true);
    m_pause->setInterval(PauseMs);
    connect(m_pause, &QTimer::timeout, this, &ReadBack::askDevice);
    m_answerWatch->setSingleShot(true);
    connect(m_answerWatch, &QTimer::timeout, this, [this] {
        if (!m_pendingKeys.isEmpty() || m_readBackSent)
            emit notAnswering();
    });
    connect(m_poll, &QTimer::timeout, this, [this] {
        // Changes in flight are read back on their own.
        if (!m_link->deviceAddress().isEmpty() && !m_pause->isActive())
            askDevice();
    });
    connect(m_link, &Vanto7356_workdata::commandSent, this, &ReadBack::commandSent);
    connect(m_link, &Vanto7356_workdata::settingSent, this, &ReadBack::settingSent);
}

void ReadBack::setPause(int ms)
{
    m_pause->setInterval(ms);
}

void ReadBack::setPollInterval(int ms)
{
    m_poll->stop();
    if (ms > 0) {
        m_poll->setInterval(ms);
        m_poll->start();
    }
}

bool ReadBack::due() const
{
    return m_pause->isActive();
}

void ReadBack::askDevice()
{
    if (!m_pendingKeys.isEmpty() || m_answerWatch->isActive())
        m_readBackSent = true;
    m_pause->stop(); // this read-all is the read-back
    m_link->send_read_all();
}

// Every command restarts the pause, also one that changes no setting (a
// preset, the network), so that a read-all follows each burst.
void ReadBack::commandSent()
{
    if (!m_on)
        return;
    m_readBackSent = false;
    m_pause->start();
    if (!m_answerWatch->isActive()) {
        m_answerWatch->setInterval(m_link->replyTimeout());
        m_answerWatch->start();
    }
}

void ReadBack::settingSent(const DeviceSettings::CliEntry &entry)
{
    // A key past the four inputs (sent as given by a test) has nothing to compare.
    if (m_on && !m_pendingKeys.contains(entry.key) && DeviceSettings::findCliEntry(entry.key))
        m_pendingKeys << entry.key;
}

bool ReadBack::holds(const QString &key) const
{
    return !m_readBackSent && m_pendingKeys.contains(key);
}

StatusLine::Message ReadBack::take(const StatusReport &report)
{
    // Only the answer to a read-all sent after the changes shows their effect.
    if (!m_readBackSent)
        return {};
    QStringList differ;
    for (const QString &key : std::as_const(m_pendingKeys)) {
        const DeviceSettings::CliEntry *e = DeviceSettings::findCliEntry(key);
        const DeviceSettings::Value device = DeviceState::reportedValue(*e, report);
        if (!DeviceState::sameValue(*e, m_shown(*e), device))
            differ << QStringLiteral("%1 = %2").arg(key, DeviceState::shownText(*e, device));
    }
    m_pendingKeys.clear();
    m_readBackSent = false;
    m_answerWatch->stop();
    if (differ.isEmpty())
        return {};
    const QString name = ValueCodes::displayName(report.record.deviceName);
    const QString list = differ.join(QStringLiteral(", "));
    return [name, list] { return tr("%1 kept %2").arg(name, list); };
}

void ReadBack::forget()
{
    m_pendingKeys.clear();
    m_readBackSent = false;
    m_pause->stop();
    m_answerWatch->stop();
}
