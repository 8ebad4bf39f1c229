/*
 * Builds the list of expected devices, as pairs of address and name, from a folder of settings
 * files or from a CSV table. Both readers pass their entries through add, which checks the address
 * and drops repeats. The first bad address ends the reading with an error that says where it
 * stood, and the output may then hold the entries read before it. A source that yields no device
 * is an error too, so success means at least one entry.
 */
#include "expected_devices.h"

#include "device_session.h"
#include "device_settings.h"
#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTextStream>

namespace {

// A list of this size is no facility's.
constexpr qint64 MaxListSize = 1024 * 1024;

// Returns true for a new entry and for a repeat; false means that both the error and a nonzero
// code are set.
bool add(const QString &address, const QString &name, const QString &where, QVector<ExpectedDevice> *out,
         QString *error, int *code)
{
    QHostAddress a;
    QString why;
    *code = DeviceSession::readAddress(address.trimmed(), &a, &why);
    // The target rules are asked only once the text has been read as an address, so the reason
    // kept is that of the first check to refuse.
    if (!*code)
        *code = DeviceSession::checkTarget(a, &why);
    if (*code) {
        *error = QStringLiteral("%1: %2").arg(where, why);
        return false;
    }
    const quint32 ip = a.toIPv4Address();
    // The first entry for an address stays, along with its name.
    for (const ExpectedDevice &d : std::as_const(*out))
        if (d.ip == ip)
            return true; // listed twice: one device
    out->append(ExpectedDevice{ip, name});
    return true;
}

int readFolder(const QString &path, QVector<ExpectedDevice> *out, QString *error)
{
    // Subfolders are not searched. The order by file name settles which backup gives the name when
    // two have the same address.
    const QFileInfoList files = QDir(path).entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    const SettingsRecord anyDevice = DeviceSettings::defaultsRecord();
    for (const QFileInfo &file : files) {
        SettingsFile::LoadResult loaded;
        // A file that does not load or has no source address is passed over, but a source address
        // that is present and bad ends the whole reading below.
        if (!SettingsFile::load(file.filePath(), &anyDevice, &loaded) || !loaded.source
            || loaded.source->address.isEmpty())
            continue; // not a backup of a device
        int code = 0;
        if (!add(loaded.source->address, loaded.source->name, file.filePath(), out, error, &code))
            return code;
    }
    if (out->isEmpty()) {
        *error = QStringLiteral("%1: no backup in it names a device").arg(path);
        return DeviceSession::BadInput;
    }
    return 0;
}

} // namespace

// Splits one line at the commas outside quotes. The line "a ""b"", c",d gives two fields: a "b", c
// and then d.
QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // The doubled quote must be tested before the single one, or its first half would
            // close the field. The extra step of i skips the second half.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here; an empty line gives one empty field.
    fields << field;
    // Takes off the apostrophe that keeps a spreadsheet from reading a cell as a formula: '-3
    // becomes -3, while 'abc keeps its apostrophe.
    for (QString &f : fields)
        if (f.startsWith(QLatin1Char('\'')) && f.size() > 1 && QStringLiteral("=+-@\t\r").contains(f.at(1)))
            f.remove(0, 1);
    return fields;
}

int readExpected(const QString &path, QVector<ExpectedDevice> *out, QString *error)
{
    out->clear();
    const QFileInfo info(path);
    if (info.isDir())
        return readFolder(path, out, error);
    QFile file(path);
    if (!info.isFile() || info.size() > MaxListSize || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: not a readable list of devices").arg(path);
        return DeviceSession::BadInput;
    }
    QTextStream in(&file);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    in.setCodec("UTF-8");
#endif
    const QStringList header = csvFields(in.readLine().trimmed());
    // Columns are found by exact name, so their order is free and further columns do no harm.
    const int addressColumn = header.indexOf(QStringLiteral("address"));
    const int nameColumn = header.indexOf(QStringLiteral("name"));
    if (addressColumn < 0) {
        *error = QStringLiteral("%1: no \"address\" column in its first line (as inventory --csv writes it)").arg(path);
        return DeviceSession::BadInput;
    }
    for (int line = 2; !in.atEnd(); ++line) {
        const QString text = in.readLine();
        if (text.trimmed().isEmpty())
            continue;
        const QStringList fields = csvFields(text);
        int code = 0;
        // value() gives an empty string for a column that a short row lacks, where at() would need
        // the index to exist.
        if (!add(fields.value(addressColumn), nameColumn >= 0 ? fields.value(nameColumn) : QString(),
                 QStringLiteral("%1, line %2").arg(path).arg(line), out, error, &code))
            return code;
    }
    if (out->isEmpty()) {
        *error = QStringLiteral("%1: lists no device").arg(path);
        return DeviceSession::BadInput;
    }
    return 0;
}
