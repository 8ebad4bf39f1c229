/*
 * Saves the settings shown in the window to a file the user picks, and loads such a file into the
 * widgets and on to the device. Both buttons begin a device action and hand a callback to
 * choose_settings_file, which answers with a path, or with an empty one on cancel. Loading parses
 * the file twice: once to refuse a bad file early, then again with the device's current record to
 * fill the gaps. The user confirms the differences before the widgets are changed and the whole
 * record is sent. Messages are built in English and Chinese side by side, English first in each
 * pair, and end_action closes the action.
 */
#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "action_texts.h"
#include "settings_file.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPair>
#include <QScopedValueRollback>

namespace {
// Differences listed in the question before Load Settings; the rest are counted.
constexpr int ListedDifferences = 12;

QString text(const ActionTexts::Text &t, bool english)
{
    return QString::fromUtf8(english ? t.english : t.chinese);
}

// The notes a loaded file's texts need, both languages: texts cut to 16
// characters, and texts the device cannot report back whole.
QPair<QString, QString> textNotes(const SettingsFile::LoadResult &file)
{
    // Only text entries are tested, on the values the record holds after loading, so a text
    // completed from the device can be listed here too.
    QStringList unreadable;
    for (const DeviceSettings::FileEntry &e : DeviceSettings::fileEntries())
        if (e.isText() && !ValueCodes::readsBack(e.get(file.record).text))
            unreadable << e.key;
    // Both halves stay empty when there is nothing to note, so callers can append them without a
    // check.
    QPair<QString, QString> out;
    if (!file.shortenedKeys.isEmpty()) {
        const auto cut = ActionTexts::fill(ActionTexts::TextsCut, file.shortenedKeys.join(QStringLiteral(", ")));
        out.first += cut.first;
        out.second += cut.second;
    }
    if (!unreadable.isEmpty()) {
        const auto back = ActionTexts::fill(ActionTexts::TextsNotReadBack, unreadable.join(QStringLiteral(", ")));
        out.first += back.first;
        out.second += back.second;
    }
    return out;
}

// "NAME (ADDRESS)", as the window names a device, from what a file says.
QString sourceLabel(const SettingsFile::SourceDevice &source)
{
    // With both parts missing this returns the empty address, so the label is empty too.
    if (source.name.isEmpty())
        return source.address;
    if (source.address.isEmpty())
        return source.name;
    return QStringLiteral("%1 (%2)").arg(source.name, source.address);
}

// Where a file came from in both languages, from a dated and an undated text.
QPair<QString, QString> sourceTexts(const std::optional<SettingsFile::SourceDevice> &source,
                                    const ActionTexts::Text &dated, const ActionTexts::Text &undated)
{
    // A file without source details gives two empty strings, which add nothing to the message they
    // are appended to.
    if (!source)
        return {};
    const QString label = sourceLabel(*source);
    // The undated text takes the label alone; the dated one also has a place for the time, which
    // an invalid date could not fill.
    if (!source->saved.isValid())
        return {text(undated, true).arg(label), text(undated, false).arg(label)};
    // shown_source stamps the time in UTC; it is turned into local time only here, for reading.
    const QString when = source->saved.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return {text(dated, true).arg(label, when), text(dated, false).arg(label, when)};
}
} // namespace

