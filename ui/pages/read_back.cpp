#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "device_state.h"
#include "scan_addresses.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QAbstractItemView>
#include <QTimer>

// The device never acknowledges a command. After the user's changes pause,
// the tool reads the device back and compares; while a device is selected
// it also reads it every few seconds, so changes made elsewhere show.

namespace {
const NetworkTexts::Text DeviceKept{"%1 kept %2", "%1 保留了 %2"};
} // namespace

void Vanto_Widget::setup_read_back()
{
    read_back_timer = new QTimer(this);
    read_back_timer->setSingleShot(true);
    read_back_timer->setInterval(ReadBackPauseMs);
    connect(read_back_timer, &QTimer::timeout, this, [this] { ask_device(); });
    answer_watch = new QTimer(this);
    answer_watch->setSingleShot(true);
    answer_watch->setInterval(Vanto7356_workdata::ReplyTimeoutMs);
    connect(answer_watch, &QTimer::timeout, this, [this] {
        if (!pending_keys.isEmpty() || read_back_sent)
            show_network_message(NetworkTexts::NotAnswering, workdata->deviceAddress());
    });
    poll_timer = new QTimer(this);
    connect(poll_timer, &QTimer::timeout, this, [this] {
        // Changes in flight are read back on their own.
        if (!workdata->deviceAddress().isEmpty() && !read_back_timer->isActive())
            ask_device();
    });
    setPollInterval(UserConfig::pollSeconds() * 1000);
    connect(workdata, &Vanto7356_workdata::commandSent, this, &Vanto_Widget::command_sent);
}

bool Vanto_Widget::readBackDue() const
{
    return read_back_timer->isActive();
}

void Vanto_Widget::setPollInterval(int ms)
{
    poll_timer->stop();
    if (ms > 0) {
        poll_timer->setInterval(ms);
        poll_timer->start();
    }
}

void Vanto_Widget::ask_device()
{
    // The read-all leaves after every command sent so far, so its report
    // shows their effect.
    if (!pending_keys.isEmpty() || answer_watch->isActive())
        read_back_sent = true;
    read_back_timer->stop(); // this read-all is the read-back
    workdata->send_read_all();
}

void Vanto_Widget::command_sent(const QByteArray &frame)
{
    if (!read_back_on)
        return;
    for (const QString &key : DeviceState::keysChangedBy(frame))
        if (!pending_keys.contains(key))
            pending_keys << key;
    read_back_sent = false;
    read_back_timer->start();
    if (!answer_watch->isActive())
        answer_watch->start();
}

DeviceSettings::Value Vanto_Widget::shown_value(const DeviceSettings::CliEntry &e) const
{
    using DeviceSettings::GlobalId;
    if (e.column)
        return column_value(column_ui(e.column->id), e.input);
    if (e.global->id == GlobalId::Name)
        return DeviceSettings::Value{0, ui->lineEdit_page1_custom_name->text()};
    if (const QComboBox *list = global_list(e.global->id))
        return DeviceSettings::Value{list->currentIndex(), QString()};
    return DeviceSettings::Value{layout_mode(), QString()};
}

QPair<QString, QString> Vanto_Widget::take_read_back(const StatusReport &report)
{
    // Only the answer to a read-all sent after the changes shows their effect.
    if (!read_back_sent)
        return {};
    QStringList differ;
    for (const QString &key : std::as_const(pending_keys)) {
        const DeviceSettings::CliEntry *e = DeviceSettings::findCliEntry(key);
        const DeviceSettings::Value device = DeviceState::reportedValue(*e, report);
        if (!DeviceState::sameValue(*e, shown_value(*e), device))
            differ << QStringLiteral("%1 = %2").arg(key, DeviceState::shownText(*e, device));
    }
    pending_keys.clear();
    read_back_sent = false;
    answer_watch->stop();
    if (differ.isEmpty())
        return {};
    const QString name = ValueCodes::displayName(report.record.deviceName);
    const QString list = differ.join(QStringLiteral(", "));
    return {QString::fromUtf8(DeviceKept.english).arg(name, list), QString::fromUtf8(DeviceKept.chinese).arg(name, list)};
}

void Vanto_Widget::forget_changes()
{
    pending_keys.clear();
    read_back_sent = false;
    read_back_timer->stop();
    answer_watch->stop();
}
