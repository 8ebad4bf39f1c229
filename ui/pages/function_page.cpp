/*
 * Carries out the device actions of the function page: a new network address, the whole settings
 * record, the defaults and saving to a custom slot. Each begins in device_action and must end
 * there once on every path, through end_action or a plain end. In between run callbacks:
 * when_device_ready waits for a report, confirm asks the user, and run_button_action sends behind
 * a short pause; applying the settings goes straight to the last of these. After an address change
 * a search outlives the action, held in moving_from, moving_to and network_move, until a report or
 * the last timer closes it.
 */
#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "action_texts.h"
#include "address_rules.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QHostAddress>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include "device_action.h"

bool Vanto_Widget::deviceActionRunning() const
{
    return device_action->running();
}

void Vanto_Widget::setActionTimes(int faceMs, int replyMs)
{
    device_action->setTimes(faceMs, replyMs);
}

void Vanto_Widget::run_button_action(QPushButton *button, const std::function<void()> &action,
                                     const std::function<void()> &then)
{
    // The green face shows for a moment before the action, so the press is seen.
    button->setStyleSheet(active_button_style);
    // Neither begins nor ends the device action: the caller begins it first and ends it in `then`.
    // The button is back in its normal style before `then` runs. The callbacks are copied into the
    // lambda because it runs after the pause, so what they capture must still be valid by then.
    device_action->pause([this, button, action, then] {
        action();
        button->setStyleSheet(normal_button_style);
        then();
    });
}

namespace {

using ActionTexts::fill;

// How often and how long the tool asks a device at its new address: a device
// may take a moment to move its network stack.
constexpr int MoveRetryMs = 1000;
// With one second between them, the new address is asked at about 0, 1, ... 7 seconds; attempt 8,
// at about 8 seconds, goes to the old address.
constexpr int MoveAttempts = 8;

} // namespace

// Gives "name (address)" for the first listed device at the current address, or the bare address
// when none matches. Both parts go into one arg call, so a percent sign in a device's name is not
// taken for a placeholder.
QString Vanto_Widget::device_label() const
{
    const QString address = workdata->deviceAddress();
    for (const DevEntry &entry : listed_devices)
        if (QHostAddress(entry.address).toString() == address)
            return QStringLiteral("%1 (%2)").arg(
                ValueCodes::displayName(QString::fromLatin1(entry.name, entry.nameLength)), address);
    return address;
}

void Vanto_Widget::confirm(const QString &englishText, const QString &chineseText,
                           const std::function<void()> &yes, const std::function<void()> &no)
{
    // With confirmations off, `yes` runs at once, inside this call, so callers must have
    // everything ready before they call confirm.
    if (!confirm_actions) {
        yes();
        return;
    }
    ask(englishText, chineseText, QStringLiteral("dialog_confirm"), [yes, no](bool answer) {
        if (answer)
            yes();
        else
            no();
    });
}

void Vanto_Widget::ask(const QString &englishText, const QString &chineseText, const QString &objectName,
                       const std::function<void(bool)> &then)
{
    const bool en = english();
    auto *box = new QMessageBox(QMessageBox::Question,
                                QString::fromUtf8(en ? ActionTexts::ConfirmTitle.english
                                                     : ActionTexts::ConfirmTitle.chinese),
                                en ? englishText : chineseText, QMessageBox::NoButton, this);
    // The box lives on the heap and deletes itself when closed, so nothing else may delete it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(objectName);
    QPushButton *yes = box->addButton(QString::fromUtf8(en ? ActionTexts::Yes.english : ActionTexts::Yes.chinese),
                                      QMessageBox::YesRole);
    QPushButton *cancel = box->addButton(
        QString::fromUtf8(en ? ActionTexts::Cancel.english : ActionTexts::Cancel.chinese), QMessageBox::RejectRole);
    yes->setObjectName(QStringLiteral("button_yes"));
    cancel->setObjectName(QStringLiteral("button_cancel"));
    // A stray Enter must not change a live device.
    box->setDefaultButton(cancel);
    // Escape or closing the window counts as pressing Cancel, so the answer callback then gets
    // false and the action can still be ended.
    box->setEscapeButton(cancel);
    // The dialog's result number is ignored, since Qt gives no fixed value for buttons added by
    // text; the clicked button is compared instead, and anything but Yes is a no.
    device_action->openDialog(box, [box, yes, then](int) { then(box->clickedButton() == yes); });
}

