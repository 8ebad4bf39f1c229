#pragma once

#include "status_line.h"

#include <QObject>
#include <QString>
#include <functional>

class DeviceAction;
class QFileDialog;
class QPushButton;

namespace SettingsFile {
struct LoadResult;
}

// Save Settings and Load Settings: the pages' settings to and from a
// settings file. The file dialogs open in the folder used last; a load reads
// the device, asks with the settings that differ, sends the file's record
// whole, and says what the file shortened or could not carry.
class SettingsFileActions : public QObject
{
    Q_OBJECT

public:
    SettingsFileActions(DeviceAction *action, QPushButton *saveButton, QPushButton *loadButton,
                        QObject *parent = nullptr);

    void save();
    void load();

    // Where the file dialog opens (remembered between runs).
    QString folder() const { return m_folder; }

private:
    // `then` gets the file chosen, or an empty path when the user cancelled.
    void chooseFile(bool saving, const std::function<void(const QString &)> &then);
    void openFileDialog(QFileDialog *dialog, bool saving, const std::function<void(const QString &)> &then);
    void writeFile(const QString &path);
    void loadFile(const QString &path);
    void askLoad(const QString &path);
    void sayLoaded(const QString &path, const SettingsFile::LoadResult &file, const QString &label,
                   const StatusLine::Message &notes);

    DeviceAction *m_action;
    QPushButton *m_saveButton;
    QPushButton *m_loadButton;
    QString m_folder;
};
