#pragma once

#include "settings_record.h"
#include "status_line.h"
#include "vanto7356_workdata.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QPushButton;
class QWidget;

// The one whole-device action that runs (Load Defaults, Load Settings, Save
// Settings, Save to Custom, the network Apply, the whole-record Apply), and
// the steps they share: read the device, ask, show the button's active face,
// send a whole record, say how it ended. It goes on step by step from
// signals and timers, never from a nested event loop, so a press while it
// reads, asks or pauses is seen here, and refused.
class DeviceAction : public QObject
{
    Q_OBJECT

public:
    // What an action needs of the rest of the window.
    struct Window {
        QWidget *widget = nullptr; // parent of the questions and file dialogs
        std::function<void(const StatusLine::Message &)> tell;   // the status line
        std::function<QList<quint32>()> listedAddresses;         // the device list's devices
        std::function<QString(const QString &address)> listedName; // empty when not listed
        std::function<void()> askDevice;                         // a read-all, as the read-back sends it
        std::function<bool()> deviceSilent;                      // the link said it is not answering
        // The selected device's settings and firmware as its last report showed them.
        std::function<std::optional<SettingsRecord>()> shownRecord;
        std::function<QString()> shownFirmware;
        // The settings the pages show, and putting a record into them without
        // sending anything (the action sends it whole).
        std::function<SettingsRecord()> widgetsRecord;
        std::function<void(const SettingsRecord &)> showRecord;
        QPushButton *recordButton = nullptr; // the whole-record Apply: its face shows while a record leaves
    };

    // Every timing of an action, so that tests can shorten them.
    struct Times {
        int faceMs = 200; // the button's active face before the action acts
        int replyMs = Vanto7356_workdata::ReplyTimeoutMs; // how long the device has to answer a read
        int moveRetryMs = 1000; // spacing of the asks at a moved device's new address
        int moveAttempts = 8;   // asks there before the old address is asked
    };

    DeviceAction(Vanto7356_workdata *link, Window window, QObject *parent = nullptr);

    void setTimes(const Times &times) { m_times = times; }
    const Times &times() const { return m_times; }
    // Whether the actions ask before they act.
    void setConfirm(bool on) { m_confirm = on; }

    bool running() const { return bool(m_current); }

    // Starts the action named unless another one runs; then nothing of it
    // happens and the status line names the running one. Texts are worded
    // when they are shown, so they follow a language switch.
    bool begin(const StatusLine::Message &name);
    // The action is over; a pending step is dropped.
    void end();
    // The line that says how the action went ends it.
    void finish(const StatusLine::Message &line);
    // The user said no: the line names the action and the device.
    void cancelled(const StatusLine::Message &action, const QString &label);

    // "NAME (ADDRESS)" of the selected device, or its address when unlisted.
    QString deviceLabel() const;
    // The listed name of the device at `address`, or the address.
    QString deviceName(const QString &address) const;
    Vanto7356_workdata *link() const { return m_link; }
    const Window &window() const { return m_window; }

    // Reads the selected device, then `then` once its report is shown; else
    // the action ends saying why (no device, or no answer): nothing is sent
    // to a device that is not there.
    void whenDeviceReady(const std::function<void()> &then);
    // Asks (unless asking is off) and goes on with `yes` or `no`.
    void confirm(const StatusLine::Message &question, const std::function<void()> &yes,
                 const std::function<void()> &no);
    // The question box itself (Yes, or Cancel by default), named for tests,
    // worded in the language installed when it opens; `then` learns whether
    // the answer was Yes.
    void ask(const StatusLine::Message &question, const QString &objectName, const std::function<void(bool)> &then);
    // Opens `dialog` (window-modal) and calls next with its result once it
    // is finished.
    void openDialog(QDialog *dialog, const std::function<void(int)> &next);
    // The pause that lets the button's active face be seen.
    void pause(const std::function<void()> &next);
    // The button's active face for a moment, the action, the normal face, then `then`.
    void pressButton(QPushButton *button, const std::function<void()> &action, const std::function<void()> &then);
    // Sends `record` whole, behind the whole-record Apply's face. Taken
    // before the pause: a report that arrives meanwhile changes nothing of it.
    void sendRecord(const SettingsRecord &record, const std::function<void()> &then);
    // `button`'s face, the record put into the pages, the pages' record sent
    // whole, the normal face, then `then`: what a load does.
    void loadRecord(QPushButton *button, const SettingsRecord &record, const std::function<void()> &then);

private:
    // Sends the read-all, then calls next(true) at the device's report,
    // next(false) when none came within the reply time and the link has said
    // the device is silent.
    void ifAnswering(const std::function<void()> &then);
    void readDevice(const std::function<void(bool)> &next);
    // Owns the connections and the timer of the step that waits, so that a
    // step ends once, and not at all after finish().
    QObject *newStep();
    bool takeStep(const QObject *step);

    Vanto7356_workdata *m_link;
    Window m_window;
    Times m_times;
    bool m_confirm = true;
    StatusLine::Message m_current; // the running action's name; empty when none runs
    QPointer<QObject> m_step;
};