// The file dialog opens in the folder used last (else the working folder)
// on the usual file name. `then` gets an empty path when the user cancelled.
void Vanto_Widget::choose_settings_file(bool saving, const std::function<void(const QString &)> &then)
{
    const bool en = english();
    const ActionTexts::Text &action = saving ? ActionTexts::SaveSettings : ActionTexts::LoadSettings;
    auto *dialog = new QFileDialog(this, text(action, en));
    dialog->setObjectName(QStringLiteral("dialog_settings_file"));
    // Qt's own dialog: the same on every desktop, in the window's language.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Asked below, in the window's language.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving has to accept a name that does not exist yet, while loading takes exactly one
    // existing file.
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters({text(ActionTexts::SettingsFiles, en), text(ActionTexts::AllFiles, en)});
    // Qt adds this suffix to a name typed without one, so "studio" comes back as "studio.ini", and
    // the check for an existing file sees the completed name.
    dialog->setDefaultSuffix(QStringLiteral("ini"));
    dialog->setLabelText(QFileDialog::LookIn, text(ActionTexts::LookIn, en));
    dialog->setLabelText(QFileDialog::FileName, text(ActionTexts::FileNameLabel, en));
    dialog->setLabelText(QFileDialog::FileType, text(ActionTexts::FileTypeLabel, en));
    dialog->setLabelText(QFileDialog::Accept, text(saving ? ActionTexts::SaveButton : ActionTexts::OpenButton, en));
    dialog->setLabelText(QFileDialog::Reject, text(ActionTexts::Cancel, en));
    // A folder that is gone (a removed stick, say) is no place to start.
    dialog->setDirectory(QFileInfo(settings_folder).isDir() ? settings_folder : QDir::currentPath());
    // Comes after the folder is set, because a bare file name is resolved against the dialog's
    // current folder.
    dialog->selectFile(SettingsFile::defaultFileName());
    open_settings_file_dialog(dialog, saving, then);
}

// Opens the dialog again after a "no" to replacing a file, for another name.
void Vanto_Widget::open_settings_file_dialog(QFileDialog *dialog, bool saving,
                                             const std::function<void(const QString &)> &then)
{
    // The callback can run after this method has returned, so `then` is captured by value although
    // it arrives as a reference.
    device_action->openDialog(dialog, [this, dialog, saving, then](int result) {
        // An accepted dialog with no file selected counts as a cancel, which also makes constFirst
        // below valid.
        if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
            dialog->deleteLater();
            then(QString());
            return;
        }
        const QString path = QFileInfo(dialog->selectedFiles().constFirst()).absoluteFilePath();
        // Shared by the direct path and the "replace" answer. The folder is remembered only here,
        // so a cancelled dialog or a "no" leaves the old one in place. deleteLater defers the
        // deletion to the event loop, as the dialog's own signal may still be running.
        const auto take = [this, dialog, path, then] {
            dialog->deleteLater();
            settings_folder = QFileInfo(path).absolutePath();
            UserConfig::setSettingsFolder(settings_folder);
            then(path);
        };
        // Only saving over an existing file needs the question; loading, or saving under a new
        // name, goes straight on.
        if (!saving || !QFileInfo::exists(path)) {
            take();
            return;
        }
        // On "no" the dialog is neither deleted nor rebuilt: the same object is opened again, and
        // it is freed when a later round ends in take or in a cancel.
        ask(text(ActionTexts::ConfirmReplace, true).arg(path), text(ActionTexts::ConfirmReplace, false).arg(path),
            QStringLiteral("dialog_replace_file"), [this, dialog, saving, then, take](bool replace) {
                if (replace)
                    take();
                else
                    open_settings_file_dialog(dialog, saving, then);
            });
    });
}

// The device whose report the pages show, for the file to name.
bool Vanto_Widget::shown_source(SettingsFile::SourceDevice *source) const
{
    // On false, *source is left untouched, so the caller must not use it. Both a shown report and
    // a selected address are needed.
    if (!device_shown || workdata->deviceAddress().isEmpty())
        return false;
    *source = SettingsFile::SourceDevice{ValueCodes::displayName(device_shown->deviceName),
                                         workdata->deviceAddress(), device_firmware,
                                         QDateTime::currentDateTimeUtc()};
    return true;
}

