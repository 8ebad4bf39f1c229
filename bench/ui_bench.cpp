// ui_bench: the costs the operator feels, measured with Google Benchmark on
// the real window (offscreen) and the real link code:
//  - frame build and extract, report decode (link/);
//  - a status report applied to the window, once with every value changing
//    and once unchanged;
//  - a user's change (the border colour) from the list to its datagram on
//    the wire, against a bare writeDatagram of the same size;
//  - a user's change until the device's confirming report is applied,
//    against the simulator (the read-back pause included).
// Sends go to 127.0.0.2 only; scripts/bench.sh runs it in a private network
// namespace.

#include "fourscren.h"
#include "port_sharing.h"
#include "settings_record.h"
#include "simdevice.h"
#include "startup.h"
#include "vanto7356_workdata.h"
#include "vanto_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

const QHostAddress Device(QStringLiteral("127.0.0.2"));
constexpr quint16 Port = 7000;

QByteArray toBytes(const quint8 *buf, int n) { return QByteArray(reinterpret_cast<const char *>(buf), n); }

QByteArray reportFrame(const StatusReport &r)
{
    QByteArray block(1, '\0');
    block += r.body();
    std::vector<quint8> buf(size_t(block.size()) + 64, 0);
    return toBytes(buf.data(),
                   FourScren::BuildBlockFrame(buf.data(), 0xA3, 0xFF, 0x90,
                                              reinterpret_cast<const quint8 *>(block.constData()), block.size(),
                                              int(buf.size())));
}

// Two reports that differ in every value the window shows.
StatusReport report(bool other)
{
    StatusReport r;
    r.firmware[0] = other ? 13 : 12;
    r.firmware[1] = other ? 35 : 34;
    r.audioSource = other ? 2 : 0;
    SettingsRecord &s = r.record;
    s.outputFormat = other ? 3 : 0;
    s.borderColor = other ? 2 : 0;
    s.layoutMode = other ? 5 : 0;
    s.borderEnable = other ? 0 : 1;
    s.characterSize = other ? 1 : 0;
    s.deviceName = other ? QStringLiteral("STUDIO B") : QStringLiteral("QX7316");
    for (int i = 0; i < 4; ++i) {
        UmdSettings &u = s.umd[size_t(i)];
        u.enable = other ? 0 : 1;
        u.position = other ? 2 : 1;
        u.textColor = other ? 2 : 7;
        u.backgroundColor = other ? 4 : 15;
        u.text = (other ? QStringLiteral("CAM %1") : QStringLiteral("SDI %1")).arg(i + 1);
        s.meter[size_t(i)] = other ? MeterSettings{0, 1, 1} : MeterSettings{1, 0, 0};
        s.status[size_t(i)] = other ? StatusSettings{0, 2, 3, 5} : StatusSettings{1, 0, 7, 15};
    }
    return r;
}

// The window, shown offscreen, with a device selected and a first report
// applied, so that user changes are sent.
struct Window {
    Window()
    {
        Startup::prepareApplication();
        w = std::make_unique<Vanto_Widget>();
        w->show();
        QApplication::processEvents();
        bindSharedWithOwnUser(device, Device, Port);
        w->dataLink()->select_device(Device.toString(), 0xA3, 0xFF);
        apply(frames[0]);
        QApplication::processEvents();
    }
    void apply(const QByteArray &frame) { emit w->dataLink()->on_signals_7356Data(frame); }
    void drain()
    {
        while (device.hasPendingDatagrams())
            device.readDatagram(nullptr, 0);
    }

    const QByteArray frames[2] = {reportFrame(report(false)), reportFrame(report(true))};
    std::unique_ptr<Vanto_Widget> w;
    QUdpSocket device;
};

// Built on first use, gone before the application object.
std::unique_ptr<Window> theWindow;
Window &window()
{
    if (!theWindow)
        theWindow = std::make_unique<Window>();
    return *theWindow;
}

void BM_FrameBuild(benchmark::State &state)
{
    quint8 buf[FourScren::ScratchSize];
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FourScren::BuildFrame1(buf, 0xA3, 0xFF, 0x94, value++ & 3));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameBuild);

