/*
 * Decides by plain 32-bit arithmetic, in host byte order, whether an address names one single
 * device. Typed text goes through parse, and checkTarget compares the resulting number with fixed
 * blocks and with the edges of this host's subnets. checkNetwork applies similar rules to new
 * device settings and reuses checkTarget for the host's subnets. Both return the first problem
 * they find, so the order of their tests decides which reason the user sees; the text functions
 * turn that result into words.
 */
#include "address_rules.h"

#include <QNetworkInterface>
#include <QStringList>

namespace AddressRules {

namespace {

// The network must have no bits set beyond the prefix, or nothing can match. With 0xE0000000 and 4
// the mask is 0xF0000000, so 0xE0000000 to 0xEFFFFFFF match. Prefix 0 is handled apart because
// shifting a 32-bit value by 32 is undefined.
bool inBlock(quint32 address, quint32 network, int prefix)
{
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return (address & mask) == network;
}

struct NetworkProblemRow {
    NetworkProblem problem;
    Text text;
};

// Rows are found by their problem value, so their order is free except for the first:
// networkProblemText falls back to it.
const NetworkProblemRow NetworkProblemTexts[] = {
    {NetworkProblem::None, {""}},
    {NetworkProblem::AddressNotHost,
     {QT_TRANSLATE_NOOP("AddressRules", "the new IP address must be a device's own address, not 0.x.x.x, "
                                        "127.x.x.x, multicast, reserved or 255.255.255.255")}},
    {NetworkProblem::MaskNotContiguous,
     {QT_TRANSLATE_NOOP("AddressRules", "the subnet mask must be ones followed by zeros, like 255.255.255.0")}},
    {NetworkProblem::MaskPrefix,
     {QT_TRANSLATE_NOOP("AddressRules", "the subnet mask must be between 255.0.0.0 (/8) and 255.255.255.252 (/30)")}},
    {NetworkProblem::AddressIsNetwork,
     {QT_TRANSLATE_NOOP("AddressRules", "the new IP address is the network address of its subnet")}},
    {NetworkProblem::AddressIsBroadcast,
     {QT_TRANSLATE_NOOP("AddressRules", "the new IP address is the broadcast address of its subnet")}},
    {NetworkProblem::GatewayOutside,
     {QT_TRANSLATE_NOOP("AddressRules", "the gateway must be in the device's subnet, or 0.0.0.0 for none")}},
    {NetworkProblem::GatewayIsAddress,
     {QT_TRANSLATE_NOOP("AddressRules", "the gateway cannot be the device's own address")}},
    {NetworkProblem::GatewayNotHost,
     {QT_TRANSLATE_NOOP("AddressRules", "the gateway cannot be the network or broadcast address of the subnet")}},
    {NetworkProblem::AddressOfThisHost,
     {QT_TRANSLATE_NOOP("AddressRules", "the new IP address is one of this computer's own addresses")}},
    {NetworkProblem::AddressIsHostEdge,
     {QT_TRANSLATE_NOOP("AddressRules", "the new IP address is the network or broadcast address of a subnet of this computer")}},
    {NetworkProblem::AddressInUse,
     {QT_TRANSLATE_NOOP("AddressRules", "another device in the list already has this IP address")}},
};

} // namespace

QHostAddress parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QHostAddress();
    quint32 address = 0;
    for (const QString &part : parts) {
        // Empty parts are kept by split, so a doubled dot is refused here. The limit of three
        // digits also keeps toInt far from overflow.
        if (part.isEmpty() || part.size() > 3)
            return QHostAddress();
        // Compares with the ASCII digits only; signs, spaces and digits of other scripts are
        // refused.
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QHostAddress();
        const int value = part.toInt();
        if (value > 255)
            return QHostAddress();
        address = address << 8 | quint32(value);
    }
    return QHostAddress(address);
}

// Prefix 24 shifts by 8 and gives 0xFFFFFF00. Values outside 0 to 32 are clamped, so the shift
// stays between 0 and 31.
quint32 Subnet::mask() const
{
    return prefix <= 0 ? 0 : ~quint32(0) << (32 - qMin(prefix, 32));
}

QList<Subnet> localSubnets()
{
    QList<Subnet> subnets;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        if (!(i.flags() & QNetworkInterface::IsUp))
            continue;
        const auto entries = i.addressEntries();
        // Qt reports a prefix length of -1 when it is unknown; such an entry has no usable edges
        // and is skipped.
        for (const QNetworkAddressEntry &e : entries)
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && e.prefixLength() >= 0)
                subnets << Subnet{e.ip().toIPv4Address(), e.prefixLength()};
    }
    return subnets;
}

