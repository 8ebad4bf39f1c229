#pragma once

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;
class Vanto7356_workdata;

// The one whole-device action that runs (Load Defaults, Load Settings, Save
// Settings, Save to Custom, the network Apply, the whole-record Apply). It
// goes on step by step from signals and timers, never from a nested event
// loop, so a press while it reads, asks or pauses is seen here, and refused.
class DeviceAction : public QObject
{
    Q_OBJECT

public:
    explicit DeviceAction(QObject *parent = nullptr);

    // The button's active face before the action acts, and how long the
    // device has to answer a read (tests shorten them).
    void setTimes(int faceMs, int replyMs);

    bool running() const { return !current.first.isEmpty(); }

    // Starts the action named (English, Chinese) unless another one runs;
    // then nothing of it happens and `refused` says which one runs.
    bool begin(const QPair<QString, QString> &name);
    // The action has said how it ended; a pending step is dropped.
    void end();

    // Sends the read-all through `ask`, then calls next(true) at the
    // device's report, next(false) when none came within the reply time
    // and the link has said the device is silent (`silent` tells whether
    // it has said so already).
    void readDevice(Vanto7356_workdata *link, const std::function<void()> &ask,
                    const std::function<bool()> &silent, const std::function<void(bool)> &next);
    // Opens `dialog` (window-modal) and calls next with its result once it
    // is finished.
    void openDialog(QDialog *dialog, const std::function<void(int)> &next);
    // The pause that lets the button's active face be seen.
    void pause(const std::function<void()> &next);

signals:
    void refused(const QString &english, const QString &chinese);

private:
    // Owns the connections and the timer of the step that waits, so that a
    // step ends once, and not at all after end().
    QObject *newStep();
    bool takeStep(const QObject *step);

    QPair<QString, QString> current;
    QPointer<QObject> step;
    int face_ms;
    int reply_ms;
};