void BM_FrameExtract(benchmark::State &state)
{
    const QByteArray frame = reportFrame(report(false));
    QByteArray buffer;
    for (auto _ : state) {
        QList<QByteArray> got = FourScren::ExtractFrame(buffer, frame.constData(), frame.size());
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_FrameExtract);

void BM_ReportDecode(benchmark::State &state)
{
    const QByteArray frame = reportFrame(report(true));
    for (auto _ : state) {
        std::optional<StatusReport> r = StatusReport::fromFrame(frame);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReportDecode);

// Every value changes: the two reports alternate.
void BM_ReportApplyChanging(benchmark::State &state)
{
    Window &win = window();
    int n = 0;
    for (auto _ : state)
        win.apply(win.frames[++n & 1]);
    QApplication::processEvents();
}
BENCHMARK(BM_ReportApplyChanging)->Unit(benchmark::kMicrosecond);

void BM_ReportApplyUnchanged(benchmark::State &state)
{
    Window &win = window();
    win.apply(win.frames[0]);
    for (auto _ : state)
        win.apply(win.frames[0]);
    QApplication::processEvents();
}
BENCHMARK(BM_ReportApplyUnchanged)->Unit(benchmark::kMicrosecond);

// The border colour list changed as a user's pick does: the slot updates
// the preview and sends. Loopback delivers during sendto, so the datagram
// is on the wire when the link logs it, right after the send: the log
// handler notes the time.
std::chrono::steady_clock::time_point sentAt;
QtMessageHandler previousHandler = nullptr;
void noteSend(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "qx7316.link") == 0 && type == QtDebugMsg) {
        sentAt = std::chrono::steady_clock::now();
        return;
    }
    previousHandler(type, context, text);
}

void borderColorChanges(benchmark::State &state, bool toWire)
{
    Window &win = window();
    win.apply(win.frames[0]); // border on: the preview shows the colour
    QComboBox *list = win.w->findChild<QComboBox *>(QStringLiteral("comboBox_page2_border_color"));
    if (toWire) {
        QLoggingCategory::setFilterRules(QStringLiteral("qx7316.link.debug=true"));
        previousHandler = qInstallMessageHandler(noteSend);
    }
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sentAt = start;
        list->setCurrentIndex(1 + (++n & 1));
        const auto end = std::chrono::steady_clock::now();
        if (toWire && sentAt == start) {
            state.SkipWithError("no send logged (QT_LOGGING_RULES must not turn qx7316.link off)");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>((toWire ? sentAt : end) - start).count());
        if ((n & 255) == 0) {
            win.drain();
            QApplication::processEvents();
        }
    }
    if (toWire) {
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QStringLiteral("qx7316.*.debug=false"));
    }
    win.drain();
    QApplication::processEvents();
}

// From the list's change to the datagram on the wire.
void BM_BorderColorToWire(benchmark::State &state) { borderColorChanges(state, true); }
BENCHMARK(BM_BorderColorToWire)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole slot, the preview's new border included.
void BM_BorderColorWholeSlot(benchmark::State &state) { borderColorChanges(state, false); }
BENCHMARK(BM_BorderColorWholeSlot)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor: one datagram of the same 20 bytes, nothing else.
void BM_BareWriteDatagram(benchmark::State &state)
{
    Window &win = window();
    QUdpSocket socket;
    socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    quint8 buf[FourScren::ScratchSize];
    const QByteArray frame = toBytes(buf, FourScren::BuildFrame1(buf, 0xA3, 0xFF, 0x94, 1));
    int n = 0;
    for (auto _ : state) {
        socket.writeDatagram(frame, Device, Port);
        if ((++n & 255) == 0) {
            state.PauseTiming();
            win.drain();
            state.ResumeTiming();
        }
    }
    win.drain();
}
BENCHMARK(BM_BareWriteDatagram)->Unit(benchmark::kMicrosecond);

// A user's change until the device's answer to the read-back is applied:
// the window against the simulator on 127.0.0.3, each round waiting for the
// report (bounded by a 2 s timeout).
void BM_ChangeConfirmed(benchmark::State &state)
{
    window(); // the fonts and the look, as for the other window benchmarks
    SimDeviceOptions options;
    options.bindAddress = QHostAddress(QStringLiteral("127.0.0.3"));
    SimDevice sim(options);
    if (!sim.start()) {
        state.SkipWithError("the simulator cannot bind 127.0.0.3:7000");
        return;
    }
    Vanto_Widget w;
    w.setPollInterval(0);
    w.dataLink()->select_device(options.bindAddress.toString(), 0xA3, 0xFF);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Connected after the window's own slot: this runs once the report is applied.
    QObject::connect(w.dataLink(), &Vanto7356_workdata::on_signals_7356Data, &loop, &QEventLoop::quit);
    w.dataLink()->send_read_all(); // the first report opens the sending gate
    limit.start(2000);
    loop.exec();
    QComboBox *list = w.findChild<QComboBox *>(QStringLiteral("comboBox_page2_output_format"));
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        list->setCurrentIndex(1 + (++n & 1));
        limit.start(2000);
        loop.exec();
        const auto end = std::chrono::steady_clock::now();
        if (!limit.isActive()) {
            state.SkipWithError("no confirming report within 2 s");
            break;
        }
        limit.stop();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["pause_ms"] = Vanto_Widget::ReadBackPauseMs;
}
BENCHMARK(BM_ChangeConfirmed)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    Startup::prepareProcess();
    QApplication app(argc, argv);
    // The frame dumps only where a benchmark asks for them.
    QLoggingCategory::setFilterRules(QStringLiteral("qx7316.*.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow.reset();
    return 0;
}