TargetProblem checkTarget(quint32 address, const QList<Subnet> &subnets)
{
    // Must come before the test for reserved addresses, whose block also contains this one.
    if (address == 0xFFFFFFFFu)
        return TargetProblem::LimitedBroadcast;
    if (inBlock(address, 0, 8))
        return TargetProblem::ThisNetwork;
    if (inBlock(address, 0xE0000000u, 4))
        return TargetProblem::Multicast;
    if (inBlock(address, 0xF0000000u, 4))
        return TargetProblem::Reserved;
    for (const Subnet &s : subnets) {
        // With prefix 32 the network address equals the interface's own address, so without this
        // skip a valid single host would be refused.
        if (!s.hasBroadcast())
            continue;
        if (address == s.network())
            return TargetProblem::SubnetNetwork;
        if (address == s.broadcast())
            return TargetProblem::SubnetBroadcast;
    }
    return TargetProblem::None;
}

QString targetProblemText(TargetProblem problem, const QHostAddress &address)
{
    const QString a = address.toString();
    switch (problem) {
    case TargetProblem::None:
        break;
    case TargetProblem::ThisNetwork:
        return QStringLiteral("%1 is in 0.0.0.0/8, which means this host, not a device").arg(a);
    case TargetProblem::Multicast:
        return QStringLiteral("%1 is a multicast address: every device of that group would take the command").arg(a);
    case TargetProblem::Reserved:
        return QStringLiteral("%1 is a reserved address, not a device's").arg(a);
    case TargetProblem::LimitedBroadcast:
        return QStringLiteral("%1 is the broadcast address: every device that hears it would take the command").arg(a);
    case TargetProblem::SubnetNetwork:
        return QStringLiteral("%1 is the network address of a subnet of this host, not a device's").arg(a);
    case TargetProblem::SubnetBroadcast:
        return QStringLiteral("%1 is the broadcast address of a subnet of this host: every device on it would "
                              "take the command").arg(a);
    }
    return QString();
}

int prefixLength(quint32 mask)
{
    int ones = 0;
    // The bound is tested first, so a mask of all ones stops at 32 and never shifts by 32.
    while (ones < 32 && (mask & (0x80000000u >> ones)))
        ++ones;
    // Rebuilds the mask from the leading ones and compares. 0xFF00FF00 has 8 leading ones, which
    // gives 0xFF000000, so the result is -1. A mask of 0 counts as contiguous and returns 0.
    const quint32 expected = ones == 0 ? 0 : ~quint32(0) << (32 - ones);
    return mask == expected ? ones : -1;
}

HostNetworks thisHost()
{
    HostNetworks host;
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            host.addresses << a.toIPv4Address();
    host.subnets = localSubnets();
    return host;
}

// The address is judged first, then the mask, the gateway, and last the conflicts with other
// devices and this host. Later steps rely on earlier ones.
NetworkProblem checkNetwork(const NetworkSettings &s, const QList<quint32> &taken, const HostNetworks &host)
{
    const quint32 a = s.address;
    if (a == 0xFFFFFFFFu || inBlock(a, 0, 8) || inBlock(a, 0x7F000000u, 8) || inBlock(a, 0xE0000000u, 4)
        || inBlock(a, 0xF0000000u, 4))
        return NetworkProblem::AddressNotHost;
    const int prefix = prefixLength(s.mask);
    if (prefix < 0)
        return NetworkProblem::MaskNotContiguous;
    if (prefix < 8 || prefix > 30)
        return NetworkProblem::MaskPrefix;
    // The prefix is between 8 and 30 here, so the subnet has distinct network and broadcast
    // addresses with room for hosts between them.
    const Subnet subnet{a, prefix};
    if (a == subnet.network())
        return NetworkProblem::AddressIsNetwork;
    if (a == subnet.broadcast())
        return NetworkProblem::AddressIsBroadcast;
    if (s.gateway != 0) {
        if ((s.gateway & subnet.mask()) != subnet.network())
            return NetworkProblem::GatewayOutside;
        if (s.gateway == a)
            return NetworkProblem::GatewayIsAddress;
        if (s.gateway == subnet.network() || s.gateway == subnet.broadcast())
            return NetworkProblem::GatewayNotHost;
    }
    // A listed device there says more than "this computer" (a simulator on this host).
    if (taken.contains(a))
        return NetworkProblem::AddressInUse;
    if (host.addresses.contains(a))
        return NetworkProblem::AddressOfThisHost;
    // The special blocks were refused at the top, so only an edge of a host subnet can be found
    // here. It can differ from the edges of the new subnet: the last address of a host's /25 may
    // be an ordinary one in a /24.
    if (checkTarget(a, host.subnets) != TargetProblem::None)
        return NetworkProblem::AddressIsHostEdge;
    return NetworkProblem::None;
}

// The reference points into the static table and stays valid while the program runs.
const Text &networkProblemText(NetworkProblem problem)
{
    for (const NetworkProblemRow &row : NetworkProblemTexts)
        if (row.problem == problem)
            return row.text;
    return NetworkProblemTexts[0].text;
}

} // namespace AddressRules
