#include "settings_file.h"

#include "device_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

using DeviceSettings::FileEntry;
using DeviceSettings::GlobalId;
using DeviceSettings::Value;

namespace SettingsFile {

namespace {

enum class Use { Reading, Writing };

std::unique_ptr<QSettings> open(const QString &path, Use use)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Reads the raw UTF-8 of files that earlier versions wrote (and that Qt 6
    // writes); escaped characters read the same with or without it. Without
    // a codec Qt 5 writes the escapes itself, characters beyond the BMP
    // included, which its UTF-8 codec would lose.
    if (use == Use::Reading)
        settings->setIniCodec("UTF-8");
#else
    Q_UNUSED(use)
#endif
    return settings;
}

// A file as Qt 5 writes it without a codec: every character outside ASCII
// (and DEL) as "\x" and its UTF-16 code in hexadecimal, a hexadecimal digit
// right after such an escape escaped too so that it does not lengthen it.
// Every QSettings reader, Qt 5 or 6, with or without a codec, reads these
// as the same text; raw UTF-8 reads wrong without a codec. QSettings writes
// keys and group names in ASCII already, so only values change.
QByteArray escapeOutsideAscii(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    out.reserve(utf8.size());
    bool afterEscape = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool hexDigit = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (u >= 0x7F || (afterEscape && hexDigit)) {
            out += "\\x" + QByteArray::number(u, 16);
            afterEscape = true;
        } else {
            out += char(u);
            afterEscape = false;
        }
    }
    return out;
}

// The typed forms QSettings turns an INI value into (through QDataStream for
// some), where Qt writes a plain text beginning with "@" as "@@".
bool isTypedForm(const QString &part)
{
    static const char *const Forms[] = {"@Invalid(", "@ByteArray(", "@String(", "@Variant(",
                                        "@DateTime(", "@Rect(", "@Size(", "@Point("};
    for (const char *form : Forms)
        if (part.startsWith(QLatin1String(form)))
            return true;
    return false;
}

// An INI value's texts as QSettings decodes them before it looks for a
// typed form: quotes and backslash escapes resolved, unquoted commas
// splitting it into a list, each part looked at on its own.
QStringList iniValueParts(const QByteArray &value)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    int i = 0;
    const int n = value.size();
    auto skipSpaces = [&] {
        while (i < n && (value.at(i) == ' ' || value.at(i) == '\t'))
            ++i;
    };
    auto hexValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    skipSpaces();
    while (i < n) {
        const char c = value.at(i++);
        if (c == '\\' && i < n) {
            const char e = value.at(i++);
            static const char Simple[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                             {'v', '\v'}, {'"', '"'}, {'?', '?'}, {'\'', '\''}, {'\\', '\\'}};
            bool done = false;
            for (const auto &s : Simple)
                if (e == s[0]) {
                    current += QLatin1Char(s[1]);
                    done = true;
                }
            if (done)
                continue;
            if (e == 'x' && i < n && hexValue(value.at(i)) >= 0) {
                uint code = 0;
                while (i < n && hexValue(value.at(i)) >= 0)
                    code = ((code << 4) | uint(hexValue(value.at(i++)))) & 0xFFFF;
                current += QChar(ushort(code));
            } else if (e >= '0' && e <= '7') {
                uint code = uint(e - '0');
                while (i < n && value.at(i) >= '0' && value.at(i) <= '7')
                    code = ((code << 3) | uint(value.at(i++) - '0')) & 0xFFFF;
                current += QChar(ushort(code));
            } // anything else after a backslash is dropped, as QSettings does
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            parts << current.trimmed();
            current.clear();
            skipSpaces();
        } else {
            current += QLatin1Char(c); // only ASCII matters to the check
        }
    }
    parts << current.trimmed();
    return parts;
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
    // QFile::rename will not replace a file; the system's move does, at once.
    if (::MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                      reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *why = qt_error_string(int(::GetLastError()));
    return false;
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
#endif
}

// The group that names the device a file came from, and its keys.
const QString SourceGroup = QStringLiteral("Device");
const QString SourceName = QStringLiteral("Name");
const QString SourceAddress = QStringLiteral("Address");
const QString SourceFirmware = QStringLiteral("Firmware");
const QString SourceSaved = QStringLiteral("Saved");

std::optional<SourceDevice> readSource(QSettings &file)
{
    file.beginGroup(SourceGroup);
    SourceDevice d{file.value(SourceName).toString(), file.value(SourceAddress).toString(),
                   file.value(SourceFirmware).toString(),
                   QDateTime::fromString(file.value(SourceSaved).toString(), Qt::ISODate)};
    file.endGroup();
    if (d.name.isEmpty() && d.address.isEmpty())
        return std::nullopt;
    return d;
}

// What an older file said of its source goes either way.
void writeSource(QSettings &file, const SourceDevice *source)
{
    file.remove(SourceGroup);
    if (!source)
        return;
    file.beginGroup(SourceGroup);
    file.setValue(SourceName, source->name);
    file.setValue(SourceAddress, source->address);
    file.setValue(SourceFirmware, source->firmware);
    if (source->saved.isValid())
        file.setValue(SourceSaved, source->saved.toUTC().toString(Qt::ISODate));
    file.endGroup();
}

// Qt's INI writer puts groups, and keys within a group, in name order on
// Linux, but on Windows keeps each key where the file had it and adds new
// ones in the order they are set. Set anew, in name order, into a file
// emptied first, they come out in one order on both: a file saved on either
// system differs from the other's only in its line ends, which are Qt's own
// for each system.
void writeInNameOrder(QSettings &file)
{
    auto groupAndName = [](const QString &key) {
        const int slash = key.indexOf(QLatin1Char('/'));
        return slash < 0 ? std::make_pair(QString(), key) : std::make_pair(key.left(slash), key.mid(slash + 1));
    };
    QStringList keys = file.allKeys();
    std::sort(keys.begin(), keys.end(), [&groupAndName](const QString &a, const QString &b) {
        return groupAndName(a) < groupAndName(b);
    });
    QVariantList values;
    for (const QString &key : qAsConst(keys))
        values << file.value(key);
    file.clear();
    file.sync();
    for (int i = 0; i < keys.size(); ++i)
        file.setValue(keys.at(i), values.at(i));
    file.sync();
}

bool anyKey(const QSettings &file, const QVector<FileEntry> &entries)
{
    for (const FileEntry &e : entries)
        if (file.contains(e.key))
            return true;
    return false;
}

// The line of the file that sets `key` ("Section/Name"), for messages; 0
// when it cannot be told.
int lineOf(const QByteArray &raw, const QString &key)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    const QString section = key.left(slash);
    const QString name = key.mid(slash + 1);
    QString current;
    const QList<QByteArray> lines = raw.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && current == section && line.left(eq).trimmed() == name)
            return i + 1;
    }
    return 0;
}

