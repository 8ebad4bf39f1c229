// The program as a user starts it: options that need no display, a
// screenshot run that ends on its own when no device answers, and the
// language chosen last at start. Each run keeps its user configuration in a
// temporary folder (XDG_CONFIG_HOME).

#include <QDir>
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
    const Run r = run({QStringLiteral("--demo"), QStringLiteral("--screenshot"), shot}, withConfig(dir));
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out.count(QLatin1String("Screenshot written")), 1);
    QImage picture(shot);
    QCOMPARE(picture.size(), QSize(1120, 650));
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
