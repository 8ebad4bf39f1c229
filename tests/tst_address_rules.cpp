// Which addresses a command may go to, which network settings a device may
// be given, and how a typed address is read. Pure rules, driven by tables.

#include "address_rules.h"

#include <QHostAddress>
#include <QTest>
#include <QTranslator>

using namespace AddressRules;

// Runs tables of addresses through parse, checkTarget, checkNetwork and prefixLength, and checks
// localSubnets against the interfaces of the running machine. Each slot ending in _data fills the
// table for the slot of the same name, which then runs once per row and fetches the columns by
// name and type. The enums are declared as metatypes so that expected problems can travel in those
// columns. The two rule checks also compare the text belonging to a problem, and the Chinese text
// needs the resources that initTestCase registers before the tables run.
Q_DECLARE_METATYPE(AddressRules::TargetProblem)
Q_DECLARE_METATYPE(AddressRules::NetworkProblem)

namespace {

quint32 ip(const QString &text)
{
    return QHostAddress(text).toIPv4Address();
}

// "10.66.0.1/24 192.168.5.0/31": the subnets of a made-up host.
QList<Subnet> subnets(const QString &spec)
{
    QList<Subnet> out;
    // Skipping empty parts makes an empty spec yield an empty list instead of one broken entry.
    for (const QString &part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList pieces = part.split(QLatin1Char('/'));
        out << Subnet{ip(pieces.at(0)), pieces.at(1).toInt()};
    }
    return out;
}

} // namespace

class TestAddressRules : public QObject
{
    Q_OBJECT

private slots:
    // The catalogues are compiled into a static library: register them.
    void initTestCase() { Q_INIT_RESOURCE(translations); }
    void parse_data();
    void parse();
    void checkTarget_data();
    void checkTarget();
    void localSubnetsHoldLoopback();
    void checkNetwork_data();
    void checkNetwork();
    void prefixLength_data();
    void prefixLength();
};

void TestAddressRules::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: refused

    QTest::newRow("plain") << "10.77.0.2" << "10.77.0.2";
    // Read as octal, 010.077 would mean 8.63; the row pins the decimal reading.
    QTest::newRow("leading zeros are decimal") << "010.077.0.2" << "10.77.0.2";
    QTest::newRow("three digits each") << "001.002.003.004" << "1.2.3.4";
    QTest::newRow("lowest") << "0.0.0.0" << "0.0.0.0";
    QTest::newRow("highest") << "255.255.255.255" << "255.255.255.255";
    QTest::newRow("two parts") << "10.1" << "";
    QTest::newRow("three parts") << "127.0.2" << "";
    QTest::newRow("one number") << "167772161" << "";
    QTest::newRow("hexadecimal") << "0x0a.0.0.1" << "";
    QTest::newRow("blank before") << " 1.2.3.4" << "";
    QTest::newRow("blank after") << "1.2.3.4 " << "";
    QTest::newRow("dot after") << "1.2.3.4." << "";
    QTest::newRow("empty part") << "1..3.4" << "";
    QTest::newRow("over 255") << "256.1.1.1" << "";
    // The value 127 would be in range; the fourth digit is what gets it refused.
    QTest::newRow("four digits") << "0127.0.0.2" << "";
    QTest::newRow("sign") << "+1.2.3.4" << "";
    QTest::newRow("minus") << "1.2.3.-4" << "";
    QTest::newRow("other digits") << QString::fromUtf8("\xd9\xa1.\xd9\xa2.\xd9\xa3.\xd9\xa4") << "";
    QTest::newRow("IPv6") << "::1" << "";
    QTest::newRow("name") << "localhost" << "";
    QTest::newRow("empty") << "" << "";
}

void TestAddressRules::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    const QHostAddress got = AddressRules::parse(text);
    if (address.isEmpty()) {
        QVERIFY2(got.isNull(), qPrintable(got.toString()));
        return;
    }
    QCOMPARE(got.protocol(), QAbstractSocket::IPv4Protocol);
    QCOMPARE(got.toString(), address);
}

