#include "settings_file_actions.h"

#include "action_texts.h"
#include "device_action.h"
#include "look.h"
#include "scan_addresses.h"
#include "settings_file.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

namespace {
// Differences listed in the question before Load Settings; the rest are counted.
constexpr int ListedDifferences = 12;

QString fileText(const ActionTexts::Text &t, bool english)
{
    return QString::fromUtf8(english ? t.english : t.chinese);
}

// The notes a loaded file's texts need, both languages: texts cut to 16
// characters, and texts the device cannot report back whole.
QPair<QString, QString> textNotes(const SettingsFile::LoadResult &file)
{
    QStringList unreadable;
    for (const DeviceSettings::FileEntry &e : DeviceSettings::fileEntries())
        if (e.isText() && !ValueCodes::readsBack(e.get(file.record).text))
            unreadable << e.key;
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
    if (!source)
        return {};
    const QString label = sourceLabel(*source);
    if (!source->saved.isValid())
        return ActionTexts::fill(undated, label);
    const QString when = source->saved.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return ActionTexts::fill(dated, label, when);
}

StatusLine::Message notLoaded(const SettingsFile::LoadResult &file)
{
    const SettingsFile::Reason why = file.why;
    return [why] { return SettingsFileActions::tr("Settings not loaded: %1").arg(why.translated()); };
}

QPair<QString, QString> fileCancelled(const ActionTexts::Text &action)
{
    return {fileText(ActionTexts::FileCancelled, true).arg(fileText(action, true)),
            fileText(ActionTexts::FileCancelled, false).arg(fileText(action, false))};
}
} // namespace

SettingsFileActions::SettingsFileActions(DeviceAction *action, QPushButton *saveButton, QPushButton *loadButton,
                                         QObject *parent)
    : QObject(parent), m_action(action), m_saveButton(saveButton), m_loadButton(loadButton),
      m_folder(UserConfig::settingsFolder())
{
}

// The file dialog opens in the folder used last (else the working folder)
// on the usual file name, in the window's language.
void SettingsFileActions::chooseFile(bool saving, const std::function<void(const QString &)> &then)
{
    const bool en = m_action->english();
    const ActionTexts::Text &action = saving ? ActionTexts::SaveSettings : ActionTexts::LoadSettings;
    auto *dialog = new QFileDialog(m_action->window().widget, fileText(action, en));
    dialog->setObjectName(QStringLiteral("dialog_settings_file"));
    // Qt's own dialog: the same on every desktop, in the window's language.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Asked below, in the window's language.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters({fileText(ActionTexts::SettingsFiles, en), fileText(ActionTexts::AllFiles, en)});
    dialog->setDefaultSuffix(QStringLiteral("ini"));
    dialog->setLabelText(QFileDialog::LookIn, fileText(ActionTexts::LookIn, en));
    dialog->setLabelText(QFileDialog::FileName, fileText(ActionTexts::FileNameLabel, en));
    dialog->setLabelText(QFileDialog::FileType, fileText(ActionTexts::FileTypeLabel, en));
    dialog->setLabelText(QFileDialog::Accept, fileText(saving ? ActionTexts::SaveButton : ActionTexts::OpenButton, en));
    dialog->setLabelText(QFileDialog::Reject, fileText(ActionTexts::Cancel, en));
    // A folder that is gone (a removed stick, say) is no place to start.
    dialog->setDirectory(QFileInfo(m_folder).isDir() ? m_folder : QDir::currentPath());
    dialog->selectFile(SettingsFile::defaultFileName());
    openFileDialog(dialog, saving, then);
}

// Opens the dialog again after a "no" to replacing a file, for another name.
void SettingsFileActions::openFileDialog(QFileDialog *dialog, bool saving,
                                         const std::function<void(const QString &)> &then)
{
    m_action->openDialog(dialog, [this, dialog, saving, then](int result) {
        if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
            dialog->deleteLater();
            then(QString());
            return;
        }
        const QString path = QFileInfo(dialog->selectedFiles().constFirst()).absoluteFilePath();
        const auto take = [this, dialog, path, then] {
            dialog->deleteLater();
            m_folder = QFileInfo(path).absolutePath();
            UserConfig::setSettingsFolder(m_folder);
            then(path);
        };
        if (!saving || !QFileInfo::exists(path)) {
            take();
            return;
        }
        m_action->ask(fileText(ActionTexts::ConfirmReplace, true).arg(path),
                      fileText(ActionTexts::ConfirmReplace, false).arg(path), QStringLiteral("dialog_replace_file"),
                      [this, dialog, saving, then, take](bool replace) {
                          if (replace)
                              take();
                          else
                              openFileDialog(dialog, saving, then);
                      });
    });
}

void SettingsFileActions::save()
{
    if (!m_action->begin(ActionTexts::fill(ActionTexts::SaveSettings)))
        return;
    chooseFile(true, [this](const QString &path) {
        if (path.isEmpty()) {
            m_action->finish(fileCancelled(ActionTexts::SaveSettings));
            return;
        }
        m_saveButton->setStyleSheet(QLatin1String(Look::ActiveButton));
        m_action->pause([this, path] { writeFile(path); });
    });
}