void Vanto_Widget::on_btn_page6_save_settings_clicked()
{
    // Once begin has accepted, every path below, cancel and failed write included, has to reach
    // end_action.
    if (!device_action->begin(ActionTexts::fill(ActionTexts::SaveSettings)))
        return;
    choose_settings_file(true, [this](const QString &path) {
        if (path.isEmpty()) {
            end_action(text(ActionTexts::FileCancelled, true).arg(text(ActionTexts::SaveSettings, true)),
                       text(ActionTexts::FileCancelled, false).arg(text(ActionTexts::SaveSettings, false)));
            return;
        }
        QPushButton *button = ui->btn_page6_save_settings;
        button->setStyleSheet(active_button_style);
        // The record and the source are read when this lambda runs, not when the button was
        // clicked, so the file gets what the widgets hold at that moment.
        device_action->pause([this, button, path] {
            SettingsFile::SourceDevice source;
            // Without a shown device a null pointer is passed on, and the settings are still
            // written, just with no device named.
            const bool named = shown_source(&source);
            QString why, note;
            QString en, zh;
            if (!SettingsFile::write(path, record_from_widgets(), &why, named ? &source : nullptr, &note)) {
                en = QString::fromUtf8(ActionTexts::NotSaved.english).arg(why);
                zh = QString::fromUtf8(ActionTexts::NotSaved.chinese).arg(why);
            } else {
                en = QString::fromUtf8(ActionTexts::SettingsSaved.english).arg(path);
                zh = QString::fromUtf8(ActionTexts::SettingsSaved.chinese).arg(path);
                // The note is looked at only after a successful write. It is filled in separately
                // from the path, so a "%1" in the path cannot swallow it.
                if (!note.isEmpty()) {
                    en += QString::fromUtf8(ActionTexts::OtherKeysDropped.english).arg(note);
                    zh += QString::fromUtf8(ActionTexts::OtherKeysDropped.chinese).arg(note);
                }
            }
            button->setStyleSheet(normal_button_style);
            end_action(en, zh);
        });
    });
}

void Vanto_Widget::on_btn_page6_load_settings_clicked()
{
    if (!device_action->begin(ActionTexts::fill(ActionTexts::LoadSettings)))
        return;
    choose_settings_file(false, [this](const QString &path) { load_settings_file(path); });
}

