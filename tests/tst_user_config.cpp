// The user's configuration alone, in a folder of the test's own: what a file
// holds under each key (as an earlier run, or a person, left it) is read as
// the tool reads it, values written come back, a read-only run writes
// nothing, and without an organisation name nothing is read or kept.

#include "user_config.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {
using Reading = std::function<QVariant()>;
} // namespace
// The macro lets a std::function travel inside a QVariant, which the test table's "read" column
// and QFETCH need. It stands outside the unnamed namespace because it specialises a Qt template
// and must be used at global scope.
Q_DECLARE_METATYPE(Reading)

class TestUserConfig : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row whose
    // key is absent does not find what an earlier row stored.
    void init() { QSettings().clear(); }
    void storedValuesAreReadByTheirRules_data();
    void storedValuesAreReadByTheirRules();
    void writtenValuesComeBack();
    void readOnlyRunWritesNothing();
    void withoutOrganisationNothingIsKept();
};

void TestUserConfig::storedValuesAreReadByTheirRules_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored"); // invalid: the key is absent
    QTest::addColumn<Reading>("read");
    QTest::addColumn<QVariant>("expected");

    // The readers are wrapped to return QVariant, so lists, texts, numbers and switches share one
    // column. They are only stored here; the call happens in the test, after the row's value has
    // been written.
    const Reading addresses = [] { return QVariant(UserConfig::scanAddresses()); };
    const Reading last = [] { return QVariant(UserConfig::lastDevice()); };
    const Reading poll = [] { return QVariant(UserConfig::pollSeconds()); };
    const Reading language = [] { return QVariant(UserConfig::language()); };
    const Reading confirm = [] { return QVariant(UserConfig::confirmActions()); };
    const Reading start = [] { return QVariant(UserConfig::startScan()); };
    const Reading folder = [] { return QVariant(UserConfig::settingsFolder()); };
    const QString a = QStringLiteral("scan/addresses");

    QTest::newRow("addresses: valid ones, once each") << a
        << QVariant(QStringList{QStringLiteral(" 10.0.0.5"), QStringLiteral("10.0.0.5"), QStringLiteral("name"),
                                QStringLiteral("255.255.255.255"), QStringLiteral("192.168.1.255")})
        << addresses << QVariant(QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("192.168.1.255")});
    QTest::newRow("addresses: none kept") << a << QVariant() << addresses << QVariant(QStringList());
    QTest::newRow("last device") << QStringLiteral("devices/last") << QVariant(QStringLiteral("10.0.0.7")) << last
                                 << QVariant(QStringLiteral("10.0.0.7"));
    QTest::newRow("last device: not an address") << QStringLiteral("devices/last") << QVariant(QStringLiteral("10.1"))
                                                  << last << QVariant(QString());
    // Zero is a value in its own right and must not be taken for "absent", which gives 5.
    QTest::newRow("poll: kept") << QStringLiteral("devices/poll_seconds") << QVariant(0) << poll << QVariant(0);
    QTest::newRow("poll: absent") << QStringLiteral("devices/poll_seconds") << QVariant() << poll << QVariant(5);
    // A value out of range falls back to the default 5; it is not cut down to a limit.
    QTest::newRow("poll: too long") << QStringLiteral("devices/poll_seconds") << QVariant(3601) << poll << QVariant(5);
    // Converting "x" to a number gives 0 in Qt, and 0 is a valid setting, so the reader has to
    // notice that the conversion failed.
    QTest::newRow("poll: not a number") << QStringLiteral("devices/poll_seconds") << QVariant(QStringLiteral("x"))
                                        << poll << QVariant(5);
    QTest::newRow("language: Chinese") << QStringLiteral("window/language") << QVariant(1) << language << QVariant(1);
    QTest::newRow("language: unknown") << QStringLiteral("window/language") << QVariant(7) << language << QVariant(0);
    QTest::newRow("confirm: absent") << QStringLiteral("actions/confirm") << QVariant() << confirm << QVariant(true);
    // The value is stored as text, the way a settings file edited by hand holds it, and must still
    // read as off.
    QTest::newRow("confirm: off") << QStringLiteral("actions/confirm") << QVariant(QStringLiteral("false")) << confirm
                                  << QVariant(false);
    QTest::newRow("start scan: off") << QStringLiteral("start/scan") << QVariant(false) << start << QVariant(false);
    QTest::newRow("start scan: absent") << QStringLiteral("start/scan") << QVariant() << start << QVariant(true);
    QTest::newRow("folder") << QStringLiteral("files/folder") << QVariant(QStringLiteral("/tmp/x")) << folder
                            << QVariant(QStringLiteral("/tmp/x"));
}

