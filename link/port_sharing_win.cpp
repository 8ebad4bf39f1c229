#include "port_sharing.h"

#include <QDir>
#include <QStandardPaths>
#include <QUdpSocket>

#include <windows.h>

namespace {

// Wine runs the program on Linux sockets: ntdll tells by a function of its own.
bool runsUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

bool bindSharedWithOwnUser(QUdpSocket &socket, const QHostAddress &address, quint16 port, QString *error)
{
    // Windows keeps a port bound without SO_REUSEADDR or SO_EXCLUSIVEADDRUSE
    // for its owner's account ("enhanced socket security"): a socket of the
    // same user may bind one address of it (the simulator on 127.0.0.2:7000
    // beside the tool on 0.0.0.0:7000); another user's bind is refused, with
    // SO_REUSEADDR or without. SO_REUSEADDR on our socket would let anyone's
    // SO_REUSEADDR socket in unchecked; SO_EXCLUSIVEADDRUSE would shut out the
    // simulator too. Qt's ShareAddress alone sets neither.
    // Wine maps binds onto Linux, where a specific and a wildcard bind of one
    // port conflict unless both ask to reuse it, and it has no other accounts.
    QAbstractSocket::BindMode mode = QAbstractSocket::ShareAddress;
    if (runsUnderWine())
        mode |= QAbstractSocket::ReuseAddressHint;
    if (socket.bind(address, port, mode))
        return true;
    if (error)
        *error = socket.errorString();
    return false;
}

QString portLockFolder()
{
    // The user's local application data (not roaming: the lock names this
    // machine's port), in a folder of this tool's own.
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (local.isEmpty())
        return QString();
    const QString folder = QDir(local).filePath(QStringLiteral("QX7316"));
    return QDir().mkpath(folder) ? folder : QString();
}

const char *portLockPlace()
{
    return QT_TRANSLATE_NOOP("PortLock", "the user's local application data (%LOCALAPPDATA%\\QX7316)");
}