void SettingsFileActions::writeFile(const QString &path)
{
    // The file names the device whose report the pages show.
    const DeviceAction::Window &window = m_action->window();
    const std::optional<SettingsRecord> shown = window.shownRecord();
    const QString address = m_action->link()->deviceAddress();
    const bool named = shown && !address.isEmpty();
    SettingsFile::SourceDevice source;
    if (named)
        source = SettingsFile::SourceDevice{ValueCodes::displayName(shown->deviceName), address,
                                            window.shownFirmware(), QDateTime::currentDateTimeUtc()};
    QString why, note;
    QPair<QString, QString> line;
    if (!SettingsFile::write(path, window.widgetsRecord(), &why, named ? &source : nullptr, &note)) {
        line = ActionTexts::fill(ActionTexts::NotSaved, why);
    } else {
        line = ActionTexts::fill(ActionTexts::SettingsSaved, path);
        if (!note.isEmpty()) {
            const QPair<QString, QString> dropped = ActionTexts::fill(ActionTexts::OtherKeysDropped, note);
            line.first += dropped.first;
            line.second += dropped.second;
        }
    }
    m_saveButton->setStyleSheet(QLatin1String(Look::NormalButton));
    m_action->finish(line);
}

void SettingsFileActions::load()
{
    if (!m_action->begin(ActionTexts::fill(ActionTexts::LoadSettings)))
        return;
    chooseFile(false, [this](const QString &path) { loadFile(path); });
}

void SettingsFileActions::loadFile(const QString &path)
{
    if (path.isEmpty()) {
        m_action->finish(fileCancelled(ActionTexts::LoadSettings));
        return;
    }
    // A file that cannot be loaded is refused before anything, a read-all
    // included, goes to the device.
    SettingsFile::LoadResult first;
    const SettingsRecord anyDevice;
    if (!SettingsFile::load(path, &anyDevice, &first)) {
        m_action->finish(notLoaded(first));
        return;
    }
    // The device's own settings complete what the file lacks: read them now.
    m_action->whenDeviceReady([this, path] { askLoad(path); });
}

void SettingsFileActions::askLoad(const QString &path)
{
    SettingsFile::LoadResult file;
    const SettingsRecord device = *m_action->window().shownRecord();
    if (!SettingsFile::load(path, &device, &file)) {
        m_action->finish(notLoaded(file));
        return;
    }
    const QString label = m_action->deviceLabel();
    const QVector<SettingsFile::Difference> differ = SettingsFile::differences(device, file.record);
    if (differ.isEmpty()) {
        m_action->finish(ActionTexts::fill(ActionTexts::FileMatches, path, label));
        return;
    }
    QStringList lines;
    for (int i = 0; i < differ.size() && i < ListedDifferences; ++i)
        lines << QStringLiteral("%1: %2 → %3").arg(differ.at(i).key, differ.at(i).left, differ.at(i).right);
    QPair<QString, QString> list{lines.join(QLatin1Char('\n')), lines.join(QLatin1Char('\n'))};
    if (differ.size() > ListedDifferences) {
        const QPair<QString, QString> more =
            ActionTexts::fill(ActionTexts::MoreDifferences, QString::number(differ.size() - ListedDifferences));
        list.first += QLatin1Char('\n') + more.first;
        list.second += QLatin1Char('\n') + more.second;
    }
    const QString count = QString::number(differ.size());
    const QPair<QString, QString> from =
        sourceTexts(file.source, ActionTexts::AskFileFrom, ActionTexts::AskFileFromUndated);
    const QPair<QString, QString> notes = textNotes(file);
    m_action->confirm(
        fileText(ActionTexts::ConfirmLoad, true).arg(path, label, count, list.first, from.first + notes.first),
        fileText(ActionTexts::ConfirmLoad, false).arg(path, label, count, list.second, from.second + notes.second),
        [this, path, file, label, notes] {
            m_action->loadRecord(m_loadButton, file.record,
                                 [this, path, file, label, notes] { sayLoaded(path, file, label, notes); });
        },
        [this, label] { m_action->cancelled(ActionTexts::fill(ActionTexts::LoadSettings), label); });
}

// The line after a load: how many settings came from the file, where it
// came from, and its notes.
void SettingsFileActions::sayLoaded(const QString &path, const SettingsFile::LoadResult &file, const QString &label,
                                    const QPair<QString, QString> &notes)
{
    const QString total = QString::number(DeviceSettings::fileEntries().size());
    const QPair<QString, QString> loadedFrom =
        sourceTexts(file.source, ActionTexts::LoadedFrom, ActionTexts::LoadedFromUndated);
    QPair<QString, QString> line =
        ActionTexts::fill(ActionTexts::SettingsLoaded, QString::number(file.fromFile), total, path, label);
    line.first += loadedFrom.first;
    line.second += loadedFrom.second;
    if (!file.completedKeys.isEmpty()) {
        const QPair<QString, QString> kept =
            ActionTexts::fill(ActionTexts::SettingsKept, QString::number(file.completedKeys.size()));
        line.first += kept.first;
        line.second += kept.second;
    }
    // One line: the notes follow it after a dash.
    line.first += QString(notes.first).replace(QLatin1Char('\n'), QStringLiteral(" — "));
    line.second += QString(notes.second).replace(QLatin1Char('\n'), QStringLiteral(" — "));
    m_action->finish(line);
}
