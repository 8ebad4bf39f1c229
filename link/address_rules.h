#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// Which addresses a command may go to and which a device may be given. A
// command on live gear must reach exactly the one device the user named, and
// a new address must leave the device reachable: these rules are shared by
// the window and qx7316ctl, so both refuse the same things for the same
// reasons.
namespace AddressRules {

// A reason in English, the command line's words and the window's source
// text (context "AddressRules"), which the window words in its language.
struct Text {
    const char *english;
};

// Reads an address as the user typed it: exactly four decimal numbers 0-255
// joined by dots ("010" is ten), nothing else. Null for any other spelling
// ("10.1", "167772161", "0x0a.0.0.1", names), so no later layer reads the
// text again in another way.
QHostAddress parse(const QString &text);

// One IPv4 subnet of this host: an interface address and its prefix length.
struct Subnet {
    quint32 address = 0;
    int prefix = 32;

    quint32 mask() const;
    quint32 network() const { return address & mask(); }
    quint32 broadcast() const { return network() | ~mask(); }
    // A subnet of 31 or 32 bits has neither a network nor a broadcast address.
    bool hasBroadcast() const { return prefix <= 30; }
};

// The IPv4 subnets of every interface of this host that is up (loopback included).
QList<Subnet> localSubnets();

enum class TargetProblem {
    None,
    ThisNetwork,      // 0.0.0.0/8: the system takes it for this very host
    Multicast,        // 224.0.0.0/4
    Reserved,         // 240.0.0.0/4
    LimitedBroadcast, // 255.255.255.255
    SubnetNetwork,    // the network address of a subnet of this host
    SubnetBroadcast,  // the broadcast address of a subnet of this host
};

// Whether a command may be sent to this address: one device, never a group.
// Loopback is allowed (the demo and the tests use it).
TargetProblem checkTarget(quint32 address, const QList<Subnet> &subnets);
// The reason in one line, naming the address.
QString targetProblemText(TargetProblem problem, const QHostAddress &address);

// A device's network settings as the network command carries them.
struct NetworkSettings {
    quint32 address = 0;
    quint32 mask = 0;
    quint32 gateway = 0;
};

enum class NetworkProblem {
    None,
    AddressNotHost,     // 0/8, 127/8, multicast, reserved, 255.255.255.255
    MaskNotContiguous,  // ones, then zeros
    MaskPrefix,         // contiguous but not /8 to /30
    AddressIsNetwork,   // the subnet's own address
    AddressIsBroadcast, // the subnet's broadcast address
    GatewayOutside,     // not in the address's subnet
    GatewayIsAddress,   // the device itself
    GatewayNotHost,     // the subnet's network or broadcast address
    AddressInUse,       // another known device has it
    AddressOfThisHost,  // this computer has it: commands to it would stay here
    AddressIsHostEdge,  // a network or broadcast address of this computer's subnets
};

// This computer's own addresses and subnets, where no device may be moved.
struct HostNetworks {
    QList<quint32> addresses;
    QList<Subnet> subnets;
};
HostNetworks thisHost();

// Checks new network settings; `taken` are the addresses other known
// devices have, `host` this computer's networks (the window and qx7316ctl
// pass thisHost()). A gateway of 0.0.0.0 means none.
NetworkProblem checkNetwork(const NetworkSettings &settings, const QList<quint32> &taken,
                            const HostNetworks &host = HostNetworks());
// The reason in one line, for the command line and the window's status line.
const Text &networkProblemText(NetworkProblem problem);

// The prefix length of a contiguous mask, -1 when the mask is not contiguous.
int prefixLength(quint32 mask);

} // namespace AddressRules
