#pragma once

// What every qx7316ctl command shares: output, the devices a call names,
// and one result per device.

#include "device_fleet.h"
#include "device_settings.h"
#include "device_session.h"
#include "expected_devices.h"
#include "settings_record.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>
#include <QVector>

#include <optional>

constexpr int DefaultScanTimeout = 1500;
constexpr int DefaultReportTimeout = 2000;
// How long a device gets to take a change before it is read back.
constexpr int SettleMs = 100;

QTextStream &out();
void tell(const QString &message);
int fail(int code, const QString &message);

struct Context {
    QCommandLineParser &parser;
    QStringList args;             // positional arguments after the command
    QList<QHostAddress> targets;  // --address: where a scan asks
    int timeout = -1;             // -1: the command's default
    bool verify = true;           // read a changed device back
    bool all = false;             // --all: every device a scan finds
    bool yes = false;             // --yes: --all may change devices
    bool json = false;            // --json
    bool expecting = false;       // --expect: the devices below must answer
    QVector<ExpectedDevice> expected = {};

    bool isSet(const char *option) const { return parser.isSet(QString::fromLatin1(option)); }
    QString value(const char *option) const { return parser.value(QString::fromLatin1(option)); }
    int scanTimeout() const { return timeout >= 0 ? timeout : DefaultScanTimeout; }
    int reportTimeout() const { return timeout >= 0 ? timeout : DefaultReportTimeout; }
};

// One device a call names.
struct Target {
    QString given;      // as typed, or the address for --all
    quint32 ip = 0;     // 0: a name that no scan found
    quint8 id[2] = {0, 0};
    QString name;       // as the scan listed it or the device reports it
    bool unexpected = false; // answered, but --expect does not list it

    QString address() const { return ip ? QHostAddress(ip).toString() : given; }
    QString label() const;  // "10.0.0.5 (STUDIO_A)"
    // Why a name has no address: no device by that name answered the scan.
    QString notFound(int scanTimeoutMs) const;
};

// The devices of a call: the DEVICE arguments, or with --all every device
// a scan finds (in address order); with --expect, every expected device
// besides (a silent one is a device that does not answer), and a device
// found that the list lacks is marked unexpected. Every address is read and checked before
// anything is sent: one bad DEVICE refuses the whole call. A name no scan
// finds stays in the list without an address (it does not answer). 0, or the
// exit code with the reason told.
int resolveTargets(Context &c, const QStringList &devices, QVector<Target> *targets);

// --all changes devices only with --yes: without it, lists them and refuses.
int requireYes(const Context &c, const QVector<Target> &targets, const char *what);

// True when the output is one device's, as a single DEVICE argument has it.
bool oneDevice(const Context &c, const QVector<Target> &targets);

// A setting's value as every command's --json carries it: an on/off
// setting as true or false, an item that is a number as that number, any
// other item or a text as a string (no quotes added), null for a list
// value outside its list.
QJsonValue settingJson(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &value);

// A setting a device reports otherwise than it was sent.
struct Mismatch {
    QString key;
    QString sentText;     // as a person reads it: texts in quotes
    QString reportedText;
    QJsonValue sent;      // as settingJson has it
    QJsonValue reported;

    static Mismatch of(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &sent,
                       const DeviceSettings::Value &reported);
    // "KEY: sent X, the device reports Y"
    QString text() const;
    QJsonObject json() const; // {"key", "sent", "reported"}
};

// How one device's part of a call ended.
struct Outcome {
    int code = 0;
    QStringList problems;  // why it did not end well
    QStringList notes;     // what was done
    bool readBack = false; // read back after a change: `mismatches` is its verdict
    QVector<Mismatch> mismatches;
};

// The worst of the devices' exit codes: bad input, then a local failure,
// then no answer, then other values, then done.
int worst(const QVector<int> &codes);

// A device's object in every command's --json output: "address", "name"
// and "result" (ok, differs, no-answer, failed or refused, as the
// tab-separated lines word it). An unknown name is null; a name that no scan
// found has a null address and the name as typed. Every device of a call
// gets its object, in the order of the devices, whether it answered or not;
// a command adds what it read to the objects of the devices that answered.
QJsonObject deviceJson(const Target &t, int code);

// Prints the outcomes: with one device the notes on stdout and each
// problem on stderr; with several one line per device on stdout,
// "ADDRESS<TAB>NAME<TAB>STATUS<TAB>DETAIL"; with --json an array of one
// object per device (deviceJson with "exit", "notes" and "problems", and
// for a device read back after a change "differences": one object per
// mismatch).
// Returns the worst code.
int report(const Context &c, const QVector<Target> &targets, const QVector<Outcome> &outcomes);

// Why reports cannot come in here; empty when they can. Where another copy
// holds the port without sharing it, waits up to waitMs for it to end.
QString portFailure(Vanto7356_workdata &link, int waitMs);

// A fleet of these targets, member i for target i.
QVector<DeviceFleet::Member> fleetMembers(const QVector<Target> &targets);

// Reads every target with an address at once. A target that does not answer
// gets NoAnswer with "no answer from ADDRESS within MS ms" and `silence`
// after it; a target without an address gets NoAnswer for its name. Names
// the devices report fill in the targets' names. 0, or Failed when reports
// cannot come in here (told).
int readTargets(const Context &c, DeviceFleet &fleet, QVector<Target> &targets,
                QVector<std::optional<StatusReport>> *reports, QVector<Outcome> *outcomes,
                const QString &silence = QString());

// A reading call's devices and what each reported.
struct Readings {
    QVector<Target> targets;
    QVector<std::optional<StatusReport>> reports;
    QVector<Outcome> outcomes;
};

// Tells on stderr of every device the --expect list lacks.
void tellUnexpected(const QVector<Target> &targets);

// Resolves the DEVICEs (or --all) and reads every one of them once.
int readDevices(Context &c, const QStringList &devices, Readings *r);

// Checks every value of a settings file before any device is asked (which
// device's values complete it is known only once each answers). 0, or
// BadInput with the reason told.
int checkFile(const QString &path);
