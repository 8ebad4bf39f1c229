#pragma once

// Shared pieces of the page tests: the window against a device on loopback.
//
// The device sits on 127.0.0.2:7000 and the window's data socket on port 7000
// of every address, as they would on one machine. Scans only ever go to
// 127.0.0.2 (and 127.0.0.3 where two devices are needed), never broadcast.
//
// Two benches:
//  - SimBench: the window and the device simulator; every frame that reaches
//    the simulator is kept, so a test can compare the exact bytes sent.
//  - FakeBench: the window and a bare socket acting as the device, for
//    reports with any content, short or out of range.

#include "frame_codec.h"
#include "port_sharing.h"
#include "settings_record.h"
#include "simdevice.h"
#include "startup.h"
#include "test_support.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"
#include "vanto_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QTest>

#include <memory>
#include <vector>

namespace Pages {

inline const QHostAddress DeviceAddress{QStringLiteral("127.0.0.2")};
inline const QHostAddress SecondDeviceAddress{QStringLiteral("127.0.0.3")};
inline const QHostAddress ToolAddress{QStringLiteral("127.0.0.1")};
constexpr quint16 Port = 7000;
constexpr int WaitMs = 5000;  // generous: only reached when something is wrong
// How long a scan listens with the simulator: it answers from this very
// process at once, and tests wait for a scan's end. (The fake device's
// answer waits for the test, which may be slow on a loaded machine: its
// bench keeps the product's window.)
constexpr int ScanAnswerMs = 500;

// ---------------------------------------------------------------- waiting

// Runs the event loop until pred() holds or about ms have passed; wakes on
// every arrival instead of polling.
template <class Pred>
bool waitFor(Pred pred, int ms = WaitMs)
{
    return TestSupport::waitUntil(pred, ms);
}

// ---------------------------------------------------------------- frames

// A layout button's picture, and layout n's picture, lit or not.
inline QImage iconImage(const QAbstractButton *b)
{
    return b->icon().pixmap(QSize(48, 36)).toImage().convertToFormat(QImage::Format_RGB32);
}

inline QImage resourceImage(int n, bool on)
{
    return QImage(QStringLiteral(":/images/StyleSheet/%1_%2.bmp").arg(n).arg(on ? "on" : "off"))
        .convertToFormat(QImage::Format_RGB32);
}

inline QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced)); // blanks are skipped
}

