#pragma once

#include "device_fleet.h"
#include "settings_record.h"
#include "vanto7356_workdata.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>
#include <QList>
#include <QString>

#include <optional>

// A device as the scan lists it.
struct FoundDevice {
    QString name;    // as the window shows it
    QString rawName; // as the device answered
    QString address;
    quint32 ip = 0;  // the address that answered, as a number
    quint8 id[2] = {0, 0};
};

// The program's side of the link: scans, chooses the one device named on the
// command line and waits for its status report. Every wait is bounded.
class DeviceSession
{
public:
    // WouldChange: a dry run found something to send; it leaves as 1, as
    // diff(1) has a difference.
    enum Result { Ok = 0, Failed = 1, BadInput = 2, NoAnswer = 3, Differs = 4, WouldChange = 5 };

    // Lists the devices that answer within timeoutMs; no targets: the
    // library's own (the broadcast address).
    static QList<FoundDevice> scan(const QList<QHostAddress> &targets, int timeoutMs);

    // Reads an address as the user typed it: four decimal numbers, nothing
    // else. BadInput with the reason for any other spelling.
    static Result readAddress(const QString &text, QHostAddress *address, QString *error);
    // Whether a command may go to this address: one device, never a group
    // of them. BadInput with the reason.
    static Result checkTarget(const QHostAddress &address, QString *error);

    // Talks to this device from now on (an address resolveTargets checked).
    void select(const QHostAddress &address, quint8 id4, quint8 id5);
    // Talks to another address from now on, with the same identification bytes.
    void selectAddress(const QHostAddress &address);

    // Asks the selected device for its settings and waits for the report.
    std::optional<StatusReport> readReport(int timeoutMs);
    // Runs the event loop for ms without taking reports: what was sent
    // before gets time to take effect, and late answers to earlier requests
    // are left behind.
    static void pause(int ms);

    Vanto7356_workdata &link() { return data; }
    QString address() const { return data.deviceAddress(); }

private:
    Vanto7356_workdata data;
    quint8 id[2] = {0, 0};
};

// qx7316ctl's one timed wait, the only place it blocks: runs the event loop
// until `sender` emits `signal`, or for ms (answers are taken in meanwhile).
template <class Sender, class Signal>
void waitFor(const Sender *sender, Signal signal, int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (sender)
        QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

// Reads the fleet's members `which` (every member with an address when
// empty) and waits for them: one entry per member, empty for the silent.
QVector<std::optional<StatusReport>> readAll(DeviceFleet &fleet, int timeoutMs, const QVector<int> &which = {});

// True when the text is meant as an address (digits and dots, or any text
// the system would take for an address), whether or not it is a valid one.
bool looksLikeAddress(const QString &text);
