// Discovery as it runs on a real network: the request goes to the broadcast
// address, a device on another host answers. Started by broadcast_discovery.sh
// inside network namespaces it creates; on its own it refuses to send.

#include "fourscren.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTest>

class TestBroadcast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("QX_BROADCAST_NETNS") != QLatin1String("1"))
            QSKIP("run through broadcast_discovery.sh, which builds the network it broadcasts on");
        // Refuse unless this namespace holds nothing but loopback and the test link.
        const auto interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &i : interfaces) {
            if (i.type() != QNetworkInterface::Loopback && i.name() != QLatin1String("qxtool0"))
                QFAIL(qPrintable(QStringLiteral("unexpected interface %1: not in a test namespace").arg(i.name())));
        }
    }

    void broadcastFindsTheDevice_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("limited broadcast") << QStringLiteral("255.255.255.255");
        QTest::newRow("the subnet's broadcast") << QStringLiteral("10.77.0.255");
    }

    void broadcastFindsTheDevice()
    {
        QFETCH(QString, target);
        FourScren scanner;
        // By default: the limited broadcast and the test link's directed one.
        QCOMPARE(scanner.getScanTargets(), (QList<QHostAddress>{QHostAddress(QHostAddress::Broadcast),
                                                                QHostAddress(QStringLiteral("10.77.0.255"))}));
        scanner.setScanTargets({QHostAddress(target)});
        QSignalSpy found(&scanner, &FourScren::sigend_datapack);
        // The simulator may still be starting on the other host: ask again,
        // a bounded number of times.
        for (int attempt = 0; attempt < 10 && found.isEmpty(); ++attempt) {
            scanner.SendBroadcast();
            found.wait(1000);
        }
        QCOMPARE(found.count(), 1);
        QCOMPARE(scanner.GetDevCount(), 1);
        const DevEntry &entry = scanner.device(0);
        QCOMPARE(QHostAddress(entry.address), QHostAddress(QStringLiteral("10.77.0.2")));
        QCOMPARE(QByteArray(entry.name, entry.nameLength), QByteArrayLiteral("QX7316"));
    }
};

QTEST_GUILESS_MAIN(TestBroadcast)
#include "tst_broadcast.moc"
