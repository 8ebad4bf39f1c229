// A default scan as it runs on a host with several networks: every interface's
// broadcast, the added addresses, answers to the fixed scan port, reports to
// port 7000. Started by network_discovery.sh inside network namespaces it
// builds; on its own it refuses to send.
//
// QX_EXPECT: the addresses that must be found, each exactly once (comma
// separated; empty: nobody). QX_ADDED: addresses asked besides the defaults.
// QX_EXPECT_REPORTS=1: each found device must also answer a read-all.

#include "fourscren.h"
#include "vanto7356_workdata.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTest>

namespace {

QList<QHostAddress> addressesFrom(const char *variable)
{
    QList<QHostAddress> out;
    const QStringList parts = qEnvironmentVariable(variable).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        out << QHostAddress(p.trimmed());
    return out;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestNetworkScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("QX_NETWORK_NETNS") != QLatin1String("1"))
            QSKIP("run through network_discovery.sh, which builds the networks it broadcasts on");
        // Refuse unless this namespace holds nothing but loopback and the test links.
        const auto interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &i : interfaces) {
            if (i.type() != QNetworkInterface::Loopback && !i.name().startsWith(QLatin1String("qx")))
                QFAIL(qPrintable(QStringLiteral("unexpected interface %1: not in a test namespace").arg(i.name())));
        }
    }

    void defaultScanFindsEachDeviceOnce()
    {
        const QList<QHostAddress> expected = addressesFrom("QX_EXPECT");
        QStringList want;
        for (const QHostAddress &a : expected)
            want << a.toString();

        FourScren scanner;
        scanner.setAddedTargets(addressesFrom("QX_ADDED"));
        QSignalSpy finished(&scanner, &FourScren::scanFinished);
        QStringList found;
        // The simulators may still be starting: scan again, a bounded number of times.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QVERIFY2(scanner.SendBroadcast(), "no request could be sent");
            QCOMPARE(scanner.scanPort(), FourScren::DefaultScanPort);
            QVERIFY(finished.wait(FourScren::AnswerWindowMs + 2000));
            found.clear();
            for (int i = 0; i < scanner.GetDevCount(); ++i)
                found << QHostAddress(scanner.device(i).address).toString();
            if (sorted(found) == sorted(want) || (want.isEmpty() && attempt >= 1))
                break;
        }
        // Listed once each, although each heard the limited and its subnet's broadcast.
        QCOMPARE(sorted(found), sorted(want));

        if (qEnvironmentVariable("QX_EXPECT_REPORTS") != QLatin1String("1"))
            return;
        Vanto7356_workdata data;
        QCOMPARE(data.portState(), Vanto7356_workdata::PortState::Bound);
        QSignalSpy reports(&data, &Vanto7356_workdata::on_signals_7356Data);
        for (int i = 0; i < scanner.GetDevCount(); ++i) {
            const DevEntry &e = scanner.device(i);
            data.select_device(QHostAddress(e.address).toString(), e.id[0], e.id[1]);
            const int before = reports.count();
            data.send_read_all();
            QVERIFY2(reports.wait(3000) || reports.count() > before,
                     qPrintable(QStringLiteral("no report from %1").arg(QHostAddress(e.address).toString())));
        }
    }
};

QTEST_GUILESS_MAIN(TestNetworkScan)
#include "tst_network_scan.moc"
