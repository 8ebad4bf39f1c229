#include "link_logging.h"

#include <QAbstractSocket>

// Debug output off unless a logging rule turns it on: warnings and above
// show by default. Any rule the user gives (QT_LOGGING_RULES, QT_LOGGING_CONF,
// a qtlogging.ini) starts from this level, so it has the last word.
Q_LOGGING_CATEGORY(lcLink, "qx7316.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcScan, "qx7316.scan", QtInfoMsg)

QString sendFailure(const QAbstractSocket &socket)
{
    // One reason: the system's, which names what failed ("Network is
    // unreachable"); the socket's own text may be a general one or left
    // from an earlier error ("The bound address is already in use").
    const QString system = qt_error_string(); // errno, or the last Windows error
    return system.isEmpty() ? socket.errorString() : system;
}

bool LogRateLimit::allow(qint64 nowMs)
{
    if (!started || nowMs - windowStart >= window) {
        started = true;
        windowStart = nowMs;
        used = 0;
    }
    if (used < lineLimit) {
        ++used;
        return true;
    }
    ++suppressed;
    return false;
}

int LogRateLimit::takeSuppressed()
{
    const int n = suppressed;
    suppressed = 0;
    return n;
}
