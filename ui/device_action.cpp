#include "device_action.h"

#include "action_texts.h"
#include "device_read.h"
#include "device_settings.h"
#include "look.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QDialog>
#include <QHostAddress>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <utility>

DeviceAction::DeviceAction(Vanto7356_workdata *link, Window window, QObject *parent)
    : QObject(parent), m_link(link), m_window(std::move(window))
{
}

bool DeviceAction::begin(const StatusLine::Message &name)
{
    if (running()) {
        // The running one goes on as the user confirmed it; this press sends nothing.
        m_window.tell(ActionTexts::line(ActionTexts::StillRunning, name, m_current));
        return false;
    }
    m_current = name;
    return true;
}

void DeviceAction::end()
{
    m_current = {};
    delete m_step;
}

void DeviceAction::finish(const StatusLine::Message &line)
{
    end();
    m_window.tell(line);
}

void DeviceAction::cancelled(const StatusLine::Message &action, const QString &label)
{
    finish(ActionTexts::line(ActionTexts::Cancelled, action, label));
}

QString DeviceAction::deviceName(const QString &address) const
{
    const QString name = m_window.listedName(address);
    return name.isEmpty() ? address : name;
}

QString DeviceAction::deviceLabel() const
{
    const QString address = m_link->deviceAddress();
    return ::deviceLabel(m_window.listedName(address), address);
}

QObject *DeviceAction::newStep()
{
    delete m_step;
    m_step = new QObject(this);
    return m_step;
}

bool DeviceAction::takeStep(const QObject *s)
{
    if (!m_step || m_step != s)
        return false;
    m_step->deleteLater();
    m_step = nullptr;
    return true;
}

void DeviceAction::whenDeviceReady(const std::function<void()> &then)
{
    if (m_link->deviceAddress().isEmpty() || m_window.listedAddresses().isEmpty()) {
        finish(ActionTexts::line(ActionTexts::NoDevice, m_current));
        return;
    }
    ifAnswering(then);
}

// Reads the device and goes on only if it answers; otherwise the action
// ends, nothing sent, with a line that says why.
void DeviceAction::ifAnswering(const std::function<void()> &then)
{
    const StatusLine::Message name = m_current;
    readDevice([this, name, then](bool answered) {
        // The report just taken is the one shown.
        if (answered && m_window.shownRecord()) {
            then();
            return;
        }
        finish(ActionTexts::line(ActionTexts::NotAnswering, name, deviceLabel()));
    });
}

void DeviceAction::readDevice(const std::function<void(bool)> &next)
{
    QObject *s = newStep();
    // Its report slot is connected after the window's own, so the report is
    // shown when this goes on.
    auto *read = new DeviceRead(*m_link, m_times.replyMs, m_window.askDevice, s);
    connect(read, &DeviceRead::finished, s, [this, s, read, next] {
        if (s != m_step)
            return;
        const bool answered = read->reports().value(0).has_value();
        if (answered || m_window.deviceSilent()) {
            takeStep(s);
            next(answered);
            return;
        }
        // The link's own watch says "not answering" in a moment; the
        // action's line comes after it, so that it is the one that stays.
        // A late report still counts.
        connect(m_link, &Vanto7356_workdata::statusReport, s, [this, s, next] {
            if (takeStep(s))
                next(true);
        });
        connect(m_link, &Vanto7356_workdata::deviceAnswering, s, [this, s, next](bool answering) {
            if (!answering && takeStep(s))
                next(false);
        });
        QTimer::singleShot(m_times.replyMs + m_link->replyTimeout(), s, [this, s, next] {
            if (takeStep(s))
                next(false);
        });
    });
}

void DeviceAction::confirm(const StatusLine::Message &question, const std::function<void()> &yes,
                           const std::function<void()> &no)
{
    if (!m_confirm) {
        yes();
        return;
    }
    // The device may have fallen silent while the question was open: it is
    // read again on Yes, and nothing leaves unless it answers.
    ask(question, QStringLiteral("dialog_confirm"), [this, yes, no](bool answer) {
        if (answer)
            ifAnswering(yes);
        else
            no();
    });
}

void DeviceAction::ask(const StatusLine::Message &question, const QString &objectName,
                       const std::function<void(bool)> &then)
{
    auto *box = new QMessageBox(QMessageBox::Question, ActionTexts::word(ActionTexts::ConfirmTitle), question(),
                                QMessageBox::NoButton, m_window.widget);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(objectName);
    QPushButton *yes = box->addButton(ActionTexts::word(ActionTexts::Yes), QMessageBox::YesRole);
    QPushButton *cancel = box->addButton(ActionTexts::word(ActionTexts::Cancel), QMessageBox::RejectRole);
    yes->setObjectName(QStringLiteral("button_yes"));
    cancel->setObjectName(QStringLiteral("button_cancel"));
    // A stray Enter must not change a live device.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    openDialog(box, [box, yes, then](int) { then(box->clickedButton() == yes); });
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
    QTimer::singleShot(m_times.faceMs, s, [this, s, next] {
        if (takeStep(s))
            next();
    });
}

void DeviceAction::pressButton(QPushButton *button, const std::function<void()> &action,
                               const std::function<void()> &then)
{
    // The green face shows for a moment before the action, so the press is seen.
    button->setStyleSheet(QLatin1String(Look::ActiveButton));
    pause([button, action, then] {
        action();
        button->setStyleSheet(QLatin1String(Look::NormalButton));
        then();
    });
}

void DeviceAction::sendRecord(const SettingsRecord &record, const std::function<void()> &then)
{
    pressButton(
        m_window.recordButton,
        [this, record] { m_link->send_record(record); },
        then);
}

void DeviceAction::loadRecord(QPushButton *button, const SettingsRecord &record, const std::function<void()> &then)
{
    button->setStyleSheet(QLatin1String(Look::ActiveButton));
    pause([this, button, record, then] {
        // What goes out is what the pages show once the record is in them.
        m_window.showRecord(record);
        sendRecord(m_window.widgetsRecord(), [button, then] {
            button->setStyleSheet(QLatin1String(Look::NormalButton));
            then();
        });
    });
}
