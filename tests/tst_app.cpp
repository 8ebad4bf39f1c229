// The program as a user starts it: options that need no display, and a
// screenshot run that ends on its own when no device answers.

#include <QProcess>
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

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void textOptionsNeedNoDisplay_data();
    void textOptionsNeedNoDisplay();
    void screenshotWithoutDeviceGivesUp();
    void demoScreenshotIsTakenOnce();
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
    QProcessEnvironment env = headless();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Run r = run({QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-timeout"),
                       QStringLiteral("500")},
                      env);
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
    QProcessEnvironment env = headless();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Run r = run({QStringLiteral("--demo"), QStringLiteral("--screenshot"), shot}, env);
    QCOMPARE(r.status, QProcess::NormalExit);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out.count(QLatin1String("Screenshot written")), 1);
    QImage picture(shot);
    QCOMPARE(picture.size(), QSize(1120, 650));
}

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
