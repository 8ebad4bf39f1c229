/*
 * Runs the actions that change a whole device at once: loading defaults, saving to a custom slot,
 * applying a record and changing the network address. Each starts with begin on the shared
 * DeviceAction and gives up if that refuses. Apart from applying a record, they then wait for the
 * device, ask the user and act through callbacks, ending in finish or cancelled. A changed address
 * starts a search that reads the new address, then the old one, until deviceAnswered,
 * stopFollowing or the last timeout ends it. m_movingTo is non-empty while a search runs, and
 * m_move tells its timers from those of earlier searches.
 */
#include "whole_device_actions.h"

#include "action_texts.h"
#include "device_action.h"
#include "device_settings.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <utility>

using ActionTexts::line;

// The moved callback is called without a check when a device answers at its new address, so it
// must hold a callable.
WholeDeviceActions::WholeDeviceActions(DeviceAction *action, const Widgets &widgets,
                                       std::function<void(const QString &, const QString &)> moved,
                                       QObject *parent)
    : QObject(parent), m_action(action), m_widgets(widgets), m_moved(std::move(moved))
{
}

void WholeDeviceActions::say(const StatusLine::Message &text)
{
    m_action->window().tell(text);
}

void WholeDeviceActions::loadDefaults()
{
    if (!m_action->begin(line(ActionTexts::LoadDefaults)))
        return;
    m_action->whenDeviceReady([this] {
        // The label is read once the device is ready and captured by value, so the question and
        // the closing message name the same device.
        const QString label = m_action->deviceLabel();
        m_action->confirm(
            line(ActionTexts::ConfirmDefaults, label),
            [this, label] {
                m_widgets.recordApply->setVisible(false);
                m_action->loadRecord(m_widgets.loadDefaults, DeviceSettings::defaultsRecord(), [this, label] {
                    m_action->finish(line(ActionTexts::DefaultsLoaded, label));
                });
            },
            [this, label] { m_action->cancelled(line(ActionTexts::LoadDefaults), label); });
    });
}

void WholeDeviceActions::saveToCustom(int slot)
{
    const StatusLine::Message action = line(ActionTexts::SaveToCustom, slot);
    if (!m_action->begin(action))
        return;
    // A slot other than 1 presses the second button, while the number sent is the slot itself.
    QPushButton *button = slot == 1 ? m_widgets.saveToCustom1 : m_widgets.saveToCustom2;
    m_action->whenDeviceReady([this, slot, button, action] {
        const QString label = m_action->deviceLabel();
        m_action->confirm(
            line(ActionTexts::ConfirmPreset, slot, label),
            [this, slot, button, label] {
                m_action->pressButton(
                    button, [this, slot] { m_action->link()->send_save_to_custom(quint8(slot)); },
                    [this, slot, label] { m_action->finish(line(ActionTexts::PresetSaved, slot, label)); });
            },
            [this, action, label] { m_action->cancelled(action, label); });
    });
}

// Sends what the widgets show at the moment of the press, with no question first.
void WholeDeviceActions::applyRecord()
{
    if (!m_action->begin(line(ActionTexts::ApplySettings)))
        return;
    // Ends without a line of its own, as it always has: the read-back says
    // what the device did not take.
    m_action->sendRecord(m_action->window().widgetsRecord(), [this] { m_action->end(); });
}

// Entry 0 hides the record's apply button and any other index shows it; loadDefaults hides it too
// once confirmed.
void WholeDeviceActions::settingChosen(int index)
{
    m_widgets.recordApply->setVisible(index != 0);
}

void WholeDeviceActions::applyNetwork()
{
    // From here on the action is running, so every rejection below has to call finish before it
    // returns.
    if (!m_action->begin(line(ActionTexts::NetworkApply)))
        return;
    const QLineEdit *const fields[] = {m_widgets.address, m_widgets.mask, m_widgets.gateway};
    quint32 numbers[3] = {};
    for (int f = 0; f < 3; ++f) {
        // Four numbers 0 to 255 and nothing else: a wrong number could make
        // the device unreachable. Blanks around the text are forgiven.
        const QHostAddress a = AddressRules::parse(fields[f]->text().trimmed());
        if (a.isNull()) {
            static const char *const field[] = {QT_TR_NOOP("IP address"), QT_TR_NOOP("subnet mask"),
                                                QT_TR_NOOP("gateway")};
            // Points into a static array, so the message's lambda can still use it after this
            // function has returned; translating inside the lambda leaves the language open until
            // the text is made.
            const char *name = field[f];
            m_action->finish([name] {
                return tr("Not sent: the %1 must be four numbers 0-255, like 192.168.1.20.").arg(tr(name));
            });
            return;
        }
        numbers[f] = a.toIPv4Address();
    }
    const AddressRules::NetworkSettings wanted{numbers[0], numbers[1], numbers[2]};
    const QString oldAddress = m_action->link()->deviceAddress();
    QList<quint32> taken = m_action->window().listedAddresses();
    // The device's own address is in use by itself, so it is taken out; otherwise changing only
    // the mask or gateway could count as a clash.
    taken.removeAll(QHostAddress(oldAddress).toIPv4Address());
    const AddressRules::NetworkProblem problem = AddressRules::checkNetwork(wanted, taken, AddressRules::thisHost());
    if (problem != AddressRules::NetworkProblem::None) {
        const char *why = AddressRules::networkProblemText(problem).english;
        m_action->finish(StatusLine::Message(
            [why] { return tr("Not sent: %1").arg(QCoreApplication::translate("AddressRules", why)); }));
        return;
    }
    m_action->whenDeviceReady([this, wanted, oldAddress] { askNetwork(wanted, oldAddress); });
}