inline QByteArray toBytes(const quint8 *buf, int length)
{
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

inline const quint8 *raw(const QByteArray &bytes)
{
    return reinterpret_cast<const quint8 *>(bytes.constData());
}

// Frames as the device expects them from the tool (identification A3 FF).
inline QByteArray frame1(int code, int p1)
{
    quint8 buf[FrameCodec::ScratchSize] = {};
    return toBytes(buf, FrameCodec::buildFrame1(buf, 0xA3, 0xFF, code, p1));
}

inline QByteArray frame2(int code, int p1, int p2)
{
    quint8 buf[FrameCodec::ScratchSize] = {};
    return toBytes(buf, FrameCodec::buildFrame2(buf, 0xA3, 0xFF, code, p1, p2));
}

inline QByteArray blockFrame(int code, const QByteArray &block)
{
    std::vector<quint8> buf(size_t(block.size()) + 64, 0);
    return toBytes(buf.data(), FrameCodec::buildBlockFrame(buf.data(), 0xA3, 0xFF, code, raw(block),
                                                           block.size(), int(buf.size())));
}

inline QByteArray frame1Block(int code, int p1, const QByteArray &block)
{
    std::vector<quint8> buf(size_t(block.size()) + 64, 0);
    return toBytes(buf.data(), FrameCodec::buildFrame1Block(buf.data(), 0xA3, 0xFF, code, p1, raw(block),
                                                            block.size(), int(buf.size())));
}

inline QByteArray readAllRequest()
{
    return hex("a5 6c 14 00 a3 ff 01 00 00 00 00 00 00 00 00 00 90 58 03 ae");
}

inline QByteArray scanRequest()
{
    quint8 buf[FrameCodec::ScratchSize] = {};
    return toBytes(buf, FrameCodec::buildScanFrame(buf));
}

inline quint8 codeOf(const QByteArray &frame)
{
    return frame.size() > 16 ? quint8(frame.at(16)) : 0;
}

// The frames an action changes the device with: whole-device actions read
// the device first, and those read-alls are left out.
inline QList<QByteArray> withoutReadAlls(QList<QByteArray> frames)
{
    frames.removeAll(readAllRequest());
    return frames;
}

using TestSupport::BarrierAddress;
using TestSupport::barrierFrame;

// Sends barrier frames to a device's port; the device side counts them.
class BarrierSender
{
public:
    BarrierSender() { socket.bind(BarrierAddress, 0); }
    // Handles what the window has queued (posted events, zero timers), then
    // sends the marker and waits until `seen()` counts it.
    template <class Count>
    bool pass(const QHostAddress &device, Count seen)
    {
        TestSupport::drainEvents();
        const int before = seen();
        socket.writeDatagram(barrierFrame(), device, Port);
        return waitFor([&] { return seen() > before; });
    }

private:
    QUdpSocket socket;
};

inline QString hexList(const QList<QByteArray> &frames)
{
    QStringList out;
    for (const QByteArray &f : frames)
        out << QString::fromLatin1(f.toHex(' '));
    return out.join(QLatin1String(" | "));
}

// A status report frame around `body` (byte 17 unused, as a device sends it).
inline QByteArray reportFrame(const QByteArray &body)
{
    QByteArray block(1, '\0');
    block += body;
    return blockFrame(0x90, block);
}

using TestSupport::factoryReport;

// The 235 bytes of the record that "Load Defaults" sends, written out by hand.
inline QByteArray defaultsRecord()
{
    QByteArray r(235, '\0');
    // bytes 0..4: format, border colour, layout, border enable, character size: all 0
    const QByteArray name("QX7316");
    r.replace(10, name.size(), name);
    for (int n = 0; n < 4; ++n) {
        const int base = 27 + 40 * n;
        r[base + 0] = 1;    // on
        r[base + 1] = 1;    // Middle
        r[base + 2] = 7;    // White
        r[base + 3] = 15;   // HalfTrans
        r[base + 7] = 0x0A; // five characters, two bytes each
        const char text[] = {'S', 'D', 'I', ' ', char('1' + n)};
        for (int c = 0; c < 5; ++c)
            r[base + 8 + 2 * c] = text[c];
        r[187 + 6 * n] = 1; // meter on, Left, CH1-2
        const int s = 211 + 6 * n;
        r[s + 0] = 1;  // status on
        r[s + 2] = 7;  // White
        r[s + 3] = 15; // HalfTrans
    }
    return r;
}

// ---------------------------------------------------------------- widgets

template <class T>
T *widget(const QObject &window, const QString &name)
{
    return TestSupport::find<T>(&window, name);
}

inline QComboBox *combo(const QObject &w, const QString &name) { return widget<QComboBox>(w, name); }
inline QLineEdit *edit(const QObject &w, const QString &name) { return widget<QLineEdit>(w, name); }
inline QLabel *label(const QObject &w, const QString &name) { return widget<QLabel>(w, name); }
inline QPushButton *button(const QObject &w, const QString &name) { return widget<QPushButton>(w, name); }
inline QGroupBox *box(const QObject &w, const QString &name) { return widget<QGroupBox>(w, name); }

// Presses the button of a whole-device action (Load Defaults, Load Settings,
// Save Settings, Save to Custom, the Applys) and waits until the action has
// ended: it goes on after the click, reading the device, asking, pausing.
// The dialog answerers run meanwhile.
inline bool press(const Vanto_Widget &w, const QString &name)
{
    button(w, name)->click();
    return waitFor([&w] { return !w.deviceActionRunning(); }, 4 * WaitMs);
}

// Types into a line edit as a user would (replacing its text) and presses Return.
inline void typeAndReturn(QLineEdit *line, const QString &text)
{
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(line, c.toLatin1());
        else // QTest knows key codes for ASCII only; the text is what a line edit takes
            QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(line, Qt::Key_Return);
}

// ---------------------------------------------------------------- fixtures

// The application font as the program sets it, before the window is built.
struct ProgramLook {
    ProgramLook() { Startup::prepareApplication(); }
};

// A bare socket in the device's place: it sees every frame the tool sends it
// and answers only when told to.
class FakeDevice
{
public:
    explicit FakeDevice(const QHostAddress &address) : addr(address)
    {
        ok = bindSharedWithOwnUser(socket, address, Port);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] { take(); });
    }

    bool bound() const { return ok; }
    QHostAddress address() const { return addr; }

    // Every checked frame received, discovery requests included.
    QList<QByteArray> frames;

    QList<QByteArray> commands() const // everything but discovery requests
    {
        QList<QByteArray> out;
        for (const QByteArray &f : frames)
            if (f != scanRequest())
                out << f;
        return out;
    }

    int count(const QByteArray &frame) const { return int(frames.count(frame)); }

    // When set, every read-all request is answered with this report frame,
    // as a device that holds those settings would.
    QByteArray answerReadAll;

    bool waitDiscovery()
    {
        return waitFor([this] { return scannerPort != 0; });
    }

    // Answers the last discovery request as a device named `name` would.
    void answerDiscovery(const QString &name)
    {
        SimDeviceOptions o;
        o.name = name;
        o.bindAddress = addr;
        socket.writeDatagram(SimDevice(o).discoveryAnswerFrame(), scannerAddress, scannerPort);
    }

    void send(const QByteArray &frame) { socket.writeDatagram(frame, ToolAddress, Port); }

    // Returns once everything sent to this device so far has been taken.
    bool settle() { return barrier.pass(addr, [this] { return barriers; }); }