// Nothing is sent to a device that is not there: the action is named in
// the message that says so.
void Vanto_Widget::when_device_ready(const QPair<QString, QString> &name, const std::function<void()> &then)
{
    if (workdata->deviceAddress().isEmpty() || listed_devices.isEmpty()) {
        const QPair<QString, QString> t = fill(ActionTexts::NoDevice);
        end_action(t.first.arg(name.first), t.second.arg(name.second));
        return;
    }
    device_action->readDevice(
        workdata, [this] { ask_device(); }, [this] { return device_silent; },
        [this, name, then](bool answered) {
            // device_shown is the report just taken.
            if (answered && device_shown) {
                // From here `then` has the duty of ending the action; the two refusals in this
                // method end it themselves.
                then();
                return;
            }
            const QPair<QString, QString> t = fill(ActionTexts::NotAnswering);
            end_action(t.first.arg(name.first, device_label()), t.second.arg(name.second, device_label()));
        });
}

// The line that says how the action went ends it.
void Vanto_Widget::end_action(const QString &english, const QString &chinese)
{
    device_action->end();
    show_message(english, chinese);
}

// The user said no: the line names the action and the device.
void Vanto_Widget::say_cancelled(const QPair<QString, QString> &action, const QString &label)
{
    const QPair<QString, QString> t = fill(ActionTexts::Cancelled);
    end_action(t.first.arg(action.first, label), t.second.arg(action.second, label));
}

void Vanto_Widget::on_btn_page6_apply_clicked()
{
    // When begin returns false nothing was started here, so the slot leaves without calling end.
    if (!device_action->begin(fill(ActionTexts::NetworkApply)))
        return;
    // Address, mask, gateway: the same order holds for the numbers, the field names in both
    // languages and the bytes sent, so a change to one needs the others changed too.
    const QLineEdit *const fields[] = {ui->lineEdit_page6_ip_address, ui->lineEdit_page6_subnet_mask,
                                       ui->lineEdit_page6_gateway};
    quint32 numbers[3] = {};
    for (int f = 0; f < 3; ++f) {
        // Four numbers 0 to 255 and nothing else: a wrong number could make
        // the device unreachable. Blanks around the text are forgiven.
        const QHostAddress a = AddressRules::parse(fields[f]->text().trimmed());
        if (a.isNull()) {
            static const char *const en[] = {"IP address", "subnet mask", "gateway"};
            static const char *const zh[] = {"IP地址", "子网掩码", "网关"};
            end_action(QStringLiteral("Not sent: the %1 must be four numbers 0-255, like 192.168.1.20.")
                           .arg(QLatin1String(en[f])),
                       QStringLiteral("未发送：%1必须是四个0-255的数字，例如 192.168.1.20。")
                           .arg(QString::fromUtf8(zh[f])));
            // The first bad field ends the action, so one message names one field and later fields
            // are not looked at.
            return;
        }
        numbers[f] = a.toIPv4Address();
    }
    const AddressRules::NetworkSettings wanted{numbers[0], numbers[1], numbers[2]};
    const QString oldAddress = workdata->deviceAddress();
    // The device's own address is left out, so that keeping it while changing the mask or gateway
    // does not count as a clash with itself.
    QList<quint32> taken;
    for (const DevEntry &entry : std::as_const(listed_devices))
        if (QHostAddress(entry.address).toString() != oldAddress)
            taken << entry.address;
    const AddressRules::NetworkProblem problem = AddressRules::checkNetwork(wanted, taken, AddressRules::thisHost());
    if (problem != AddressRules::NetworkProblem::None) {
        const AddressRules::Text &why = AddressRules::networkProblemText(problem);
        // The reason exists in both languages, so the text is filled twice and one half taken from
        // each: the English half with the English reason, the Chinese half with the Chinese one.
        end_action(fill(ActionTexts::NetworkRefused, QString::fromUtf8(why.english)).first,
                   fill(ActionTexts::NetworkRefused, QString::fromUtf8(why.chinese)).second);
        return;
    }
    // The checked numbers and the old address are copied into the callback, so editing the fields
    // while the device is being read or the question is open does not change what is sent.
    when_device_ready(fill(ActionTexts::NetworkApply), [this, wanted, oldAddress] { ask_network(wanted, oldAddress); });
}

