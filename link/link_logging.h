#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

class QAbstractSocket;

// The link's development output. Its debug lines are off until a logging
// rule turns them on, for example QT_LOGGING_RULES="qx7316.*.debug=true";
// its warnings always show.
Q_DECLARE_LOGGING_CATEGORY(lcLink) // "qx7316.link": frames the data object sends
Q_DECLARE_LOGGING_CATEGORY(lcScan) // "qx7316.scan": discovery requests and answers

// Why the last write of `socket` failed: Qt's text, and the system's own
// where Qt's is only generic ("Unable to send a message"). Call it right
// after the failed write, before anything else can change the system error.
QString sendFailure(const QAbstractSocket &socket);

// Lets at most `limit` lines through in each window of `windowMs` and counts
// the ones it holds back, so that a flood of datagrams cannot flood the log.
class LogRateLimit
{
public:
    static constexpr int DefaultLimit = 20;
    static constexpr qint64 DefaultWindowMs = 1000;

    explicit LogRateLimit(int limit = DefaultLimit, qint64 windowMs = DefaultWindowMs)
        : lineLimit(limit), window(windowMs) {}

    // True when one more line may be written at time `nowMs`; false counts it
    // as held back.
    bool allow(qint64 nowMs);
    // The lines held back since the last call; resets the count.
    int takeSuppressed();
    // Milliseconds from `nowMs` until the current window ends.
    qint64 remaining(qint64 nowMs) const { return qMax<qint64>(0, windowStart + window - nowMs); }

private:
    int lineLimit;
    qint64 window;
    qint64 windowStart = 0;
    bool started = false;
    int used = 0;
    int suppressed = 0;
};
