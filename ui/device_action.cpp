#include "device_action.h"

#include "action_texts.h"
#include "device_read.h"
#include "settings_record.h"
#include "vanto7356_workdata.h"

#include <QDialog>
#include <QTimer>

namespace {
// Long enough for the press to be seen on the button.
constexpr int FaceMs = 200;
} // namespace

DeviceAction::DeviceAction(QObject *parent)
    : QObject(parent), face_ms(FaceMs), reply_ms(Vanto7356_workdata::ReplyTimeoutMs)
{
}

void DeviceAction::setTimes(int faceMs, int replyMs)
{
    face_ms = faceMs;
    reply_ms = replyMs;
}

bool DeviceAction::begin(const QPair<QString, QString> &name)
{
    if (running()) {
        // The running one goes on as the user confirmed it; this press sends nothing.
        const QPair<QString, QString> t = ActionTexts::fill(ActionTexts::StillRunning);
        emit refused(t.first.arg(name.first, current.first), t.second.arg(name.second, current.second));
        return false;
    }
    current = name;
    return true;
}

void DeviceAction::end()
{
    current = {};
    delete step;
}

QObject *DeviceAction::newStep()
{
    delete step;
    step = new QObject(this);
    return step;
}

bool DeviceAction::takeStep(const QObject *s)
{
    if (!step || step != s)
        return false;
    step->deleteLater();
    step = nullptr;
    return true;
}

void DeviceAction::readDevice(Vanto7356_workdata *link, const std::function<void()> &ask,
                              const std::function<bool()> &silent, const std::function<void(bool)> &next)
{
    QObject *s = newStep();
    // Its report slot is connected after the window's own, so the report is
    // shown when this goes on.
    auto *read = new DeviceRead(*link, reply_ms, ask, s);
    connect(read, &DeviceRead::finished, s, [this, s, read, link, silent, next] {
        if (s != step)
            return;
        const bool answered = read->reports().value(0).has_value();
        if (answered || silent()) {
            takeStep(s);
            next(answered);
            return;
        }
        // The link's own watch says "not answering" in a moment; the
        // action's line comes after it, so that it is the one that stays.
        // A late report still counts.
        connect(link, &Vanto7356_workdata::statusReport, s, [this, s, next] {
            if (takeStep(s))
                next(true);
        });
        connect(link, &Vanto7356_workdata::deviceAnswering, s, [this, s, next](bool answering) {
            if (!answering && takeStep(s))
                next(false);
        });
        QTimer::singleShot(reply_ms + link->replyTimeout(), s, [this, s, next] {
            if (takeStep(s))
                next(false);
        });
    });
}

void DeviceAction::openDialog(QDialog *dialog, const std::function<void(int)> &next)
{
    QObject *s = newStep();
    connect(dialog, &QDialog::finished, s, [this, s, next](int result) {
        if (takeStep(s))
            next(result);
    });
    dialog->open();
}

void DeviceAction::pause(const std::function<void()> &next)
{
    QObject *s = newStep();
    QTimer::singleShot(face_ms, s, [this, s, next] {
        if (takeStep(s))
            next();
    });
}