void Vanto_Widget::ask_network(const AddressRules::NetworkSettings &wanted, const QString &oldAddress)
{
    const QString newAddress = QHostAddress(wanted.address).toString();
    const QString label = device_label();
    const QPair<QString, QString> ask =
        fill(ActionTexts::ConfirmNetwork, label, oldAddress, newAddress, QHostAddress(wanted.mask).toString(),
             wanted.gateway ? QHostAddress(wanted.gateway).toString() : QStringLiteral("0.0.0.0"));
    const auto send = [this, wanted] {
        const quint32 numbers[3] = {wanted.address, wanted.mask, wanted.gateway};
        quint8 block[12];
        for (int f = 0; f < 3; ++f)
            for (int b = 0; b < 4; ++b)
                block[4 * f + b] = quint8(numbers[f] >> (24 - 8 * b));
        workdata->send_network_address(block, 12);
    };
    const auto sent = [this, label, oldAddress, newAddress] {
        const QPair<QString, QString> t = fill(ActionTexts::NetworkSent, label);
        end_action(t.first, t.second);
        // A new mask or gateway at the same address needs no search. Otherwise both addresses must
        // be set and the count raised before the first attempt, which reads all three.
        if (newAddress != oldAddress) {
            moving_from = oldAddress;
            moving_to = newAddress;
            ++network_move;
            follow_moved_device(0);
        }
    };
    confirm(ask.first, ask.second, [this, send, sent] { run_button_action(ui->btn_page6_apply, send, sent); },
            [this, label] { say_cancelled(fill(ActionTexts::NetworkApply), label); });
}

// Asks the new address until the device answers there, then the old one.
// A report ends the search (see moved_device_answered).
void Vanto_Widget::follow_moved_device(int attempt)
{
    // An empty moving_to means that no search is under way.
    if (moving_to.isEmpty())
        return;
    // Kept for the timer below: if the count has changed when it fires, this search is over or a
    // newer one has replaced it.
    const int move = network_move;
    const bool atNew = attempt < MoveAttempts;
    const QString &ask = atNew ? moving_to : moving_from;
    // The address must be selected before the read is sent. If nothing answers at the new address,
    // the last attempt leaves the old one selected.
    workdata->select_device(ask, ValueCodes::DeviceId4, ValueCodes::DeviceId5);
    workdata->send_read_all();
    if (attempt == 0) {
        const QPair<QString, QString> t = fill(ActionTexts::Moving, device_name_at(moving_from), moving_to);
        show_message(t.first, t.second);
    }
    // The last attempt waits the full reply timeout, as no further question follows it.
    QTimer::singleShot(atNew ? MoveRetryMs : Vanto7356_workdata::ReplyTimeoutMs, this, [this, move, attempt] {
        // An empty moving_to alone would not be enough: a second move may have filled it again
        // while this timer was waiting, and two searches would then run side by side.
        if (move != network_move || moving_to.isEmpty())
            return;
        if (attempt < MoveAttempts) {
            follow_moved_device(attempt + 1);
            return;
        }
        // The text is built before moving_to is cleared, because it names that address.
        const QPair<QString, QString> t = fill(ActionTexts::Lost, device_name_at(moving_from), moving_to, moving_from);
        moving_to.clear();
        show_message(t.first, t.second);
    });
}

// A report came while the tool was looking for a device that was given a new
// address: from the new address it moved, from the old one it stayed.
void Vanto_Widget::moved_device_answered()
{
    if (moving_to.isEmpty())
        return;
    const QString at = workdata->deviceAddress();
    // Looked up before the list is changed: once the entry carries the new address, a search for
    // the old one would find no name and return the bare address.
    const QString name = device_name_at(moving_from);
    QPair<QString, QString> t;
    if (at == moving_to) {
        for (int i = 0; i < listed_devices.size(); ++i) {
            if (QHostAddress(listed_devices.at(i).address).toString() != moving_from)
                continue;
            // The entry and the text in the list box change together, as the later name lookups go
            // by the entry's address.
            listed_devices[i].address = QHostAddress(moving_to).toIPv4Address();
            const QScopedValueRollback<bool> quiet(rebuilding_list, true);
            ui->comboBox_devName->setItemText(i, ui->comboBox_devName->itemText(i).replace(moving_from, moving_to));
        }
        last_device = moving_to;
        UserConfig::setLastDevice(moving_to);
        t = fill(ActionTexts::Moved, name, moving_to);
    } else if (at == moving_from) {
        t = fill(ActionTexts::KeptAddress, name, moving_to, moving_from);
    } else {
        // A report from any other address settles nothing, so the search goes on.
        return;
    }
    moving_to.clear();
    // Makes the timer still waiting from the last attempt return without asking again or reporting
    // the device lost.
    ++network_move;
    show_message(t.first, t.second);
}

// Falls back to the address itself, so a message still names something when the device is not
// listed.
QString Vanto_Widget::device_name_at(const QString &address) const
{
    for (const DevEntry &entry : listed_devices)
        if (QHostAddress(entry.address).toString() == address)
            return ValueCodes::displayName(QString::fromLatin1(entry.name, entry.nameLength));
    return address;
}

