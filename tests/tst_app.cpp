// The program as a user starts it: options that need no display, a
// screenshot run that ends on its own when no device answers, and the
// language chosen last at start. Each run keeps its user configuration in a
// temporary folder (XDG_CONFIG_HOME).

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#ifndef TOOL_PATH
#error "TOOL_PATH must name the program"
#endif

namespace {

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out, err;
};

Run run(const QStringList &arguments, const QProcessEnvironment &env, int ms = 30000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TOOL_PATH), arguments);
    Run r;
    if (!p.waitForStarted(5000))
        return r;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("still running after %1 ms").arg(ms);
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err += QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// No display at all: no X server, no Wayland, no platform chosen.
QProcessEnvironment headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

// A user's session, offscreen, in folders of `dir`: the configuration
// (XDG_CONFIG_HOME) and the runtime folder; no logging rules of the tests'.
QProcessEnvironment session(const QTemporaryDir &dir)
{
    QProcessEnvironment env = headless();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("QT_LOGGING_CONF"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    return env;
}

// The frame dumps of the link's debug output: a label and the bytes.
bool hasFrameDumps(const QString &output)
{
    return output.contains(QLatin1String("SendBroadcastBuf")) || output.contains(QLatin1String("senbuf"))
           || output.contains(QLatin1String("a5 6c"));
}

const QString ConfigFile = QStringLiteral("config/QX7316/QUAD SPLIT Configuration.conf");

// A display-less environment whose user configuration, in `config`, holds
// `conf` (INI text). Without a scan at start unless it says otherwise: a
// test never broadcasts.
QProcessEnvironment withConfig(const QTemporaryDir &config, const QByteArray &conf = QByteArray())
{
    const QString folder = config.filePath(QStringLiteral("QX7316"));
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/QUAD SPLIT Configuration.conf"));
    if (file.open(QIODevice::WriteOnly))
        file.write(conf.contains("[start]") ? conf : conf + "\n[start]\nscan=false\n");
    QProcessEnvironment env = headless();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    return env;
}

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void textOptionsNeedNoDisplay_data();
    void textOptionsNeedNoDisplay();
    void screenshotWithoutDeviceGivesUp();
    void demoScreenshotIsTakenOnce();
    void frameDumps_data();
    void frameDumps();
    void demoLeavesTheConfiguration_data();
    void demoLeavesTheConfiguration();
    void startsInTheLanguageChosenLast();
};

void TestApp::textOptionsNeedNoDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--help") << "--help" << "--scan-address";
    QTest::newRow("-h") << "-h" << "--screenshot";
    QTest::newRow("--version") << "--version" << "1.0.2.9";
}

void TestApp::textOptionsNeedNoDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);
    const Run r = run({option}, headless());
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(expected), qPrintable(r.out));
}

void TestApp::screenshotWithoutDeviceGivesUp()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    const Run r = run({QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-timeout"),
                       QStringLiteral("500")},
                      withConfig(dir));
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("No device answered")), qPrintable(r.err));
    QVERIFY(!QFile::exists(shot));
}

void TestApp::demoScreenshotIsTakenOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    const Run r = run({QStringLiteral("--demo"), QStringLiteral("--screenshot"), shot}, session(dir));
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out.count(QLatin1String("Screenshot written")), 1);
    QImage picture(shot);
    QCOMPARE(picture.size(), QSize(1120, 650));
}

void TestApp::frameDumps_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("environment"); // NAME=VALUE; DIR stands for the test's folder
    QTest::addColumn<bool>("dumps");

    QTest::newRow("by default") << QStringList() << QStringList() << false;
    QTest::newRow("--verbose") << QStringList{"--verbose"} << QStringList() << true;
    QTest::newRow("QT_LOGGING_RULES") << QStringList() << QStringList{"QT_LOGGING_RULES=qx7316.*.debug=true"} << true;
    QTest::newRow("QT_LOGGING_CONF") << QStringList() << QStringList{"QT_LOGGING_CONF=DIR/qtlogging.ini"} << true;
    QTest::newRow("QT_LOGGING_RULES for one category")
        << QStringList() << QStringList{"QT_LOGGING_RULES=qx7316.link.debug=true"} << true;
}

// The window's terminal stays quiet unless the user asks for the frames.
void TestApp::frameDumps()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, environment);
    QFETCH(bool, dumps);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile rules(dir.filePath(QStringLiteral("qtlogging.ini")));
    QVERIFY(rules.open(QIODevice::WriteOnly));
    rules.write("[Rules]\nqx7316.*.debug=true\n");
    rules.close();
    QProcessEnvironment env = session(dir);
    for (const QString &pair : std::as_const(environment)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        env.insert(pair.left(eq), QString(pair.mid(eq + 1)).replace(QLatin1String("DIR"), dir.path()));
    }
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    const Run r = run(QStringList{QStringLiteral("--demo"), QStringLiteral("--screenshot"), shot} + options, env);
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFile::exists(shot));
    QVERIFY2(hasFrameDumps(r.out + r.err) == dumps, qPrintable(r.out + r.err));
}

void TestApp::demoLeavesTheConfiguration_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no configuration file
    QTest::newRow("none") << QByteArray();
    QTest::newRow("the user's own") << QByteArray("[devices]\nlast=10.1.2.3\n\n[scan]\naddresses=10.9.8.7\n\n"
                                                  "[window]\nposition=@Point(40 30)\n");
}

// The demo's device and window are no news for the user's configuration.
void TestApp::demoLeavesTheConfiguration()
{
    QFETCH(QByteArray, before);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(ConfigFile);
    if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(before), qint64(before.size()));
    }
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    const Run r = run({QStringLiteral("--demo"), QStringLiteral("--screenshot"), shot}, session(dir));
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    if (before.isEmpty()) {
        QVERIFY(!QFileInfo::exists(file));
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

// The demo's window, once as a first start and once with Chinese chosen
// last time: the two pictures differ (the same start twice gives the same
// picture), and the choice is still there afterwards.
void TestApp::startsInTheLanguageChosenLast()
{
    QImage shots[2];
    for (int language = 0; language < 2; ++language) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString shot = dir.filePath(QStringLiteral("shot.png"));
        const QByteArray conf = language ? QByteArray("[window]\nlanguage=1\n") : QByteArray();
        const Run r = run({QStringLiteral("--demo"), QStringLiteral("--screenshot"), shot}, withConfig(dir, conf));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(shots[language].load(shot));
        const QSettings kept(dir.filePath(QStringLiteral("QX7316/QUAD SPLIT Configuration.conf")),
                             QSettings::IniFormat);
        QCOMPARE(kept.value(QStringLiteral("window/language"), 0).toInt(), language);
    }
    QCOMPARE(shots[0].size(), shots[1].size());
    QVERIFY(shots[0] != shots[1]);
}

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