void WholeDeviceActions::askNetwork(const AddressRules::NetworkSettings &wanted, const QString &oldAddress)
{
    const QString newAddress = QHostAddress(wanted.address).toString();
    const QString label = m_action->deviceLabel();
    const StatusLine::Message ask =
        line(ActionTexts::ConfirmNetwork, label, oldAddress, newAddress, QHostAddress(wanted.mask).toString(),
             wanted.gateway ? QHostAddress(wanted.gateway).toString() : QStringLiteral("0.0.0.0"));
    const auto send = [this, wanted] {
        const quint32 numbers[3] = {wanted.address, wanted.mask, wanted.gateway};
        quint8 block[12];
        for (int f = 0; f < 3; ++f)
            for (int b = 0; b < 4; ++b)
                block[4 * f + b] = quint8(numbers[f] >> (24 - 8 * b));
        m_action->link()->send_network_address(block, 12);
    };
    const auto sent = [this, label, oldAddress, newAddress] {
        m_action->finish(line(ActionTexts::NetworkSent, label));
        // With the address unchanged there is nothing to search for. Otherwise both ends of the
        // move are stored and m_move is raised before the first attempt, so a timer left from an
        // earlier search finds a different number and does nothing.
        if (newAddress != oldAddress) {
            m_movingFrom = oldAddress;
            m_movingTo = newAddress;
            ++m_move;
            followMovedDevice(0);
        }
    };
    m_action->confirm(
        ask, [this, send, sent] { m_action->pressButton(m_widgets.networkApply, send, sent); },
        [this, label] { m_action->cancelled(line(ActionTexts::NetworkApply), label); });
}

// Asks the new address until the device answers there, then the old one.
// A report ends the search (deviceAnswered).
void WholeDeviceActions::followMovedDevice(int attempt)
{
    if (m_movingTo.isEmpty())
        return;
    const DeviceAction::Times &times = m_action->times();
    const int move = m_move;
    // With moveAttempts at 3, attempts 0, 1 and 2 ask the new address and attempt 3 asks the old
    // one, once, waiting replyMs instead of moveRetryMs.
    const bool atNew = attempt < times.moveAttempts;
    Vanto7356_workdata *link = m_action->link();
    link->select_device(atNew ? m_movingTo : m_movingFrom, ValueCodes::DeviceId4, ValueCodes::DeviceId5);
    link->send_read_all();
    if (attempt == 0)
        say(line(ActionTexts::Moving, m_action->deviceName(m_movingFrom), m_movingTo));
    QTimer::singleShot(atNew ? times.moveRetryMs : times.replyMs, this, [this, move, attempt] {
        // The timer can't be cancelled, so it checks that its own search is still the running one.
        if (move != m_move || m_movingTo.isEmpty())
            return;
        if (attempt < m_action->times().moveAttempts) {
            followMovedDevice(attempt + 1);
            return;
        }
        // Built before m_movingTo is cleared, because the text needs that address.
        const StatusLine::Message t =
            line(ActionTexts::Lost, m_action->deviceName(m_movingFrom), m_movingTo, m_movingFrom);
        m_movingTo.clear();
        say(t);
    });
}

// Judges by the address the link has selected, which the search switches between new and old. A
// report while any other address is selected leaves the search running.
void WholeDeviceActions::deviceAnswered()
{
    if (m_movingTo.isEmpty())
        return;
    const QString at = m_action->link()->deviceAddress();
    const QString name = m_action->deviceName(m_movingFrom);
    StatusLine::Message t;
    if (at == m_movingTo) {
        m_moved(m_movingFrom, m_movingTo);
        t = line(ActionTexts::Moved, name, m_movingTo);
    } else if (at == m_movingFrom) {
        t = line(ActionTexts::KeptAddress, name, m_movingTo, m_movingFrom);
    } else {
        return;
    }
    // Comes after the texts and the moved callback, which still need m_movingTo. Raising m_move
    // here also silences the pending retry.
    stopFollowing();
    say(t);
}

void WholeDeviceActions::stopFollowing()
{
    m_movingTo.clear();
    ++m_move;
}

void WholeDeviceActions::showAddress(const QString &address)
{
    m_widgets.address->setText(address);
    m_widgets.mask->setText(QStringLiteral("255.255.255.0"));
    const QStringList numbers = address.split(QLatin1Char('.'));
    if (numbers.size() >= 4)
        m_widgets.gateway->setText(numbers.mid(0, 3).join(QLatin1Char('.')) + QStringLiteral(".1"));
}
