#include "settings_file.h"

#include "device_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

using DeviceSettings::FileEntry;
using DeviceSettings::GlobalId;
using DeviceSettings::Value;

namespace SettingsFile {

namespace {

std::unique_ptr<QSettings> open(const QString &path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 reads and writes UTF-8 anyway; Qt 5 would turn other texts into Latin-1 bytes.
    settings->setIniCodec("UTF-8");
#endif
    return settings;
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Replaces `to` by `from` in one step; a link named `to` is replaced itself.
bool replaceFile(const QString &from, const QString &to, QString *why)
{
#ifdef Q_OS_WIN
    QFile::remove(to);
    if (QFile::rename(from, to))
        return true;
    *why = QStringLiteral("cannot rename the new file");
    return false;
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
#endif
}

} // namespace

QString defaultFileName()
{
    return QStringLiteral("userSettings_qx7316.ini");
}

bool read(const QString &path, SettingsRecord *record, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists())
        return fail(error, QStringLiteral("%1: no such file").arg(path));
    if (!info.isFile())
        return fail(error, QStringLiteral("%1: not a file").arg(path));
    if (info.size() > MaxFileSize)
        return fail(error, QStringLiteral("%1: larger than %2 bytes, not a settings file").arg(path).arg(MaxFileSize));
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("%1: cannot be read: %2").arg(path, probe.errorString()));
    probe.close();

    const std::unique_ptr<QSettings> file = open(path);
    const QVector<FileEntry> entries = DeviceSettings::fileEntries();
    bool anyKey = false;
    for (const FileEntry &e : entries)
        anyKey = anyKey || file->contains(e.key);
    if (!anyKey)
        return fail(error, QStringLiteral("%1: holds no settings").arg(path));

    SettingsRecord r;
    for (const FileEntry &e : entries) {
        // Read as the window's Load Settings reads: a missing or damaged
        // value gives 0 or an empty text.
        const QVariant v = file->value(e.key);
        Value value;
        if (e.isText()) {
            value.text = v.toString().left(ValueCodes::UmdTextMaxChars);
        } else if (e.global && e.global->id == GlobalId::Layout) {
            value.index = v.toInt() & 0xFF;
        } else {
            const int index = v.toInt();
            const DeviceSettings::Domain &d = e.column ? e.column->domain : e.global->domain;
            value.index = d.inRange(index) ? index : -1;
        }
        e.set(r, value);
    }
    *record = r;
    return true;
}

bool write(const QString &path, const SettingsRecord &record, QString *error)
{
    const QFileInfo target(path);
    if (target.isDir())
        return fail(error, QStringLiteral("%1: is a folder").arg(path));

    // Written beside the old file, then moved over it, so a failed write
    // leaves the old file as it was.
    QTemporaryFile temp(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX")));
    if (!temp.open())
        return fail(error, QStringLiteral("%1: cannot write here: %2").arg(path, temp.errorString()));

    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (target.isFile() && target.size() <= MaxFileSize) {
        // Keys this program does not know stay in the file.
        QFile old(path);
        if (old.open(QIODevice::ReadOnly)) {
            permissions = old.permissions();
            if (temp.write(old.readAll()) < 0)
                return fail(error, QStringLiteral("%1: cannot write: %2").arg(path, temp.errorString()));
        }
    }
    temp.close();

    {
        const std::unique_ptr<QSettings> file = open(temp.fileName());
        for (const FileEntry &e : DeviceSettings::fileEntries()) {
            const Value v = e.get(record);
            if (e.isText())
                file->setValue(e.key, v.text);
            else
                file->setValue(e.key, v.index);
        }
        file->sync();
        // A damaged old file reads with a format error; only a failed write counts.
        if (file->status() == QSettings::AccessError)
            return fail(error, QStringLiteral("%1: cannot write").arg(path));
    }

    temp.setPermissions(permissions);
    QString why;
    if (!replaceFile(temp.fileName(), path, &why))
        return fail(error, QStringLiteral("%1: cannot write: %2").arg(path, why));
    temp.setAutoRemove(false);
    return true;
}

} // namespace SettingsFile