void TestUserConfig::storedValuesAreReadByTheirRules()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(Reading, read);
    QFETCH(QVariant, expected);

    // Storing an invalid QVariant would still create the key, so an absent value is left
    // unwritten.
    if (stored.isValid()) {
        QSettings().setValue(key, stored);
        QSettings().sync();
    }
    QCOMPARE(read(), expected);
}

void TestUserConfig::writtenValuesComeBack()
{
    UserConfig::setScanAddresses({QStringLiteral("10.0.0.5")});
    UserConfig::setLastDevice(QStringLiteral("10.0.0.6"));
    UserConfig::setWindowPosition(QPoint(40, 50));
    UserConfig::setSettingsFolder(QStringLiteral("/tmp/y"));
    UserConfig::setLanguage(1);
    UserConfig::setLanguage(5); // no language: the last one stays

    QCOMPARE(UserConfig::scanAddresses(), QStringList{QStringLiteral("10.0.0.5")});
    QCOMPARE(UserConfig::lastDevice(), QStringLiteral("10.0.0.6"));
    QPoint position;
    // The return value tells whether a position is kept; the point itself comes back through the
    // pointer.
    QVERIFY(UserConfig::windowPosition(&position));
    QCOMPARE(position, QPoint(40, 50));
    QCOMPARE(UserConfig::settingsFolder(), QStringLiteral("/tmp/y"));
    QCOMPARE(UserConfig::language(), 1);
    // Under the keys earlier runs used.
    QCOMPARE(QSettings().value(QStringLiteral("devices/last")).toString(), QStringLiteral("10.0.0.6"));
    // These reads go past UserConfig: a key renamed in both its setter and its getter would pass
    // the checks above and still lose what earlier runs stored.
    QCOMPARE(QSettings().value(QStringLiteral("window/position")).toPoint(), QPoint(40, 50));
}

void TestUserConfig::readOnlyRunWritesNothing()
{
    UserConfig::setLastDevice(QStringLiteral("10.0.0.6"));
    UserConfig::setReadOnly(true);
    UserConfig::setLastDevice(QStringLiteral("10.0.0.8"));
    UserConfig::setWindowPosition(QPoint(1, 2));
    // The setting outlasts this function, so it is taken back before any check can return early
    // and leave later tests unable to write.
    UserConfig::setReadOnly(false);
    QCOMPARE(UserConfig::lastDevice(), QStringLiteral("10.0.0.6")); // still read
    QPoint position;
    QVERIFY(!UserConfig::windowPosition(&position));
}

void TestUserConfig::withoutOrganisationNothingIsKept()
{
    // A stored 1 differs from the default 0, so the language read without an organisation name
    // shows whether the file was consulted.
    QSettings().setValue(QStringLiteral("window/language"), 1);
    QSettings().sync();
    const QString organisation = QCoreApplication::organizationName();
    QCoreApplication::setOrganizationName(QString());
    UserConfig::setLastDevice(QStringLiteral("10.0.0.6"));
    const int language = UserConfig::language();
    const bool start = UserConfig::startScan();
    // The name is put back before the checks, because a failed QCOMPARE leaves the function at
    // once and later tests would run without it. The last check also needs it to look into the
    // real configuration.
    QCoreApplication::setOrganizationName(organisation);

    QCOMPARE(language, 0);
    QVERIFY(start);
    QVERIFY(!QSettings().contains(QStringLiteral("devices/last")));
}

// Written out instead of using QTEST_MAIN, since the folder and the names must be set before the
// application and the first QSettings exist.
int main(int argc, char *argv[])
{
    // The configuration in a folder of the test's own, before anything reads it.
    QTemporaryDir config;
    // Without the folder the tests would clear and overwrite the configuration of whoever runs
    // them.
    if (!config.isValid())
        return 1;
    // QSettings works out its folders once, at first use, so a later change of this variable would
    // have no effect.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication::setOrganizationName(QStringLiteral("QX7316 test"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_user_config"));
    QCoreApplication app(argc, argv);
    TestUserConfig test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_user_config.moc"