private:
    void take()
    {
        for (int i = 0; i < 100 && socket.hasPendingDatagrams(); ++i) {
            const QNetworkDatagram d = socket.receiveDatagram();
            const QByteArray data = d.data();
            if (data == barrierFrame()) {
                ++barriers;
                continue;
            }
            const QList<QByteArray> got = FrameCodec::extractFrames(buffer, data.constData(), data.size());
            for (const QByteArray &f : got) {
                if (f == scanRequest()) {
                    scannerAddress = QHostAddress(d.senderAddress().toIPv4Address());
                    scannerPort = quint16(d.senderPort());
                }
                frames << f;
                if (f == readAllRequest() && !answerReadAll.isEmpty())
                    send(answerReadAll);
            }
        }
    }

    QHostAddress addr;
    QUdpSocket socket;
    QByteArray buffer;
    bool ok = false;
    QHostAddress scannerAddress;
    quint16 scannerPort = 0;
    BarrierSender barrier;
    int barriers = 0;
};

// The window and one fake device at 127.0.0.2.
class FakeBench
{
public:
    FakeBench() : dev(DeviceAddress), reports(w.dataLink(), &Vanto7356_workdata::on_signals_7356Data)
    {
        w.scanner()->setScanTargets({DeviceAddress});
        w.setConfirmActions(false); // the questions have tests of their own
        w.setPollInterval(0);       // so is the polling,
        w.setReadBack(false);       // and the read-back, which adds read-alls
    }

    // Scan; the device answers under `name`; wait for the read-all request.
    bool discover(const QString &name = QStringLiteral("QX7316"))
    {
        if (!dev.bound())
            return false;
        button(w, QStringLiteral("btn_scan"))->click();
        if (!dev.waitDiscovery())
            return false;
        dev.answerDiscovery(name);
        return waitFor([this] { return dev.count(readAllRequest()) >= 1; });
    }

    // Sends one report frame and waits until the window has taken it.
    bool sendFrame(const QByteArray &frame)
    {
        const int before = reports.count();
        dev.send(frame);
        return waitFor([&] { return reports.count() > before; });
    }

    bool report(const StatusReport &r) { return sendFrame(reportFrame(r.body())); }

    // discover() and the factory report: the usual start.
    bool start()
    {
        if (!discover())
            return false;
        const bool got = report(factoryReport());
        dev.frames.clear();
        return got;
    }

    // Commands received, everything sent so far included (the read-back of
    // changes made so far too).
    QList<QByteArray> commandsAfterQuiet()
    {
        waitFor([this] { return !w.readBackDue(); });
        QList<QByteArray> out = dev.commands();
        if (!dev.settle())
            return out << QByteArray("(barrier frame lost)");
        return dev.commands();
    }

    ProgramLook look;
    Vanto_Widget w;
    FakeDevice dev;
    QSignalSpy reports;
};

// The window and the device simulator at 127.0.0.2.
class SimBench
{
public:
    explicit SimBench(const SimDeviceOptions &options = simOptions())
        : sim(options), reports(w.dataLink(), &Vanto7356_workdata::on_signals_7356Data)
    {
        w.scanner()->setScanTargets({DeviceAddress});
        w.scanner()->setAnswerWindow(ScanAnswerMs);
        w.setConfirmActions(false); // the questions have tests of their own
        w.setPollInterval(0);       // so is the polling,
        w.setReadBack(false);       // and the read-back, which adds read-alls
        QObject::connect(&sim, &SimDevice::frameReceived, [this](const QByteArray &f) {
            if (f == barrierFrame())
                ++barriers;
            else
                frames << f;
        });
        side.bind(ToolAddress, 0);
    }

    static SimDeviceOptions simOptions()
    {
        SimDeviceOptions o;
        o.bindAddress = DeviceAddress;
        return o;
    }

    bool bindSim()
    {
        QString why;
        if (sim.start(&why))
            return true;
        qWarning("simulator: %s", qPrintable(why));
        return false;
    }

    // Scans and waits for the first report.
    bool scan()
    {
        button(w, QStringLiteral("btn_scan"))->click();
        return waitFor([this] { return reports.count() >= 1; });
    }

    // The usual start: the factory-fresh simulator found and reported.
    bool start()
    {
        if (!bindSim() || !scan())
            return false;
        frames.clear();
        return true;
    }

