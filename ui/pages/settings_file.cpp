#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "action_texts.h"
#include "settings_file.h"

#include <QFileInfo>
#include <QScopedValueRollback>

namespace {
// Differences listed in the question before Load Settings; the rest are counted.
constexpr int ListedDifferences = 12;
} // namespace

void Vanto_Widget::on_btn_page6_save_settings_clicked()
{
    run_button_action(ui->btn_page6_save_settings, [this] {
        const QString path = QFileInfo(SettingsFile::defaultFileName()).absoluteFilePath();
        QString why, note;
        if (!SettingsFile::write(path, record_from_widgets(), &why, &note)) {
            show_message(QString::fromUtf8(ActionTexts::NotSaved.english).arg(why),
                         QString::fromUtf8(ActionTexts::NotSaved.chinese).arg(why));
            return;
        }
        QString en = QString::fromUtf8(ActionTexts::SettingsSaved.english).arg(path);
        QString zh = QString::fromUtf8(ActionTexts::SettingsSaved.chinese).arg(path);
        if (!note.isEmpty()) {
            en += QString::fromUtf8(ActionTexts::OtherKeysDropped.english).arg(note);
            zh += QString::fromUtf8(ActionTexts::OtherKeysDropped.chinese).arg(note);
        }
        show_message(en, zh);
    });
}

void Vanto_Widget::on_btn_page6_load_settings_clicked()
{
    const QString path = QFileInfo(SettingsFile::defaultFileName()).absoluteFilePath();
    SettingsFile::LoadResult file;
    // A file that cannot be loaded is refused before anything, a read-all
    // included, goes to the device.
    const SettingsRecord anyDevice;
    if (!SettingsFile::load(path, &anyDevice, &file)) {
        show_message(QString::fromUtf8(ActionTexts::NotLoaded.english).arg(file.error),
                     QString::fromUtf8(ActionTexts::NotLoaded.chinese).arg(file.errorChinese));
        return;
    }
    // The device's own settings complete what the file lacks: read them now.
    if (!device_ready_for(ActionTexts::LoadSettings.english, ActionTexts::LoadSettings.chinese))
        return;
    const SettingsRecord device = *device_shown;
    if (!SettingsFile::load(path, &device, &file)) {
        show_message(QString::fromUtf8(ActionTexts::NotLoaded.english).arg(file.error),
                     QString::fromUtf8(ActionTexts::NotLoaded.chinese).arg(file.errorChinese));
        return;
    }
    const QString label = device_label();
    const QVector<SettingsFile::Difference> differ = SettingsFile::differences(device, file.record);
    if (differ.isEmpty()) {
        show_message(QString::fromUtf8(ActionTexts::FileMatches.english).arg(path, label),
                     QString::fromUtf8(ActionTexts::FileMatches.chinese).arg(path, label));
        return;
    }
    QStringList lines;
    for (int i = 0; i < differ.size() && i < ListedDifferences; ++i)
        lines << QStringLiteral("%1: %2 → %3").arg(differ.at(i).key, differ.at(i).left, differ.at(i).right);
    QString listEn = lines.join(QLatin1Char('\n'));
    QString listZh = listEn;
    if (differ.size() > ListedDifferences) {
        const QString more = QString::number(differ.size() - ListedDifferences);
        listEn += QLatin1Char('\n') + QString::fromUtf8(ActionTexts::MoreDifferences.english).arg(more);
        listZh += QLatin1Char('\n') + QString::fromUtf8(ActionTexts::MoreDifferences.chinese).arg(more);
    }
    const QString count = QString::number(differ.size());
    if (!confirm(QString::fromUtf8(ActionTexts::ConfirmLoad.english).arg(path, label, count, listEn),
                 QString::fromUtf8(ActionTexts::ConfirmLoad.chinese).arg(path, label, count, listZh))) {
        show_message(QString::fromUtf8(ActionTexts::Cancelled.english)
                         .arg(QString::fromUtf8(ActionTexts::LoadSettings.english), label),
                     QString::fromUtf8(ActionTexts::Cancelled.chinese)
                         .arg(QString::fromUtf8(ActionTexts::LoadSettings.chinese), label));
        return;
    }
    {
        // Held until this press is done with the widgets (see Load Defaults).
        const QScopedValueRollback<bool> guard(loading_settings, true);
        ui->btn_page6_load_settings->setStyleSheet(active_button_style);
        wait_events(200);
        put_settings(file.record);
    }
    send_whole_record(record_from_widgets());
    ui->btn_page6_load_settings->setStyleSheet(normal_button_style);

    const QString total = QString::number(DeviceSettings::fileEntries().size());
    QString en = QString::fromUtf8(ActionTexts::SettingsLoaded.english)
                     .arg(QString::number(file.fromFile), total, path, label);
    QString zh = QString::fromUtf8(ActionTexts::SettingsLoaded.chinese)
                     .arg(QString::number(file.fromFile), total, path, label);
    if (!file.completedKeys.isEmpty()) {
        const QString kept = QString::number(file.completedKeys.size());
        en += QString::fromUtf8(ActionTexts::SettingsKept.english).arg(kept);
        zh += QString::fromUtf8(ActionTexts::SettingsKept.chinese).arg(kept);
    }
    show_message(en, zh);
}
