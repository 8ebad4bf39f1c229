/*
 * Builds the simulator's log texts and returns them as strings; nothing is printed here and no
 * state is kept, so the functions can be called in any order. Lines are put together from smaller
 * texts: a mute state ends a request line, a reason fills an ignored-frame line, and a formatted
 * value goes into a setting line. Parameters called input count from 0 and are shown from 1, while
 * preset slots appear just as passed.
 */
#include "sim_log.h"

namespace SimLog {

namespace {

QString ip(quint32 address)
{
    return QHostAddress(address).toString();
}

} // namespace

// A case that finds no fitting text breaks out to the plain number at the end, so an unexpected
// value stays visible: 6 with the name Yellow gives "6 (Yellow)", 6 without a name gives "6", and
// an on/off value of 2 gives "2".
QString value(Shows shows, int value, const QString &name)
{
    switch (shows) {
    case Shows::Number:
        break;
    case Shows::Name:
        if (!name.isEmpty())
            return name;
        break;
    case Shows::NumberAndName:
        if (!name.isEmpty())
            return QStringLiteral("%1 (%2)").arg(value).arg(name);
        break;
    case Shows::OnOff:
        if (value == 0 || value == 1)
            return value == 1 ? QStringLiteral("on") : QStringLiteral("off");
        break;
    // Shown without adding 1, unlike the input parameters elsewhere: value 3 gives "input 3".
    case Shows::InputNumber:
        return QStringLiteral("input %1").arg(value);
    }
    return QString::number(value);
}

// Muted wins when both flags are set. The texts bring their own leading space, so callers can
// append the result directly, and an empty one leaves no gap.
QString muteState(bool muted, bool stopped)
{
    return muted ? QStringLiteral(" (muted)") : stopped ? QStringLiteral(" (stopped)") : QString();
}

QString discoveryRequest(quint32 sender, quint16 senderPort, const QString &state)
{
    return QStringLiteral("discovery request from %1:%2%3").arg(ip(sender)).arg(senderPort).arg(state);
}

QString readAll(quint32 sender, const QString &state)
{
    return QStringLiteral("read-all from %1%2").arg(ip(sender), state);
}

QString ignoredFrame(quint8 code, quint32 sender, const QString &reason)
{
    // Two hex digits padded with zero, so code 5 shows as 0x05. Sender and reason go in with one
    // call, which keeps a percent sign in the reason from being taken as a marker.
    return QStringLiteral("ignored frame code 0x%1 from %2: %3")
        .arg(int(code), 2, 16, QLatin1Char('0'))
        .arg(ip(sender), reason);
}

QString ignoredDatagram(const QHostAddress &sender)
{
    return QStringLiteral("ignored datagram from %1: not IPv4").arg(sender.toString());
}

QString idBytes(const QByteArray &bytes)
{
    return QStringLiteral("id bytes %1").arg(QString::fromLatin1(bytes.toHex(' ')));
}

QString reportNotRequest()
{
    return QStringLiteral("status report, not a request");
}

QString commandsIgnored()
{
    return QStringLiteral("commands are ignored (fault)");
}

QString unknownCommand()
{
    return QStringLiteral("unknown command");
}

QString tooShort()
{
    return QStringLiteral("frame too short");
}

QString inputOutOfRange(int input)
{
    return QStringLiteral("input %1 out of range").arg(input + 1);
}

// The slot is printed as received, without the shift by 1 that inputs get.
QString noPresetSlot(int slot)
{
    return QStringLiteral("no preset slot %1").arg(slot);
}

QString setting(const char *what, const QString &value)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(what), value);
}

QString inputSetting(const char *what, int input, const QString &value)
{
    return QStringLiteral("%1 input %2 %3").arg(QLatin1String(what)).arg(input + 1).arg(value);
}

QString customName(const QString &name)
{
    return QStringLiteral("custom name \"%1\"").arg(name);
}

QString umdText(int input, const QString &text)
{
    // The text goes in last: a "%1" that someone typed into it is then shown as it is and not
    // replaced by the input number.
    return QStringLiteral("UMD text input %1 \"%2\"").arg(input + 1).arg(text);
}

QString savedToPreset(int slot)
{
    return QStringLiteral("save to preset %1").arg(slot);
}

QString wholeRecord()
{
    return QStringLiteral("whole settings record");
}

QString network(const QHostAddress &address, const QHostAddress &mask, const QHostAddress &gateway)
{
    return QStringLiteral("network %1 %2 %3").arg(address.toString(), mask.toString(), gateway.toString());
}

QString nowAnsweringOn(const QHostAddress &address)
{
    return QStringLiteral("; now answering on %1").arg(address.toString());
}

// Joined by plain concatenation, so the finished reason is not searched for markers again; the ";
// " attaches it to the network line.
QString keptAddress(const QString &why)
{
    return QStringLiteral("; ") + why;
}

QString listeningEverywhere()
{
    return QStringLiteral("listening on every address: keeping them");
}

QString notOnHost(const QHostAddress &address, const QHostAddress &kept)
{
    return QStringLiteral("network address %1 not on this host: keeping %2").arg(address.toString(), kept.toString());
}

QString cannotMove(const QHostAddress &address, const QString &error, const QHostAddress &kept)
{
    return QStringLiteral("cannot bind %1: %2: keeping %3").arg(address.toString(), error, kept.toString());
}

QString cannotBind(const QHostAddress &address, quint16 port, const QString &error)
{
    return QStringLiteral("cannot bind %1:%2: %3").arg(address.toString()).arg(port).arg(error);
}

QString cannotListenForBroadcasts(const QHostAddress &address, quint16 port, const QString &error)
{
    return QStringLiteral("cannot listen for broadcasts on %1:%2: %3").arg(address.toString()).arg(port).arg(error);
}

QString sendFailed(const QString &error)
{
    return QStringLiteral("send failed: %1").arg(error);
}

QString secondSocketFailed(const QString &error)
{
    return QStringLiteral("second socket: %1").arg(error);
}

QString started(const QString &name, const QHostAddress &address, quint16 port, const QString &firmware,
                bool splitReports, bool muted)
{
    // The two flags carry their own ", ", so a flag that is off leaves no trace and the line ends
    // after the firmware.
    return QStringLiteral("%1 listening on %2:%3, firmware %4%5%6")
        .arg(name, address.toString())
        .arg(port)
        .arg(firmware, splitReports ? QStringLiteral(", split reports") : QString(),
             muted ? QStringLiteral(", muted") : QString());
}

} // namespace SimLog