SettingsRecord Vanto_Widget::record_from_widgets() const
{
    SettingsRecord r;
    for (const DeviceSettings::GlobalSetting &g : DeviceSettings::globalSettings()) {
        // A setting without a record field has nowhere to be stored and is skipped.
        if (!g.field)
            continue;
        const QComboBox *list = global_list(g.id);
        // A setting that has a field but no list box takes its value from layout_mode, which the
        // layout buttons set.
        r.*g.field = list ? list->currentIndex() : layout_mode;
    }
    for (int i = 0; i < ValueCodes::InputCount; ++i)
        for (const ColumnUi &c : column_table())
            DeviceSettings::column(c.id).set(r, i, column_value(c, i));
    return r;
}

// The record is taken before the button's pause: a report that arrives
// during the pause must not change what goes out.
void Vanto_Widget::send_whole_record(const SettingsRecord &record, const std::function<void()> &then)
{
    run_button_action(
        ui->btn_page6_apply_2,
        [this, record] {
            const QByteArray bytes = record.encode();
            // The local copy is updated together with the send, from the same record. std::copy
            // checks no bounds, so settings_record must hold at least as many bytes as encode
            // returns.
            std::copy(bytes.cbegin(), bytes.cend(), settings_record);
            workdata->send_record(record);
        },
        then);
}

void Vanto_Widget::on_btn_page6_apply_2_clicked()
{
    if (!device_action->begin(fill(ActionTexts::ApplySettings)))
        return;
    // The record is read from the widgets here, while the call is made, and this action ends
    // without a message of its own.
    send_whole_record(record_from_widgets(), [this] { device_action->end(); });
}

void Vanto_Widget::on_btn_page6_load_defaults_clicked()
{
    if (!device_action->begin(fill(ActionTexts::LoadDefaults)))
        return;
    when_device_ready(fill(ActionTexts::LoadDefaults), [this] {
        const QString label = device_label();
        const QPair<QString, QString> ask = fill(ActionTexts::ConfirmDefaults, label);
        confirm(
            ask.first, ask.second,
            [this, label] {
                ui->btn_page6_load_defaults->setStyleSheet(active_button_style);
                // send_whole_record turns this button green during its own pause; hidden, it does
                // not show that for a press on another button.
                ui->btn_page6_apply_2->setVisible(false);
                device_action->pause([this, label] {
                    {
                        // The inner block restores the flag before the record is sent. While it is
                        // set, btnGrpMode_clicked does not put input names into the preview
                        // windows.
                        const QScopedValueRollback<bool> guard(loading_settings, true);
                        put_settings(DeviceSettings::defaultsRecord());
                    }
                    // The defaults go out as the widgets now hold them, after a second pause. The
                    // pressed button stays green through both pauses and is reset in the last
                    // callback.
                    send_whole_record(record_from_widgets(), [this, label] {
                        ui->btn_page6_load_defaults->setStyleSheet(normal_button_style);
                        const QPair<QString, QString> done = fill(ActionTexts::DefaultsLoaded, label);
                        end_action(done.first, done.second);
                    });
                });
            },
            [this, label] { say_cancelled(fill(ActionTexts::LoadDefaults), label); });
    });
}

void Vanto_Widget::save_to_custom(int slot, QPushButton *button)
{
    // Filled once and used for the begin, the not-ready messages and the cancel line, so all of
    // them name the same slot.
    const QPair<QString, QString> action = fill(ActionTexts::SaveToCustom, slot);
    if (!device_action->begin(action))
        return;
    when_device_ready(action, [this, slot, button, action] {
        const QString label = device_label();
        const QPair<QString, QString> ask = fill(ActionTexts::ConfirmPreset, QString::number(slot), label);
        confirm(
            ask.first, ask.second,
            [this, slot, button, label] {
                run_button_action(
                    button, [this, slot] { workdata->send_save_to_custom(quint8(slot)); },
                    [this, slot, label] {
                        const QPair<QString, QString> done =
                            fill(ActionTexts::PresetSaved, QString::number(slot), label);
                        end_action(done.first, done.second);
                    });
            },
            [this, action, label] { say_cancelled(action, label); });
    });
}

void Vanto_Widget::on_btn_page6_save_to_custom1_clicked()
{
    save_to_custom(1, ui->btn_page6_save_to_custom1);
}

void Vanto_Widget::on_btn_page6_save_to_custom2_clicked()
{
    save_to_custom(2, ui->btn_page6_save_to_custom2);
}

void Vanto_Widget::on_comboBox_page6_character_size_currentIndexChanged(int index)
{
    // Qt emits this signal for changes made by code as well as by the user, so the gate decides
    // whether a command goes out.
    if (listMaySend())
        workdata->send_character_size(quint8(index));
}

void Vanto_Widget::on_comboBox_page6_setting_currentIndexChanged(int index)
{
    ui->btn_page6_apply_2->setVisible(index != 0);
}