// The first line of a file that holds a value in a typed form, with its
// group and key as written; no line: 0. Every line of every group counts:
// QSettings decodes a whole group when it reads one key of it, and every
// group when it writes, and key and group names may be escaped.
struct TypedLine {
    int line = 0;
    QString key;
    QString value;
};

TypedLine findTypedValue(const QByteArray &raw)
{
    QList<QByteArray> lines = raw.split('\n');
    // Lines end in CR LF as well (as Qt writes them on Windows).
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    QString group;
    for (int i = 0; i < lines.size(); ++i) {
        const int first = i;
        QByteArray line = lines.at(i);
        // A backslash at a line's end carries the value on to the next.
        while (line.endsWith('\\') && i + 1 < lines.size())
            line += '\n' + lines.at(++i);
        line = line.trimmed();
        if (line.startsWith('[')) {
            group = QString::fromUtf8(line.mid(1, line.indexOf(']') - 1)).trimmed();
            continue;
        }
        const int eq = line.indexOf('=');
        if (line.startsWith(';') || eq <= 0)
            continue;
        const QByteArray value = line.mid(eq + 1);
        for (const QString &part : iniValueParts(value))
            if (isTypedForm(part)) {
                const QString name = QString::fromUtf8(line.left(eq)).trimmed();
                return {first + 1, group.isEmpty() ? name : group + QLatin1Char('/') + name,
                        QString::fromUtf8(value).trimmed()};
            }
    }
    return {};
}

// An unquoted value with a comma reads as a list of texts.
bool isTextList(const QVariant &v)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return v.type() == QVariant::StringList;
#else
    return v.typeId() == QMetaType::QStringList;
#endif
}