void Vanto_Widget::load_settings_file(const QString &path)
{
    // An empty path is how choose_settings_file reports a cancel; the action was already begun and
    // must be ended here.
    if (path.isEmpty()) {
        end_action(text(ActionTexts::FileCancelled, true).arg(text(ActionTexts::LoadSettings, true)),
                   text(ActionTexts::FileCancelled, false).arg(text(ActionTexts::LoadSettings, false)));
        return;
    }
    SettingsFile::LoadResult first;
    // A file that cannot be loaded is refused before anything, a read-all
    // included, goes to the device.
    const SettingsRecord anyDevice;
    // This pass only checks the file: the gaps are filled from a default record, and nothing but
    // the error texts of `first` is used.
    if (!SettingsFile::load(path, &anyDevice, &first)) {
        end_action(QString::fromUtf8(ActionTexts::NotLoaded.english).arg(first.error),
                   QString::fromUtf8(ActionTexts::NotLoaded.chinese).arg(first.errorChinese));
        return;
    }
    // The device's own settings complete what the file lacks: read them now.
    when_device_ready(ActionTexts::fill(ActionTexts::LoadSettings), [this, path] {
        SettingsFile::LoadResult file;
        // Dereferenced without a check, so this callback relies on running only once a report has
        // filled device_shown.
        const SettingsRecord device = *device_shown;
        // The file is read from disk again and may have changed or gone since the first pass, so
        // failure is handled here as well.
        if (!SettingsFile::load(path, &device, &file)) {
            end_action(QString::fromUtf8(ActionTexts::NotLoaded.english).arg(file.error),
                       QString::fromUtf8(ActionTexts::NotLoaded.chinese).arg(file.errorChinese));
            return;
        }
        const QString label = device_label();
        // The device is the left side and the file the right, so "left → right" in the list reads
        // as current value → new value.
        const QVector<SettingsFile::Difference> differ = SettingsFile::differences(device, file.record);
        if (differ.isEmpty()) {
            end_action(QString::fromUtf8(ActionTexts::FileMatches.english).arg(path, label),
                       QString::fromUtf8(ActionTexts::FileMatches.chinese).arg(path, label));
            return;
        }
        QStringList lines;
        for (int i = 0; i < differ.size() && i < ListedDifferences; ++i)
            lines << QStringLiteral("%1: %2 → %3").arg(differ.at(i).key, differ.at(i).left, differ.at(i).right);
        // Keys and values are the same in both languages; the two lists differ only if the "more"
        // line is added.
        QString listEn = lines.join(QLatin1Char('\n'));
        QString listZh = listEn;
        // With 15 differences, 12 are listed and the extra line says 3; with exactly 12 no line is
        // added.
        if (differ.size() > ListedDifferences) {
            const QString more = QString::number(differ.size() - ListedDifferences);
            listEn += QLatin1Char('\n') + QString::fromUtf8(ActionTexts::MoreDifferences.english).arg(more);
            listZh += QLatin1Char('\n') + QString::fromUtf8(ActionTexts::MoreDifferences.chinese).arg(more);
        }
        // The full number of differences, not just of those listed.
        const QString count = QString::number(differ.size());
        const QPair<QString, QString> from =
            sourceTexts(file.source, ActionTexts::AskFileFrom, ActionTexts::AskFileFromUndated);
        const QPair<QString, QString> notes = textNotes(file);
        // One arg call fills in all five texts at once, so a "%2" inside a path or a device name
        // is not taken for a placeholder.
        confirm(
            QString::fromUtf8(ActionTexts::ConfirmLoad.english).arg(path, label, count, listEn, from.first + notes.first),
            QString::fromUtf8(ActionTexts::ConfirmLoad.chinese).arg(path, label, count, listZh, from.second + notes.second),
            [this, path, file, label, notes] {
                ui->btn_page6_load_settings->setStyleSheet(active_button_style);
                device_action->pause([this, path, file, label, notes] {
                    {
                        put_settings(file.record);
                    }
                    // Must follow put_settings, because the record is built from the widgets. The
                    // button keeps its active style until the callback runs.
                    send_whole_record(record_from_widgets(), [this, path, file, label, notes] {
                        ui->btn_page6_load_settings->setStyleSheet(normal_button_style);
                        say_loaded(path, file, label, notes);
                    });
                });
            },
            [this, label] { say_cancelled(ActionTexts::fill(ActionTexts::LoadSettings), label); });
    });
}

// The line after a load: how many settings came from the file, where it
// came from, and its notes.
void Vanto_Widget::say_loaded(const QString &path, const SettingsFile::LoadResult &file, const QString &label,
                              const QPair<QString, QString> &notes)
{
    // The number of settings a file can hold, against which the count taken from this one is
    // given, as in "30 of 40".
    const QString total = QString::number(DeviceSettings::fileEntries().size());
    const QPair<QString, QString> loadedFrom =
        sourceTexts(file.source, ActionTexts::LoadedFrom, ActionTexts::LoadedFromUndated);
    QString en = QString::fromUtf8(ActionTexts::SettingsLoaded.english)
                     .arg(QString::number(file.fromFile), total, path, label) + loadedFrom.first;
    QString zh = QString::fromUtf8(ActionTexts::SettingsLoaded.chinese)
                     .arg(QString::number(file.fromFile), total, path, label) + loadedFrom.second;
    // Settings the file lacked were completed from the device's own record; the sentence is left
    // out when there were none.
    if (!file.completedKeys.isEmpty()) {
        const QString kept = QString::number(file.completedKeys.size());
        en += QString::fromUtf8(ActionTexts::SettingsKept.english).arg(kept);
        zh += QString::fromUtf8(ActionTexts::SettingsKept.chinese).arg(kept);
    }
    // One line: the notes follow it after a dash.
    en += QString(notes.first).replace(QLatin1Char('\n'), QStringLiteral(" — "));
    // Works on a copy, as the notes are const. Each line break becomes a dash, so "\nA\nB" turns
    // into " — A — B".
    zh += QString(notes.second).replace(QLatin1Char('\n'), QStringLiteral(" — "));
    end_action(en, zh);
}