void TestAddressRules::checkTarget_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("subnets");
    QTest::addColumn<TargetProblem>("problem");

    const QString host = QStringLiteral("127.0.0.1/8 10.66.0.1/24 172.16.0.5/16 10.0.0.1/30 192.168.5.0/31 "
                                        "10.9.9.9/32");
    auto row = [&](const char *name, const char *address, TargetProblem problem) {
        QTest::newRow(name) << QString::fromLatin1(address) << host << problem;
    };
    row("0.0.0.0", "0.0.0.0", TargetProblem::ThisNetwork);
    row("in 0/8", "0.1.2.3", TargetProblem::ThisNetwork);
    row("just above 0/8", "1.0.0.0", TargetProblem::None);
    row("multicast, first", "224.0.0.1", TargetProblem::Multicast);
    row("multicast, last", "239.255.255.255", TargetProblem::Multicast);
    row("just below multicast", "223.255.255.255", TargetProblem::None);
    row("reserved", "240.0.0.1", TargetProblem::Reserved);
    row("reserved, last but one", "255.255.255.254", TargetProblem::Reserved);
    row("limited broadcast", "255.255.255.255", TargetProblem::LimitedBroadcast);
    row("/24 network", "10.66.0.0", TargetProblem::SubnetNetwork);
    row("/24 broadcast", "10.66.0.255", TargetProblem::SubnetBroadcast);
    row("/24 host", "10.66.0.2", TargetProblem::None);
    row("next /24's broadcast", "10.66.1.255", TargetProblem::None);
    row("/16 broadcast", "172.16.255.255", TargetProblem::SubnetBroadcast);
    // In a /16 the host part is the last two bytes: 0.255 here and 1.0 in the next row are neither
    // all ones nor all zeros.
    row("/16 host ending in 255", "172.16.0.255", TargetProblem::None);
    row("/16 host ending in 0", "172.16.1.0", TargetProblem::None);
    row("/30 network", "10.0.0.0", TargetProblem::SubnetNetwork);
    row("/30 broadcast", "10.0.0.3", TargetProblem::SubnetBroadcast);
    row("/30 host", "10.0.0.2", TargetProblem::None);
    // A /31 has just two addresses and both are hosts. Applying the usual edge rule would refuse
    // the pair.
    row("/31 lower", "192.168.5.0", TargetProblem::None);
    row("/31 upper", "192.168.5.1", TargetProblem::None);
    // With a /32 the first, last and own address coincide, so an edge rule without an exception
    // would refuse the host itself.
    row("/32", "10.9.9.9", TargetProblem::None);
    row("loopback", "127.0.0.2", TargetProblem::None);
    row("this host's loopback", "127.0.0.1", TargetProblem::None);
    row("loopback network", "127.0.0.0", TargetProblem::SubnetNetwork);
    row("loopback broadcast", "127.255.255.255", TargetProblem::SubnetBroadcast);
    // The same address is a SubnetBroadcast above. Without the subnet list nothing in the address
    // itself tells a directed broadcast from a host.
    QTest::newRow("no subnets known") << "10.66.0.255" << QString() << TargetProblem::None;
}

void TestAddressRules::checkTarget()
{
    QFETCH(QString, address);
    QFETCH(QString, subnets);
    QFETCH(TargetProblem, problem);
    // The fetched variable hides the helper function of the same name; the leading :: reaches the
    // function.
    QCOMPARE(AddressRules::checkTarget(ip(address), ::subnets(subnets)), problem);

    // The reason names the address; no reason where there is no problem.
    const QString text = targetProblemText(problem, QHostAddress(address));
    // The comparison above has already tied the result to the expected problem, so the text can be
    // checked from the expected value.
    QCOMPARE(text.isEmpty(), problem == TargetProblem::None);
    if (problem != TargetProblem::None)
        QVERIFY2(text.startsWith(address + QLatin1Char(' ')), qPrintable(text));
}