// A value as the file holds it, checked: a list index written as a decimal
// number in its list's range (-1: saved without a selection), or a text the
// device can carry.
bool checkValue(const FileEntry &e, const QVariant &v, Value *out, QString *why)
{
    const DeviceSettings::Domain &d = e.column ? e.column->domain : e.global->domain;
    if (isTextList(v)) {
        *why = d.isText() ? QStringLiteral("holds a comma: put the text in double quotes")
                          : QStringLiteral("is not one number");
        return false;
    }
    const QString text = v.toString();
    if (d.isText()) {
        // Any text: the UMD text command carries UTF-16. A longer one is cut
        // to what the field and the device hold, as the window's field would.
        *out = Value{0, ValueCodes::cutUmdText(text)};
        return true;
    }
    bool ok = false;
    const int index = text.trimmed().toInt(&ok, 10);
    if (!ok || (index != -1 && !d.inRange(index))) {
        *why = QStringLiteral("is not a number from 0 to %1").arg(d.count - 1);
        return false;
    }
    *out = Value{index, QString()};
    return true;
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
// with the mode a new file gets (0666 less the umask; on Windows the
// permissions it inherits from its folder).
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

// The values go into the text in one pass: a value holding "%2" stays as it is.
static QString withValues(const QString &text, const QStringList &values)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const int n = i + 1 < text.size() ? text.at(i + 1).digitValue() : -1;
        if (text.at(i) == QLatin1Char('%') && n >= 1 && n <= values.size()) {
            out += values.at(n - 1);
            ++i;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

QString Reason::english() const
{
    return source ? withValues(QString::fromUtf8(source), values) : QString();
}

QString Reason::translated() const
{
    return source ? withValues(QCoreApplication::translate("SettingsFile", source), values) : QString();
}

bool load(const QString &path, const SettingsRecord *device, LoadResult *result)
{
    auto refuse = [result](const char *source, const QStringList &values) {
        result->why = Reason{source, values};
        result->error = result->why.english();
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QT_TRANSLATE_NOOP("SettingsFile", "%1: no such file"), {path});
    if (!info.isFile())
        return refuse(QT_TRANSLATE_NOOP("SettingsFile", "%1: not a file"), {path});
    if (info.size() > MaxFileSize)
        return refuse(QT_TRANSLATE_NOOP("SettingsFile", "%1: larger than %2 bytes, not a settings file"),
                      {path, QString::number(MaxFileSize)});
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return refuse(QT_TRANSLATE_NOOP("SettingsFile", "%1: cannot be read: %2"), {path, probe.errorString()});
    const QByteArray raw = probe.readAll();
    probe.close();
    // Before QSettings sees the file: a typed value would make it run Qt's
    // binary deserializer on the file's bytes.
    const TypedLine typed = findTypedValue(raw);
    if (typed.line)
        return refuse(QT_TRANSLATE_NOOP("SettingsFile", "%1, line %2: %3=%4 is a typed value; typed values are not accepted"),
                      {path, QString::number(typed.line), typed.key, typed.value.left(40)});

    const std::unique_ptr<QSettings> file = open(path, Use::Reading);
    const QVector<FileEntry> entries = DeviceSettings::fileEntries();
    if (!anyKey(*file, entries))
        return refuse(QT_TRANSLATE_NOOP("SettingsFile", "%1: holds no settings"), {path});
    SettingsRecord r = device ? *device : SettingsRecord();
    result->shortenedKeys.clear();
    QStringList lacking;
    int held = 0;
    for (const FileEntry &e : entries) {
        if (!file->contains(e.key)) {
            lacking << e.key;
            continue;
        }
        const QVariant v = file->value(e.key);
        Value value;
        QString why;
        if (!checkValue(e, v, &value, &why)) {
            // A list reads as no text at all in Qt 6: show it as the file has it.
            const QString shown = isTextList(v) ? v.toStringList().join(QLatin1Char(',')) : v.toString();
            const int line = lineOf(raw, e.key);
            return refuse(QT_TRANSLATE_NOOP("SettingsFile", "%1, line %2: %3=%4 %5"),
                          {path, QString::number(line), e.key, shown.left(40), why});
        }
        if (!e.isText() && value.index < 0) {
            lacking << e.key; // saved without a selection: the device's value stays
            continue;
        }
        if (e.isText() && value.text != v.toString())
            result->shortenedKeys << e.key;
        e.set(r, value);
        ++held;
    }
    if (!lacking.isEmpty() && !device)
        return refuse(QT_TRANSLATE_NOOP("SettingsFile", "%1: holds %2 of %3 settings, and the device's own settings "
                                                        "are not known to complete it (missing: %4)"),
                      {path, QString::number(held), QString::number(entries.size()), lacking.first()});
    result->record = r;
    result->fromFile = held;
    result->completedKeys = lacking;
    result->source = readSource(*file);
    result->error.clear();
    result->why = Reason();
    return true;
}

bool read(const QString &path, SettingsRecord *record, QString *error)
{
    LoadResult result;
    if (!load(path, nullptr, &result))
        return fail(error, result.error);
    *record = result.record;
    return true;
}

QVector<Difference> differences(const SettingsRecord &left, const SettingsRecord &right)
{
    QVector<Difference> out;
    for (const FileEntry &e : DeviceSettings::fileEntries()) {
        const Value a = e.get(left);
        const Value b = e.get(right);
        // A text the device cannot report whole agrees with what it reports of it.
        const bool same = e.isText() ? ValueCodes::umdTextsAgree(a.text, b.text) : a.index == b.index;
        if (same)
            continue;
        out << Difference{e, a, b};
    }
    return out;
}

bool write(const QString &path, const SettingsRecord &record, QString *error, const SourceDevice *source,
           QString *note)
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
    // QSettings decodes every old key when it writes: none in a typed form.
    if (old.kept) {
        const TypedLine typed = findTypedValue(old.bytes);
        if (typed.line) {
            old = OldFile();
            old.whyNotKept = QStringLiteral("holds a typed value on line %1, not read").arg(typed.line);
        }
    }

    // Written beside the old file, then moved over it, so a failed write
    // leaves the old file as it was. A new file gets 0666 less the umask (on
    // Windows what its folder gives it).
    QString why;
    QFile temp;
    if (!createBeside(target, &temp, &why))
        return fail(error, QStringLiteral("%1: cannot write here: %2").arg(path, why));
    const QString tempName = temp.fileName();
    auto removeTemp = qScopeGuard([&tempName] { QFile::remove(tempName); });
    // The old keys go in escaped as well, so that the writer, reading them
    // without a codec, keeps their text.
    const QByteArray oldKeys = escapeOutsideAscii(old.bytes);
    if (temp.write(oldKeys) != oldKeys.size() || (old.kept && !temp.setPermissions(old.permissions)))
        return fail(error, QStringLiteral("%1: cannot write: %2").arg(path, temp.errorString()));
    temp.close();
    // Qt keeps the first error it meets: a format error reading the old keys
    // would hide a failed write after it. A file Qt cannot read keeps nothing.
    if (old.kept && open(tempName, Use::Reading)->status() == QSettings::FormatError) {
        if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(error, QStringLiteral("%1: cannot write: %2").arg(path, temp.errorString()));
        temp.close();
        old.kept = false;
        old.whyNotKept = QStringLiteral("not readable as an INI file");
    }

    {
        // QSettings writes the file anew and gives it the mode it had.
        const std::unique_ptr<QSettings> file = open(tempName, Use::Writing);
        for (const FileEntry &e : DeviceSettings::fileEntries()) {
            const Value v = e.get(record);
            if (e.isText())
                file->setValue(e.key, v.text);
            else
                file->setValue(e.key, v.index);
        }
        writeSource(*file, source);
        writeInNameOrder(*file);
        if (file->status() != QSettings::NoError)
            return fail(error, QStringLiteral("%1: cannot write").arg(path));
    }
    {
        QFile written(tempName);
        if (!written.open(QIODevice::ReadWrite))
            return fail(error, QStringLiteral("%1: cannot write: %2").arg(path, written.errorString()));
        const QByteArray escaped = escapeOutsideAscii(written.readAll());
        if (!written.resize(0) || !written.seek(0) || written.write(escaped) != escaped.size() || !written.flush())
            return fail(error, QStringLiteral("%1: cannot write: %2").arg(path, written.errorString()));
    }

    if (!replaceFile(tempName, path, &why))
        return fail(error, QStringLiteral("%1: cannot write: %2").arg(path, why));
    removeTemp.dismiss();
    if (note && !old.whyNotKept.isEmpty())
        *note = QStringLiteral("%1: %2; its other keys were not kept").arg(path, old.whyNotKept);
    return true;
}

QString backupFileName(const QString &deviceName, const QString &address)
{
    QString name = deviceName;
    for (QChar &c : name)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter())))
            c = QLatin1Char('_');
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("device"));
    return QStringLiteral("%1_%2.ini").arg(name, address);
}

} // namespace SettingsFile
