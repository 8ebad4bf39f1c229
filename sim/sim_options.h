#pragma once

#include <QHostAddress>
#include <QString>

// Ways to misbehave on purpose, so that the tool can be tried against a
// device and a network that are less than perfect. All off by default.
struct SimFaults {
    int dropPercent = 0;          // lose this share (0-100) of the datagrams sent
    quint32 dropSeed = 1;         // the losses follow this seed, run after run
    bool duplicateAnswers = false; // send every answer twice
    bool corruptAnswers = false;  // change one byte of every answer: bad checksum
    int reportPieces = 1;         // send each status report in this many datagrams
    int junkBytes = 0;            // a datagram of this many junk bytes before each report
    int delayMs = 0;              // answer this much later
    bool discoveryTwice = false;  // answer each discovery request twice
    bool otherSourcePort = false; // answer from a second socket, another port
    int stopAfterReports = -1;    // fall silent after this many reports (-1: never)
    bool ignoreCommands = false;  // take commands without applying them (still answers)
};

struct SimDeviceOptions {
    QHostAddress bindAddress = QHostAddress(QHostAddress::Any);
    quint16 port = 7000;         // 0 picks a free port (tests)
    quint16 reportPort = 7000;   // the tool receives status reports here only
    QString name = QStringLiteral("QX7316"); // 1..22 Latin-1 characters, no '-'
    quint8 firmware[2] = {12, 34};           // shown by the tool as "Ver 1.2.3.4"
    bool splitReports = false;   // send each status report in two datagrams
    bool mute = false;           // answer nothing, still apply commands
    SimFaults faults;
};