void TestAddressRules::localSubnetsHoldLoopback()
{
    // Every test runs with loopback up, so its subnet is always among them.
    const QList<Subnet> found = localSubnets();
    bool loopback = false;
    for (const Subnet &s : found)
        loopback = loopback || (s.address == ip(QStringLiteral("127.0.0.1")) && s.prefix == 8);
    QVERIFY(loopback);
    QCOMPARE(AddressRules::checkTarget(ip(QStringLiteral("127.255.255.255")), found),
             TargetProblem::SubnetBroadcast);
}

void TestAddressRules::checkNetwork_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<NetworkProblem>("problem");

    // Every row runs on a host with 10.0.0.9 in a /30 (10.0.0.8-11) and 192.168.7.2/24.
    const QString m24 = QStringLiteral("255.255.255.0");
    // Most rows leave out the last argument, so no other device holds an address. The mask is a
    // QString so that rows can share m24.
    auto row = [&](const char *name, const char *address, const QString &mask, const char *gateway,
                   NetworkProblem problem, const QStringList &taken = {}) {
        QTest::newRow(name) << QString::fromLatin1(address) << mask << QString::fromLatin1(gateway) << taken
                            << problem;
    };
    row("good", "10.0.0.5", m24, "10.0.0.1", NetworkProblem::None);
    row("no gateway", "10.0.0.5", m24, "0.0.0.0", NetworkProblem::None);
    row("/8", "10.1.2.3", "255.0.0.0", "10.0.0.1", NetworkProblem::None);
    row("/30", "10.0.0.5", "255.255.255.252", "10.0.0.6", NetworkProblem::None);
    row("address in 0/8", "0.0.0.5", m24, "0.0.0.0", NetworkProblem::AddressNotHost);
    row("address on loopback", "127.0.0.9", "255.0.0.0", "0.0.0.0", NetworkProblem::AddressNotHost);
    row("address multicast", "224.0.0.5", m24, "0.0.0.0", NetworkProblem::AddressNotHost);
    row("address reserved", "240.0.0.5", m24, "0.0.0.0", NetworkProblem::AddressNotHost);
    // It would be the broadcast of its /24 as well; AddressNotHost takes precedence over
    // AddressIsBroadcast.
    row("address broadcast", "255.255.255.255", m24, "0.0.0.0", NetworkProblem::AddressNotHost);
    row("mask with a gap", "10.0.0.5", "255.0.255.0", "10.0.0.1", NetworkProblem::MaskNotContiguous);
    row("mask ending in one", "10.0.0.5", "255.255.255.1", "10.0.0.1", NetworkProblem::MaskNotContiguous);
    // Accepted prefixes run from 8 to 30: the /8 and /30 rows pass, while 7 and 31 are refused.
    row("mask /7", "10.0.0.5", "254.0.0.0", "10.0.0.1", NetworkProblem::MaskPrefix);
    row("mask /31", "10.0.0.5", "255.255.255.254", "0.0.0.0", NetworkProblem::MaskPrefix);
    row("mask /32", "10.0.0.5", "255.255.255.255", "0.0.0.0", NetworkProblem::MaskPrefix);
    // A mask of all zeros has no gap, so it is refused for its prefix of 0 and not as
    // MaskNotContiguous.
    row("mask none", "10.0.0.5", "0.0.0.0", "0.0.0.0", NetworkProblem::MaskPrefix);
    row("address is the network", "10.0.0.0", m24, "10.0.0.1", NetworkProblem::AddressIsNetwork);
    row("address is the broadcast", "10.0.0.255", m24, "10.0.0.1", NetworkProblem::AddressIsBroadcast);
    row("gateway outside", "10.0.0.5", m24, "10.0.1.1", NetworkProblem::GatewayOutside);
    row("gateway is the address", "10.0.0.5", m24, "10.0.0.5", NetworkProblem::GatewayIsAddress);
    row("gateway is the network", "10.0.0.5", m24, "10.0.0.0", NetworkProblem::GatewayNotHost);
    row("gateway is the broadcast", "10.0.0.5", m24, "10.0.0.255", NetworkProblem::GatewayNotHost);
    // The clash is with the second entry, so looking at the first one alone would miss it.
    row("address taken", "10.0.0.5", m24, "10.0.0.1", NetworkProblem::AddressInUse, {"10.0.0.7", "10.0.0.5"});
    row("other addresses taken", "10.0.0.5", m24, "10.0.0.1", NetworkProblem::None, {"10.0.0.7"});
    row("this host's address", "10.0.0.9", m24, "10.0.0.1", NetworkProblem::AddressOfThisHost);
    row("this host's other address", "192.168.7.2", m24, "0.0.0.0", NetworkProblem::AddressOfThisHost);
    row("broadcast of this host's subnet", "10.0.0.11", m24, "10.0.0.1", NetworkProblem::AddressIsHostEdge);
    row("network of this host's subnet", "10.0.0.8", m24, "10.0.0.1", NetworkProblem::AddressIsHostEdge);
    row("beside this host", "10.0.0.10", m24, "10.0.0.1", NetworkProblem::None);
    // The address is both in the taken list and the host's own; the listed device is reported
    // first.
    row("a listed device on this host", "10.0.0.9", m24, "10.0.0.1", NetworkProblem::AddressInUse, {"10.0.0.9"});
}

