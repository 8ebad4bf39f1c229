#pragma once

// The whole-device and settings-file actions without the window: the real
// link and the device simulator on loopback, plain buttons and fields in
// the form's place, and a record standing for what the pages show.

#include "device_action.h"
#include "language_switch.h"
#include "look.h"
#include "pages_fixture.h"
#include "settings_file_actions.h"
#include "status_line.h"
#include "whole_device_actions.h"

#include <memory>

namespace Actions {

using namespace Pages;

// The question the actions have open (named `name`), or null.
inline QMessageBox *openQuestion(const char *name = "dialog_confirm")
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->objectName() == QLatin1String(name) ? box : nullptr;
}

// Waits for the question and clicks `buttonName` (button_yes, button_cancel).
inline bool answer(const QString &buttonName)
{
    if (!waitFor([] { return openQuestion() != nullptr; }))
        return false;
    openQuestion()->findChild<QPushButton *>(buttonName)->click();
    return true;
}

class ActionBench
{
public:
    ActionBench()
    {
        SimDeviceOptions o;
        o.bindAddress = DeviceAddress;
        o.name = QStringLiteral("DESK");
        sim = std::make_unique<SimDevice>(o);
        QObject::connect(sim.get(), &SimDevice::frameReceived, [this](const QByteArray &f) {
            if (f == barrierFrame())
                ++barriers;
            else
                frames << f;
        });
        // What the window takes from a report before an action goes on.
        QObject::connect(&link, &Vanto7356_workdata::on_signals_7356Data, [this](const QByteArray &frame) {
            if (const std::optional<StatusReport> r = StatusReport::fromFrame(frame)) {
                shown = DeviceSettings::shownRecord(r->record);
                firmware = r->firmwareText();
                if (whole) // as the window hands each report on
                    whole->deviceAnswered();
            }
        });
        QObject::connect(&link, &Vanto7356_workdata::deviceAnswering, [this](bool on) { silent = !on; });

        DeviceAction::Window w;
        w.widget = &window;
        w.tell = [this](const StatusLine::Message &line) {
            status.show(line);
            lines << status.text();
        };
        w.listedAddresses = [this] { return listed; };
        w.listedName = [this](const QString &address) {
            return listed.contains(QHostAddress(address).toIPv4Address()) ? QStringLiteral("DESK") : QString();
        };
        w.askDevice = [this] { link.send_read_all(); };
        w.deviceSilent = [this] { return silent; };
        w.shownRecord = [this] { return shown; };
        w.shownFirmware = [this] { return firmware; };
        w.widgetsRecord = [this] { return pages; };
        w.showRecord = [this](const SettingsRecord &r) { pages = r; };
        w.recordButton = &recordApply;
        action = std::make_unique<DeviceAction>(&link, w);
        DeviceAction::Times times;
        times.faceMs = 0;
        times.replyMs = 60000; // the read waits for the report however slow the machine is
        action->setTimes(times);
        whole = std::make_unique<WholeDeviceActions>(
            action.get(),
            WholeDeviceActions::Widgets{&loadDefaults, &custom1, &custom2, &networkApply, &recordApply, &address,
                                        &mask, &gateway},
            [this](const QString &from, const QString &to) { moves << from + QStringLiteral(" -> ") + to; });
        files = std::make_unique<SettingsFileActions>(action.get(), &saveSettings, &loadSettings);
    }

    // The simulator bound and selected, its first report taken.
    bool start()
    {
        QString why;
        if (!sim->start(&why)) {
            qWarning("simulator: %s", qPrintable(why));
            return false;
        }
        listed = {DeviceAddress.toIPv4Address()};
        link.select_device(DeviceAddress.toString(), ValueCodes::DeviceId4, ValueCodes::DeviceId5);
        link.send_read_all();
        if (!waitFor([this] { return shown.has_value(); }))
            return false;
        pages = *shown;
        return settle() && (frames.clear(), true);
    }

    bool running() const { return action->running(); }
    bool waitEnded() { return waitFor([this] { return !action->running(); }); }
    QString line() const { return lines.value(lines.size() - 1); }

    // Returns once everything sent to the simulator so far has been taken.
    bool settle() { return barrier.pass(DeviceAddress, [this] { return barriers; }); }
    QList<QByteArray> changesAfterQuiet()
    {
        if (!settle())
            return QList<QByteArray>{"(barrier frame lost)"};
        return withoutReadAlls(frames);
    }

    ProgramLook look;
    Vanto7356_workdata link;
    std::unique_ptr<SimDevice> sim;
    QWidget window;
    QPushButton loadDefaults, custom1, custom2, networkApply, recordApply, saveSettings, loadSettings;
    QLineEdit address, mask, gateway;
    LanguageSwitch language; // English unless a test installs another
    QList<quint32> listed;
    std::optional<SettingsRecord> shown;
    QString firmware;
    bool silent = false;
    SettingsRecord pages; // what the pages show
    QLabel statusLabel;
    StatusLine status{&statusLabel}; // the status line as the window has it
    QStringList lines;               // what it showed, oldest first
    QStringList moves;    // the list told a device moved
    QList<QByteArray> frames;
    std::unique_ptr<DeviceAction> action;
    std::unique_ptr<WholeDeviceActions> whole;
    std::unique_ptr<SettingsFileActions> files;

private:
    BarrierSender barrier;
    int barriers = 0;
};

} // namespace Actions
