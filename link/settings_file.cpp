#include "settings_file.h"

#include "device_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// The owner's write bit for the user's own file (root writes anything, but
// a file its owner made read-only is meant to stay); otherwise the system's word.
bool writableByUser(const QFileInfo &file)
{
#ifdef Q_OS_UNIX
    if (file.ownerId() == uint(::geteuid()))
        return file.permissions() & QFile::WriteOwner;
#endif
    return file.isWritable();
}

struct OldFile {
    QByteArray bytes;              // every key, to be kept
    QFile::Permissions permissions;
    bool kept = false;
    QString whyNotKept;            // empty when there was nothing to keep or it is kept
};

// Reads the file at `path` when it is a regular file of the user's own of at
// most MaxFileSize bytes. Opened without following a link and checked once
// open, so nothing can be swapped in between the look and the read.
OldFile readOwnFile(const QString &path)
{
    OldFile old;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        old.whyNotKept = errno == ELOOP ? QStringLiteral("a link, not read")
                                        : QStringLiteral("cannot be read (%1)").arg(qt_error_string(errno));
        return old;
    }
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        old.whyNotKept = QStringLiteral("not a regular file");
    else if (st.st_uid != ::geteuid())
        old.whyNotKept = QStringLiteral("another user's file, not read");
    else if (st.st_size > MaxFileSize)
        old.whyNotKept = QStringLiteral("larger than %1 bytes").arg(MaxFileSize);
#else
    QFile file(path);
    if (QFileInfo(path).isSymLink())
        old.whyNotKept = QStringLiteral("a link, not read");
    else if (!file.open(QIODevice::ReadOnly))
        old.whyNotKept = QStringLiteral("cannot be read (%1)").arg(file.errorString());
    else if (file.size() > MaxFileSize)
        old.whyNotKept = QStringLiteral("larger than %1 bytes").arg(MaxFileSize);
#endif
    if (!old.whyNotKept.isEmpty())
        return old;
    old.bytes = file.read(MaxFileSize + 1);
    if (old.bytes.size() > MaxFileSize || file.error() != QFileDevice::NoError) {
        old.bytes.clear();
        old.whyNotKept = QStringLiteral("cannot be read whole");
        return old;
    }
#ifdef Q_OS_UNIX
    // Only the permission bits: no set-id bits on a settings file.
    static const struct {
        mode_t bit;
        QFile::Permission permission;
    } Bits[] = {{S_IRUSR, QFile::ReadOwner}, {S_IWUSR, QFile::WriteOwner}, {S_IXUSR, QFile::ExeOwner},
                {S_IRGRP, QFile::ReadGroup}, {S_IWGRP, QFile::WriteGroup}, {S_IXGRP, QFile::ExeGroup},
                {S_IROTH, QFile::ReadOther}, {S_IWOTH, QFile::WriteOther}, {S_IXOTH, QFile::ExeOther}};
    for (const auto &b : Bits)
        if (st.st_mode & b.bit)
            old.permissions |= b.permission;
#else
    old.permissions = file.permissions();
#endif
    old.kept = true;
    return old;
}

// Creates and opens a new file of a name no one uses yet beside `target`,
// with the mode a new file gets (0666 less the umask).
bool createBeside(const QFileInfo &target, QFile *file, QString *why)
{
    const QString stem = target.absoluteDir().filePath(target.fileName() + QLatin1Char('.'));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = stem + QString::number(QRandomGenerator::global()->generate(), 36);
        file->setFileName(name);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!QFileInfo(name).exists() && !QFileInfo(name).isSymLink()) {
            *why = file->errorString();
            return false;
        }
    }
    *why = QStringLiteral("no free name for a temporary file");
    return false;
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

bool write(const QString &path, const SettingsRecord &record, QString *error, QString *note)
{
    if (note)
        note->clear();
    const QFileInfo target(path);
    if (target.isDir())
        return fail(error, QStringLiteral("%1: is a folder").arg(path));
    // A file its owner made read-only stays as it is: replacing it would
    // only need the folder's permission.
    const bool regular = target.isFile() && !target.isSymLink();
    if (regular && !writableByUser(target))
        return fail(error, QStringLiteral("%1: read-only, not replaced").arg(path));

    // The other keys of the old file, and its mode, only from a regular file
    // of the user's own; anything else in its place is replaced unread.
    OldFile old;
    if (target.exists() || target.isSymLink())
        old = readOwnFile(path);

    // Written beside the old file, then moved over it, so a failed write
    // leaves the old file as it was. A new file gets 0666 less the umask.
    QString why;
    QFile temp;
    if (!createBeside(target, &temp, &why))
        return fail(error, QStringLiteral("%1: cannot write here: %2").arg(path, why));
    const QString tempName = temp.fileName();
    auto removeTemp = qScopeGuard([&tempName] { QFile::remove(tempName); });
    if (temp.write(old.bytes) != old.bytes.size() || (old.kept && !temp.setPermissions(old.permissions)))
        return fail(error, QStringLiteral("%1: cannot write: %2").arg(path, temp.errorString()));
    temp.close();

    {
        // QSettings writes the file anew and gives it the mode it had.
        const std::unique_ptr<QSettings> file = open(tempName);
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

    if (!replaceFile(tempName, path, &why))
        return fail(error, QStringLiteral("%1: cannot write: %2").arg(path, why));
    removeTemp.dismiss();
    if (note && !old.whyNotKept.isEmpty())
        *note = QStringLiteral("%1: %2; its other keys were not kept").arg(path, old.whyNotKept);
    return true;
}

} // namespace SettingsFile
