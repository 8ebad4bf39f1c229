#pragma once

#include <QHostAddress>
#include <QString>

class QUdpSocket;

// Binds a UDP socket so that sockets of the same user, and only those, may
// bind the same port beside it: the simulator on 127.0.0.2:7000 beside the
// tool on 0.0.0.0:7000, the tool's device socket beside its shared one. On
// Linux that is SO_REUSEPORT without SO_REUSEADDR: the kernel lets sockets
// share a port through SO_REUSEPORT only when they belong to one effective
// user, while SO_REUSEADDR would let any local user bind the port, connect
// to the device and take its reports. Elsewhere Qt's address sharing, as
// before. On Windows see port_sharing_win.cpp. False with the reason in
// `error`.
bool bindSharedWithOwnUser(QUdpSocket &socket, const QHostAddress &address, quint16 port,
                           QString *error = nullptr);

// The folder of the lock file that says which copy of the tool holds port
// 7000: one only the user can write to, so nobody else can put a file in the
// lock's place. The user's runtime folder on Linux, the user's local
// application data on Windows. Empty when there is none.
QString portLockFolder();

// That folder as a message names it, where this system has it: an English
// source text of the "PortLock" context, for QCoreApplication::translate.
const char *portLockPlace();
