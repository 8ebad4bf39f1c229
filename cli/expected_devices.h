#pragma once

// The devices a facility expects to answer (--expect FILE): a list as
// `inventory --csv` writes it, or a folder of backups, each naming its
// device in its [Device] group.

#include <QString>
#include <QVector>

struct ExpectedDevice {
    quint32 ip = 0;
    QString name; // as the list names it; may be empty
};

// Reads the list at `path`. Every address is held to the rules of a typed
// DEVICE: one that is refused refuses the whole list. A CSV file needs a
// header row with an "address" column ("name" is taken when there);
// a folder takes every *.ini file in it whose [Device] group names an
// address. 0, or the exit code with the reason in `error`.
int readExpected(const QString &path, QVector<ExpectedDevice> *out, QString *error);

// The fields of one CSV line: quoted fields may hold commas and doubled
// quotes; a leading "'" that guarded a spreadsheet formula is dropped.
QStringList csvFields(const QString &line);
