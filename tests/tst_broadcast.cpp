// Discovery as it runs on a real network: the request goes to the broadcast
// address, the devices on another host answer (one simulator, or a fleet of
// them in one process). Started by broadcast_discovery.sh
// inside network namespaces it creates; on its own it refuses to send.

#include "fourscren.h"

#include <QHostAddress>
#include <QMap>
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
        const QMap<quint32, QByteArray> expected = expectedDevices();
        QVERIFY(!expected.isEmpty());
        QSignalSpy finished(&scanner, &FourScren::scanFinished);
        // The simulator may still be starting on the other host: ask again,
        // a bounded number of times. Each scan counts what came in its
        // answer window, so an answer too many shows as well as one missing.
        for (int attempt = 0; attempt < 10 && scanner.GetDevCount() < expected.size(); ++attempt) {
            finished.clear();
            QVERIFY(scanner.SendBroadcast());
            QVERIFY(finished.wait(10000));
        }
        QCOMPARE(scanner.GetDevCount(), expected.size());
        QMap<quint32, QByteArray> found;
        for (int i = 0; i < scanner.GetDevCount(); ++i) {
            const DevEntry &entry = scanner.device(i);
            found.insert(entry.address, QByteArray(entry.name, entry.nameLength));
        }
        QCOMPARE(found, expected);
    }

private:
    // The devices that must answer, as QX_EXPECT_DEVICES lists them
    // ("ADDRESS=NAME,..."): by default the one simulator at 10.77.0.2.
    static QMap<quint32, QByteArray> expectedDevices()
    {
        QString list = qEnvironmentVariable("QX_EXPECT_DEVICES");
        if (list.isEmpty())
            list = QStringLiteral("10.77.0.2=QX7316");
        QMap<quint32, QByteArray> out;
        for (const QString &pair : list.split(QLatin1Char(','))) {
            const QStringList parts = pair.split(QLatin1Char('='));
            if (parts.size() == 2)
                out.insert(QHostAddress(parts.at(0)).toIPv4Address(), parts.at(1).toLatin1());
        }
        return out;
    }
};

QTEST_GUILESS_MAIN(TestBroadcast)
#include "tst_broadcast.moc"
