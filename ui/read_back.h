#pragma once

#include "device_settings.h"
#include "settings_record.h"
#include "status_line.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTimer;
class QWidget;
class Vanto7356_workdata;

// The device never acknowledges a command. After the user's changes pause,
// the tool reads the device back and names what it did not take; while a
// device is selected it also reads it every few seconds, so that changes
// made elsewhere show.
class ReadBack : public QObject
{
    Q_OBJECT

public:
    // A setting's value as the pages show it now.
    using ShownValue = std::function<DeviceSettings::Value(const DeviceSettings::CliEntry &)>;

    // How long the user's changes must pause before the device is read back.
    static constexpr int PauseMs = 300;

    ReadBack(Vanto7356_workdata *link, ShownValue shown, QObject *parent = nullptr);

    // The line whose news a change that went well replaces: only when no
    // newer line came after the change went out.
    void setStatusLine(const StatusLine *line) { m_line = line; }
    // Off: changes are not followed (for tests of other things that count every frame).
    void setOn(bool on) { m_on = on; }
    void setPause(int ms);
    // How often the selected device is read; 0: never.
    void setPollInterval(int ms);
    // True while changes wait for their read-back's read-all to leave.
    bool due() const;

    // Reads the device now. After changes this read-all is their read-back:
    // it leaves after every command sent so far, so its report shows them.
    void askDevice();
    // True while a change of this key waits for its read-back: a report that
    // left the device before the change arrived does not show it yet.
    bool holds(const QString &key) const;
    // For each report that answers a read-back: says what the device took
    // and names what it kept (empty for any other report), and ends the
    // read-back.
    StatusLine::Message take(const StatusReport &report);
    // The device fell silent: changes not yet read back are not confirmed.
    void deviceSilent();
    // Another device: the changes made so far are not its.
    void forget();

signals:
    // Changes went out and the device fell silent before it answered their
    // read-back: `line` names them as the user set them and what the device
    // last reported; `last` is that report, for the pages to show again.
    void notConfirmed(const StatusLine::Message &line);
    void showLastReport(const StatusReport &last);

private:
    void commandSent();
    void settingSent(const DeviceSettings::CliEntry &entry);

    QString changesAsSet() const;
    struct Outcome {
        QStringList took;   // "key = value" as the user set it
        QStringList differ; // "key = value" as the device has it
        QString label;      // the device, as lines name it
    };
    Outcome compareAndEnd(const StatusReport &report);
    void end();

    Vanto7356_workdata *m_link;
    std::optional<StatusReport> m_last; // the newest report of this device
    const StatusLine *m_line = nullptr;
    quint64 m_lineAtChange = 0; // the line's serial when the first change left
    ShownValue m_shown;
    QStringList m_pendingKeys; // changed since the device last reported
    bool m_readBackSent = false;
    bool m_on = true;
    QTimer *m_pause;       // runs from the last change to the read-back
    QTimer *m_answerWatch; // runs from the first change to the report that answers
    QTimer *m_poll;
};
