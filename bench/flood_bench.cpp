// flood_bench: the real window (offscreen) against a real device while a
// flood arrives from another host. It finds the device, then starts the
// flood generator given after "--" (with the scanner's port added) and
// measures, while the flood lasts:
//  - how late a 10 ms timer of the window fires (the event loop's latency);
//  - how much the process's memory grows;
//  - that the device's reports, asked for every 500 ms with the STATUS
//    button, still arrive and are applied, and no foreign one is.
// scripts/flood.sh builds the network and runs it.
//
// It refuses to run in a namespace that has any interface besides loopback
// and the flood's veth end: it must never reach a real network.

#include "fourscren.h"
#include "startup.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"
#include "vanto_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int TickMs = 10;
constexpr int StatusEveryMs = 500;
constexpr int BaselineMs = 2000;
constexpr int WaitMs = 5000;
constexpr double LatencyGoalMs = 50;  // at the 99th percentile
constexpr double MemoryGoalMiB = 5;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

bool onlyFloodInterfaces()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        if (!(i.flags() & QNetworkInterface::IsLoopBack) && !i.name().startsWith(QLatin1String("qxflood")))
            return false;
    }
    return true;
}

// A field of /proc/self/status in KiB; -1 where there is none.
qint64 procStatusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Datagrams the system dropped because a socket of this process's network
// namespace bound to `port` had a full receive queue (IPv4 and dual-stack).
qint64 kernelDrops(quint16 port)
{
    qint64 drops = 0;
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const QByteArray &line : lines.mid(1)) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 13)
                continue;
            bool ok = false;
            const uint localPort = fields.at(1).split(':').value(1).toUInt(&ok, 16);
            if (ok && localPort == port)
                drops += fields.last().toLongLong();
        }
    }
    return drops;
}

// Nanoseconds the main thread has spent ready to run but waiting for a
// processor; -1 where the system does not tell.
qint64 runDelayNs()
{
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 ns = f.readAll().simplified().split(' ').value(1).toLongLong(&ok);
    return ok ? ns : -1;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = size_t(p / 100.0 * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Runs the event loop until pred() holds or ms have passed.
template <class Pred>
bool waitFor(Pred pred, int ms = WaitMs)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < ms / 5 + 1 && !pred() && clock.elapsed() < ms; ++i) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pred();
}

// Lateness of each tick of a repeating timer, in milliseconds.
class LatencyProbe : public QObject
{
public:
    LatencyProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(TickMs);
        connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0 && recording)
                lateness.push_back(qMax<double>(0, (now - last) / 1e6 - TickMs));
            last = now;
            if (onTick)
                onTick();
        });
        clock.start();
        timer.start();
    }

    void record(bool on) { recording = on; }
    std::vector<double> take()
    {
        std::vector<double> v;
        v.swap(lateness);
        return v;
    }
    std::function<void()> onTick;

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = -1;
    bool recording = false;
    std::vector<double> lateness;
};

void printLatency(const char *phase, const std::vector<double> &v)
{
    out() << phase << " event-loop lateness over " << v.size() << " ticks of " << TickMs << " ms: 50th "
          << percentile(v, 50) << " ms, 99th " << percentile(v, 99) << " ms, max "
          << (v.empty() ? 0 : *std::max_element(v.begin(), v.end())) << " ms\n";
}

const char *verdict(bool met) { return met ? "goal met" : "goal missed"; }

} // namespace

