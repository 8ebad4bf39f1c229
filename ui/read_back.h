#pragma once

#include "device_settings.h"
#include "status_line.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QTimer;
class QWidget;
class Vanto7356_workdata;
struct StatusReport;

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
    // For each report: names what the device did not take (empty when it
    // took everything, or when the report does not answer a read-back) and
    // ends the read-back it answers.
    StatusLine::Message take(const StatusReport &report);
    // Another device: the changes made so far are not its.
    void forget();

signals:
    // Changes went out, and neither they nor their read-back got an answer
    // within the link's reply time.
    void notAnswering();

private:
    void commandSent();
    void settingSent(const DeviceSettings::CliEntry &entry);

    Vanto7356_workdata *m_link;
    ShownValue m_shown;
    QStringList m_pendingKeys; // changed since the device last reported
    bool m_readBackSent = false;
    bool m_on = true;
    QTimer *m_pause;       // runs from the last change to the read-back
    QTimer *m_answerWatch; // runs from the first change to the report that answers
    QTimer *m_poll;
};