void TestAddressRules::checkNetwork()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(QStringList, taken);
    QFETCH(NetworkProblem, problem);

    QList<quint32> others;
    for (const QString &t : taken)
        others << ip(t);
    // Addresses and subnets are separate lists: the first serves the AddressOfThisHost rows, the
    // second the AddressIsHostEdge rows. Both must describe the same two interfaces.
    const AddressRules::HostNetworks host{{ip(QStringLiteral("10.0.0.9")), ip(QStringLiteral("192.168.7.2"))},
                                          {Subnet{ip(QStringLiteral("10.0.0.9")), 30},
                                           Subnet{ip(QStringLiteral("192.168.7.2")), 24}}};
    QCOMPARE(AddressRules::checkNetwork({ip(address), ip(mask), ip(gateway)}, others, host), problem);

    // Every problem has its reason in both languages: the Chinese one is the
    // catalogue's.
    const Text &text = networkProblemText(problem);
    QCOMPARE(QString::fromUtf8(text.english).isEmpty(), problem == NetworkProblem::None);
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/translations/qx7316_zh_CN.qm")));
    // The lookup needs the context name and the exact English source text; a changed English text
    // without a catalogue update comes back empty.
    const QString zh = chinese.translate("AddressRules", text.english);
    QCOMPARE(zh.isEmpty(), problem == NetworkProblem::None);
    // An entry that merely copies the English would pass the check for emptiness, so the two texts
    // must also differ.
    QVERIFY(zh != QString::fromUtf8(text.english) || problem == NetworkProblem::None);
}

void TestAddressRules::prefixLength_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("prefix");
    // Zero is a valid result, distinct from the -1 for a broken mask. All of 0 to 32 can come
    // back; the narrower range is a rule of checkNetwork.
    QTest::newRow("none") << "0.0.0.0" << 0;
    QTest::newRow("/1") << "128.0.0.0" << 1;
    QTest::newRow("/8") << "255.0.0.0" << 8;
    QTest::newRow("/24") << "255.255.255.0" << 24;
    QTest::newRow("/30") << "255.255.255.252" << 30;
    QTest::newRow("/32") << "255.255.255.255" << 32;
    // Counting set bits would give 16 here, 8 for the next row and 25 for the last; the ones must
    // run unbroken from the top bit.
    QTest::newRow("gap") << "255.0.255.0" << -1;
    QTest::newRow("ones at the end") << "0.0.0.255" << -1;
    QTest::newRow("last bit alone") << "255.255.255.1" << -1;
}

void TestAddressRules::prefixLength()
{
    QFETCH(QString, mask);
    QFETCH(int, prefix);
    QCOMPARE(AddressRules::prefixLength(ip(mask)), prefix);
}

// The guiless main creates no GUI application, so these rules can be tested without a display.
QTEST_GUILESS_MAIN(TestAddressRules)
#include "tst_address_rules.moc"