int main(int argc, char *argv[])
{
    Startup::prepareProcess();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the window under a flood; the flood generator and "
                                                    "its arguments follow \"--\"."));
    parser.addHelpOption();
    const QCommandLineOption deviceOpt(QStringLiteral("device"), QStringLiteral("The device to scan for and select."),
                                       QStringLiteral("ADDR"));
    const QCommandLineOption renamedOpt(QStringLiteral("renamed"),
                                        QStringLiteral("Name the device takes during the flood."), QStringLiteral("NAME"),
                                        QStringLiteral("FLOODED"));
    const QCommandLineOption impostorOpt(QStringLiteral("impostor"),
                                         QStringLiteral("Name in the reports of the host that is not the device."),
                                         QStringLiteral("NAME"), QStringLiteral("IMPOSTOR"));
    const QCommandLineOption timeoutOpt(QStringLiteral("timeout"),
                                        QStringLiteral("Seconds after which the flood generator is stopped."),
                                        QStringLiteral("S"), QStringLiteral("30"));
    parser.addOptions({deviceOpt, renamedOpt, impostorOpt, timeoutOpt});
    parser.addPositionalArgument(QStringLiteral("generator"), QStringLiteral("Flood generator and its arguments."),
                                 QStringLiteral("-- PROGRAM [ARGS...]"));
    parser.process(app);

    const QHostAddress device(parser.value(deviceOpt));
    const QStringList generator = parser.positionalArguments();
    bool timeoutOk = false;
    const int timeoutS = parser.value(timeoutOpt).toInt(&timeoutOk);
    if (device.protocol() != QAbstractSocket::IPv4Protocol || generator.isEmpty() || !timeoutOk || timeoutS < 1
        || timeoutS > 120) {
        out() << "flood_bench: needs --device ADDR and a flood generator after \"--\" (see --help)\n";
        return 2;
    }
    if (!onlyFloodInterfaces()) {
        out() << "flood_bench: this namespace has interfaces besides lo and qxflood*: refused "
                 "(run scripts/flood.sh)\n";
        return 2;
    }
    const QString renamed = parser.value(renamedOpt);
    const QString impostor = parser.value(impostorOpt);

    Startup::prepareApplication();
    Vanto_Widget w;
    w.show();
    auto *nameField = w.findChild<QLineEdit *>(QStringLiteral("lineEdit_page1_custom_name"));
    auto *statusButton = w.findChild<QAbstractButton *>(QStringLiteral("btn_status"));
    auto *scanButton = w.findChild<QAbstractButton *>(QStringLiteral("btn_scan"));
    auto *deviceList = w.findChild<QComboBox *>(QStringLiteral("comboBox_devName"));
    if (!nameField || !statusButton || !scanButton || !deviceList) {
        out() << "flood_bench: the window lacks a widget it should have\n";
        return 2;
    }

    // After the window's own slot (connected first): the report is applied.
    int reports = 0;
    int impostorShown = 0;
    QElapsedTimer sinceStart;
    qint64 firstRenamedMs = -1;
    QObject::connect(w.dataLink(), &Vanto7356_workdata::on_signals_7356Data, &w, [&] {
        ++reports;
        if (nameField->text() == impostor)
            ++impostorShown;
        if (firstRenamedMs < 0 && nameField->text() == renamed)
            firstRenamedMs = sinceStart.elapsed();
    });

    w.scanner()->setScanTargets({device});
    scanButton->click();
    if (!waitFor([&] { return reports > 0; })) {
        out() << "flood_bench: no report from " << device.toString() << " after a scan\n";
        return 2;
    }
    auto *scanSocket = w.scanner()->findChild<QUdpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    const quint16 scanPort = scanSocket ? scanSocket->localPort() : 0;
    if (scanPort == 0) {
        out() << "flood_bench: the scanner's socket has no port\n";
        return 2;
    }
    out() << "device " << device.toString() << " found and reported; scanner's port " << scanPort << '\n';
    const qint64 dataDropsBefore = kernelDrops(ValueCodes::DevicePort);
    const qint64 scanDropsBefore = kernelDrops(scanPort);
    out().flush();

    QTimer statusClicks;
    statusClicks.setInterval(StatusEveryMs);
    QObject::connect(&statusClicks, &QTimer::timeout, statusButton, &QAbstractButton::click);
    statusClicks.start();

    LatencyProbe probe;
    probe.record(true);
    waitFor([] { return false; }, BaselineMs);
    const std::vector<double> baseline = probe.take();
    const int reportsBefore = reports;
    const qint64 rssBefore = procStatusKiB("VmRSS");
    const qint64 hwmBefore = procStatusKiB("VmHWM");
    qint64 rssPeak = rssBefore;
    int ticks = 0;
    probe.onTick = [&] {
        if (++ticks % 5 == 0) // every 50 ms
            rssPeak = qMax(rssPeak, procStatusKiB("VmRSS"));
    };

    const std::clock_t cpuBefore = std::clock();
    const qint64 waitBefore = runDelayNs();
    QProcess flood;
    flood.setProcessChannelMode(QProcess::ForwardedChannels);
    flood.setProgram(generator.first());
    flood.setArguments(generator.mid(1) << QStringLiteral("--scan-port") << QString::number(scanPort));
    sinceStart.start();
    flood.start();
    if (!flood.waitForStarted(WaitMs)) {
        out() << "flood_bench: cannot start " << generator.first() << ": " << flood.errorString() << '\n';
        return 2;
    }
    const bool floodEnded =
        waitFor([&] { return flood.state() == QProcess::NotRunning; }, timeoutS * 1000);
    const double floodSeconds = sinceStart.elapsed() / 1000.0;
    const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    const double waitSeconds = (runDelayNs() - waitBefore) / 1e9;
    if (!floodEnded) {
        flood.kill();
        flood.waitForFinished(WaitMs);
    }
    const std::vector<double> during = probe.take();
    const int reportsDuring = reports - reportsBefore;
    const qint64 dataDrops = kernelDrops(ValueCodes::DevicePort) - dataDropsBefore;
    const qint64 scanDrops = kernelDrops(scanPort) - scanDropsBefore;
    rssPeak = qMax(rssPeak, procStatusKiB("VmRSS"));
    const qint64 hwmAfter = procStatusKiB("VmHWM");
    probe.onTick = nullptr;
    probe.record(false);

    // After the flood: one more report, which must show the device's new name.
    statusClicks.stop();
    const int reportsAfter = reports;
    statusButton->click();
    const bool lastReport = waitFor([&] { return reports > reportsAfter; });
    const bool showsDevice = nameField->text() == renamed;
    const bool stillSelected = w.dataLink()->deviceAddress() == device.toString();
    const bool generatorOk = floodEnded && flood.exitStatus() == QProcess::NormalExit && flood.exitCode() == 0;

    const double p99 = percentile(during, 99);
    const double growthMiB = double(qMax(rssPeak - rssBefore, hwmAfter - hwmBefore)) / 1024.0;
    const bool latencyMet = !during.empty() && p99 < LatencyGoalMs;
    const bool memoryMet = rssBefore > 0 && growthMiB < MemoryGoalMiB;
    const bool reportsMet = reportsDuring > 0 && firstRenamedMs >= 0 && firstRenamedMs < floodSeconds * 1000
                            && impostorShown == 0 && lastReport && showsDevice && stillSelected;

    out() << "flood lasted " << floodSeconds << " s; generator "
          << (generatorOk ? "finished normally" : "failed or was stopped") << '\n';
    out() << "the window's process used " << cpuSeconds << " s of processor time during the flood ("
          << qRound(100 * cpuSeconds / floodSeconds) << "% of one core); its event loop waited " << waitSeconds
          << " s for a processor\n";
    printLatency("before the flood:", baseline);
    printLatency("during the flood:", during);
    out() << "  " << verdict(latencyMet) << ": 99th percentile under " << LatencyGoalMs << " ms\n";
    out() << "memory: VmRSS " << rssBefore << " KiB before, peak " << rssPeak << " KiB during; VmHWM " << hwmBefore
          << " -> " << hwmAfter << " KiB; growth " << growthMiB << " MiB\n";
    out() << "  " << verdict(memoryMet) << ": growth under " << MemoryGoalMiB << " MiB\n";
    out() << "device reports: " << reportsBefore << " before, " << reportsDuring << " applied during the flood ("
          << qRound(floodSeconds * 1000 / StatusEveryMs) << " asked for), new name \"" << renamed << "\" shown "
          << (firstRenamedMs < 0 ? QStringLiteral("never") : QStringLiteral("%1 s into the flood").arg(firstRenamedMs / 1000.0))
          << "; foreign reports shown: " << impostorShown << "; after the flood: name \"" << nameField->text()
          << "\", selected " << w.dataLink()->deviceAddress() << ", " << deviceList->count() << " devices listed\n";
    out() << "datagrams dropped by the system for a full receive queue: " << dataDrops << " at port "
          << ValueCodes::DevicePort << ", " << scanDrops << " at the scanner's port\n";
    out() << "  " << verdict(reportsMet) << ": the device's reports arrive and are applied, no foreign one\n";
    out().flush();
    return latencyMet && memoryMet && reportsMet && generatorOk ? 0 : 1;
}
