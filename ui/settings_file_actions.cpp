#include "settings_file_actions.h"

#include "action_texts.h"
#include "device_action.h"
#include "look.h"
#include "page_captions.h"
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

using ActionTexts::line;
using ActionTexts::word;
using Message = StatusLine::Message;

// The notes a loaded file's texts need: texts cut to 16 characters, and
// texts the device cannot report back whole.
Message textNotes(const SettingsFile::LoadResult &file)
{
    QStringList unreadable;
    for (const DeviceSettings::FileEntry &e : DeviceSettings::fileEntries())
        if (e.isText() && !ValueCodes::readsBack(e.get(file.record).text))
            unreadable << e.key;
    const QString cut = file.shortenedKeys.join(QStringLiteral(", "));
    const QString back = unreadable.join(QStringLiteral(", "));
    return [cut, back] {
        QString out;
        if (!cut.isEmpty())
            out += word(ActionTexts::TextsCut, cut);
        if (!back.isEmpty())
            out += word(ActionTexts::TextsNotReadBack, back);
        return out;
    };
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

// Where a file came from, from a dated and an undated text; empty when the
// file does not say.
Message sourceText(const std::optional<SettingsFile::SourceDevice> &source, const char *dated, const char *undated)
{
    if (!source)
        return [] { return QString(); };
    const QString label = sourceLabel(*source);
    if (!source->saved.isValid())
        return line(undated, label);
    const QString when = source->saved.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return line(dated, label, when);
}

Message notLoaded(const SettingsFile::LoadResult &file)
{
    const SettingsFile::Reason why = file.why;
    return [why] { return SettingsFileActions::tr("Settings not loaded: %1").arg(why.translated()); };
}

Message fileCancelled(const char *action)
{
    return line(ActionTexts::FileCancelled, line(action));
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
    auto *dialog = new QFileDialog(m_action->window().widget,
                                   word(saving ? ActionTexts::SaveSettings : ActionTexts::LoadSettings));
    dialog->setObjectName(QStringLiteral("dialog_settings_file"));
    // Qt's own dialog: the same on every desktop, in the window's language.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Asked below, in the window's language.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters({word(ActionTexts::SettingsFiles), word(ActionTexts::AllFiles)});
    dialog->setDefaultSuffix(QStringLiteral("ini"));
    dialog->setLabelText(QFileDialog::LookIn, word(ActionTexts::LookIn));
    dialog->setLabelText(QFileDialog::FileName, word(ActionTexts::FileNameLabel));
    dialog->setLabelText(QFileDialog::FileType, word(ActionTexts::FileTypeLabel));
    dialog->setLabelText(QFileDialog::Accept, word(saving ? ActionTexts::SaveButton : ActionTexts::OpenButton));
    dialog->setLabelText(QFileDialog::Reject, word(ActionTexts::Cancel));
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
        m_action->ask(line(ActionTexts::ConfirmReplace, path), QStringLiteral("dialog_replace_file"),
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
    if (!m_action->begin(line(ActionTexts::SaveSettings)))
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
    const bool written = SettingsFile::write(path, window.widgetsRecord(), &why, named ? &source : nullptr, &note);
    m_saveButton->setStyleSheet(QLatin1String(Look::NormalButton));
    if (!written) {
        m_action->finish(line(ActionTexts::NotSaved, why));
        return;
    }
    m_action->finish([path, note] {
        QString out = word(ActionTexts::SettingsSaved, path);
        if (!note.isEmpty())
            out += word(ActionTexts::OtherKeysDropped, note);
        return out;
    });
}

void SettingsFileActions::load()
{
    if (!m_action->begin(line(ActionTexts::LoadSettings)))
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
        m_action->finish(line(ActionTexts::FileMatches, path, label));
        return;
    }
    const Message from = sourceText(file.source, ActionTexts::AskFileFrom, ActionTexts::AskFileFromUndated);
    const Message notes = textNotes(file);
    // Each setting named as the pages name it, in the language of the moment.
    const Message question = [path, label, differ, from, notes] {
        QStringList lines;
        for (int i = 0; i < differ.size() && i < ListedDifferences; ++i) {
            const SettingsFile::Difference &d = differ.at(i);
            lines << QStringLiteral("%1: %2 → %3")
                         .arg(PageCaptions::name(d.entry), PageCaptions::value(d.entry, d.left),
                              PageCaptions::value(d.entry, d.right));
        }
        const int more = int(differ.size()) - ListedDifferences;
        if (more > 0)
            lines << word(ActionTexts::MoreDifferences, more);
        return word(ActionTexts::ConfirmLoad, path, label, int(differ.size()), lines.join(QLatin1Char('\n')),
                    from() + notes());
    };
    m_action->confirm(
        question,
        [this, path, file, label, notes] {
            m_action->loadRecord(m_loadButton, file.record,
                                 [this, path, file, label, notes] { sayLoaded(path, file, label, notes); });
        },
        [this, label] { m_action->cancelled(line(ActionTexts::LoadSettings), label); });
}

// The line after a load: how many settings came from the file, where it
// came from, and its notes.
void SettingsFileActions::sayLoaded(const QString &path, const SettingsFile::LoadResult &file, const QString &label,
                                    const StatusLine::Message &notes)
{
    const int fromFile = file.fromFile;
    const int total = int(DeviceSettings::fileEntries().size());
    const int kept = int(file.completedKeys.size());
    const Message loadedFrom = sourceText(file.source, ActionTexts::LoadedFrom, ActionTexts::LoadedFromUndated);
    m_action->finish([path, label, fromFile, total, kept, loadedFrom, notes] {
        QString out = word(ActionTexts::SettingsLoaded, fromFile, total, path, label) + loadedFrom();
        if (kept > 0)
            out += word(ActionTexts::SettingsKept, kept);
        // One line: the notes follow it after a dash.
        out += notes().replace(QLatin1Char('\n'), QStringLiteral(" — "));
        return out;
    });
}
