#pragma once

#include "settings_record.h"
#include "vanto7356_workdata.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// A device as the scan lists it.
struct FoundDevice {
    QString name;    // as the window shows it
    QString rawName; // as the device answered
    QString address;
    quint8 id[2] = {0, 0};
};

// The program's side of the link: scans, chooses the one device named on the
// command line and waits for its status report. Every wait is bounded.
class DeviceSession
{
public:
    enum Result { Ok = 0, Failed = 1, BadInput = 2, NoAnswer = 3 };

    // Lists the devices that answer within timeoutMs; no targets: the
    // library's own (the broadcast address).
    static QList<FoundDevice> scan(const QList<QHostAddress> &targets, int timeoutMs);

    // A dotted address is used as it is; anything else is a name that a scan
    // must find exactly once.
    Result select(const QString &device, const QList<QHostAddress> &targets, int scanTimeoutMs,
                  QString *error);

    // Asks the selected device for its settings and waits for the report.
    std::optional<StatusReport> readReport(int timeoutMs);

    Vanto7356_workdata &link() { return data; }
    QString address() const { return data.deviceAddress(); }

private:
    Vanto7356_workdata data;
};

// True when the text looks like an address (digits and dots only), whether
// or not it is a valid one.
bool looksLikeAddress(const QString &text);
