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
    // A device already silent says so no more: the watch stands in for the
    // link's, which tells of the next silence itself.
    connect(m_answerWatch, &QTimer::timeout, this, [this] {
        if (m_link->deviceSilent())
            deviceSilent();
    });
    connect(m_poll, &QTimer::timeout, this, [this] {
        // Changes in flight are read back on their own.
        if (!m_link->deviceAddress().isEmpty() && !m_pause->isActive())
            askDevice();
    });
    // Queued, so that it comes after every other part's word on the silence:
    // this line, which also names the changes left unconfirmed, stays.
    connect(
        m_link, &Vanto7356_workdata::deviceAnswering, this,
        [this](bool answering) {
            if (!answering)
                deviceSilent();
        },
        Qt::QueuedConnection);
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
    if (!m_on || m_pendingKeys.contains(entry.key) || !DeviceSettings::findCliEntry(entry.key))
        return;
    if (m_pendingKeys.isEmpty() && m_line)
        m_lineAtChange = m_line->serial();
    m_pendingKeys << entry.key;
}

bool ReadBack::holds(const QString &key) const
{
    return !m_readBackSent && m_pendingKeys.contains(key);
}

namespace {
// At most this many settings are named in a line; more are counted.
constexpr int NamedAtMost = 3;

QString settingText(const DeviceSettings::CliEntry &e, const DeviceSettings::Value &v)
{
    return QStringLiteral("%1 = %2").arg(e.key, DeviceState::shownText(e, v));
}
} // namespace

// The changes waiting for their read-back, as the user set them: the
// typed text included, so that nothing typed goes unsaid.
QString ReadBack::changesAsSet() const
{
    QStringList set;
    for (const QString &key : m_pendingKeys) {
        const DeviceSettings::CliEntry *e = DeviceSettings::findCliEntry(key);
        set << settingText(*e, m_shown(*e));
    }
    return set.join(QStringLiteral(", "));
}

// The changes waiting for their read-back against a report: those it shows
// as the user set them (a text as sent, where the device reports it in
// part) and those it shows otherwise, as the device has them. Ends the wait.
ReadBack::Outcome ReadBack::compareAndEnd(const StatusReport &report)
{
    Outcome out;
    for (const QString &key : std::as_const(m_pendingKeys)) {
        const DeviceSettings::CliEntry *e = DeviceSettings::findCliEntry(key);
        const DeviceSettings::Value device = DeviceState::reportedValue(*e, report);
        const DeviceSettings::Value shown = m_shown(*e);
        if (DeviceState::sameValue(*e, shown, device))
            out.took << settingText(*e, shown);
        else
            out.differ << settingText(*e, device);
    }
    out.label = deviceLabel(ValueCodes::displayName(report.record.deviceName), m_link->deviceAddress());
    end();
    return out;
}

void ReadBack::end()
{
    m_pendingKeys.clear();
    m_readBackSent = false;
    m_answerWatch->stop();
}

StatusLine::Message ReadBack::take(const StatusReport &report)
{
    m_last = report;
    // Only the answer to a read-all sent after the changes shows their effect.
    if (!m_readBackSent)
        return {};
    const Outcome o = compareAndEnd(report);
    const QString label = o.label;
    if (!o.differ.isEmpty()) {
        const QString list = o.differ.join(QStringLiteral(", "));
        return [label, list] { return tr("%1 kept %2").arg(label, list); };
    }
    // Nothing to say for commands that change no setting; a newer line (a
    // refusal, a note on what was sent) stays.
    if (o.took.isEmpty() || (m_line && m_line->serial() != m_lineAtChange))
        return {};
    // The news of a change that went well replaces an older line.
    if (o.took.size() > NamedAtMost) {
        const int count = o.took.size();
        return [label, count] { return tr("%1 took %2 changes").arg(label).arg(count); };
    }
    const QString list = o.took.join(QStringLiteral(", "));
    return [label, list] { return tr("%1 took %2").arg(label, list); };
}

void ReadBack::deviceSilent()
{
    if (m_pendingKeys.isEmpty())
        return;
    const QString set = changesAsSet();
    QString label = m_link->deviceAddress();
    QString last;
    if (m_last) {
        const Outcome o = compareAndEnd(*m_last);
        label = o.label;
        last = o.differ.join(QStringLiteral(", "));
    } else {
        end();
    }
    if (last.isEmpty()) {
        emit notConfirmed([label, set] { return tr("%1 is not answering: %2 not confirmed").arg(label, set); });
        return;
    }
    emit notConfirmed([label, set, last] {
        return tr("%1 is not answering: %2 not confirmed — it last reported %3").arg(label, set, last);
    });
    emit showLastReport(*m_last);
}

void ReadBack::forget()
{
    m_last.reset();
    m_pause->stop();
    end();
}