    // Sets the simulator's state from outside the window, as another tool would.
    bool poke(const QByteArray &frame)
    {
        const int before = sim.commandsApplied();
        side.writeDatagram(frame, DeviceAddress, Port);
        const bool applied = waitFor([&] { return sim.commandsApplied() > before; });
        frames.clear();
        return applied;
    }

    // Asks for a report through the status page button and waits for it.
    bool refresh()
    {
        const int before = reports.count();
        button(w, QStringLiteral("btn_status"))->click();
        return waitFor([&] { return reports.count() > before; });
    }

    bool waitFrames(int n) { return waitFor([&] { return frames.size() >= n; }); }

    // Returns once everything sent to the simulator so far has been taken,
    // the read-back of changes made so far included.
    bool settle()
    {
        return waitFor([this] { return !w.readBackDue(); })
               && barrier.pass(DeviceAddress, [this] { return barriers; });
    }

    // Frames received, everything sent so far included.
    QList<QByteArray> framesAfterQuiet()
    {
        if (!settle())
            return QList<QByteArray>(frames) << QByteArray("(barrier frame lost)");
        return frames;
    }

    ProgramLook look;
    Vanto_Widget w;
    SimDevice sim;
    QSignalSpy reports;
    QList<QByteArray> frames;
    QUdpSocket side;
    BarrierSender barrier;
    int barriers = 0;
};

// Makes a temporary directory the working directory for one test, where the
// settings file dialog opens at first, and restores the old one afterwards.
class TempWorkDir
{
public:
    TempWorkDir() : old(QDir::currentPath())
    {
        entered = dir.isValid() && QDir::setCurrent(dir.path());
    }
    ~TempWorkDir() { QDir::setCurrent(old); }
    bool isValid() const { return entered; }
    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }

private:
    QTemporaryDir dir;
    QString old;
    bool entered = false;
};

// Answers the settings-file dialog the next button opens, as a user would:
// takes the file it offers, picks `path` instead, or cancels. The question
// that follows a save over an existing file is answered `replace` (Yes or
// Cancel); a message of the dialog's own (a file that does not exist) is
// closed. Once it has chosen, the dialog showing again is cancelled. Keeps
// what the dialog offered.
class FileChoice
{
public:
    enum Action { TakeOffered, Cancel };
    explicit FileChoice(Action action, bool replace = true) : FileChoice(QString(), action, replace) {}
    explicit FileChoice(const QString &path, bool replace = true) : FileChoice(path, TakeOffered, replace) {}

    int shown = 0;           // times the dialog was found open
    QString title;
    QString acceptText;      // its Save or Open button
    QString offered;         // the file it offered, with its folder
    QString folder;          // the folder it opened in
    bool saving = false;     // a save dialog, else an open dialog
    bool native = true;
    QString replaceQuestion; // the question about an existing file, if asked
    QStringList messages;    // the dialog's own messages

private:
    FileChoice(const QString &path, Action action, bool replace) : pick(path), action(action), replace(replace)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
        timer.start();
    }

    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (dialog->objectName() != QLatin1String("dialog_settings_file"))
                return;
            if (shown++ > 0) { // still or again open after the choice
                dialog->reject();
                return;
            }
            title = dialog->windowTitle();
            acceptText = dialog->labelText(QFileDialog::Accept);
            offered = dialog->selectedFiles().value(0);
            folder = dialog->directory().absolutePath();
            saving = dialog->acceptMode() == QFileDialog::AcceptSave;
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            if (action == Cancel) {
                dialog->reject();
                return;
            }
            // A name alone is taken in the folder the dialog shows.
            const QString want = pick.isEmpty() ? QString() : QDir(folder).absoluteFilePath(pick);
            // What its Save or Open button does. Queued: the dialog may ask
            // something in turn, and this timer must be free to see it. The
            // name is typed into the dialog's file-name field in the same
            // step, as a user would: selectFile() leaves that field alone
            // once it has the keyboard focus, which on a loaded machine it
            // may or may not have yet.
            QPointer<QFileDialog> guarded(dialog);
            QMetaObject::invokeMethod(
                dialog,
                [guarded, want] {
                    if (!guarded)
                        return;
                    if (!want.isEmpty()) {
                        if (auto *name = guarded->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                            name->setText(want);
                        else
                            guarded->selectFile(want);
                    }
                    QMetaObject::invokeMethod(guarded, "accept", Qt::DirectConnection);
                },
                Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (box->objectName() == QLatin1String("dialog_replace_file")) {
                replaceQuestion = box->text();
                box->findChild<QPushButton *>(replace ? QStringLiteral("button_yes")
                                                      : QStringLiteral("button_cancel"))->click();
            } else if (box->objectName() != QLatin1String("dialog_confirm") && shown > 0) {
                messages << box->text();
                box->reject();
            }
        }
    }

    QString pick;
    Action action;
    bool replace;
    QTimer timer;
};

} // namespace Pages
