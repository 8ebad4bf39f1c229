#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "fourscren.h"
#include "scan_addresses.h"

class QComboBox;
class QPushButton;
class StatusLine;
class Vanto7356_workdata;

// The device list and scanning: what a scan heard, which device is
// selected, whether it is missing from the last scan or silent, the
// addresses every scan also asks, and the network's news in the status line.
// The window connects the list's and the scanner's signals to it (choose,
// scanAnswered) and takes what it says through its signals.
class DeviceList : public QObject
{
    Q_OBJECT

public:
    // `movedFrom` gives the address a device keeps in the list while the
    // tool looks for it at a new one (empty when no such search runs).
    DeviceList(FourScren *scanner, Vanto7356_workdata *link, QComboBox *list, QPushButton *scanButton,
               StatusLine *status, std::function<QString()> movedFrom = {}, QObject *parent = nullptr);

    // SCANNING: asks every target; the answers come through scanAnswered.
    void scan();
    // The scan at start, unless the user turned it off.
    void scanAtStart();
    // An answer arrived: the list is built anew from the scanner's table.
    void scanAnswered();
    // The user picked list item `index`.
    void choose(int index);
    // The selected device reported, under the name it has now.
    void deviceReported(const QString &reportedName);
    // The device listed at `from` answered at `to`: it is listed there now.
    void deviceMoved(const QString &from, const QString &to);

    void addScanAddresses(const QList<QHostAddress> &addresses) { m_added.addForThisRun(addresses); }
    QStringList rememberedScanAddresses() const { return m_added.remembered(); }

    // Rewrites the items: the selected one says whether it answers.
    void refreshItems();

    // The selected device was heard by the last scan and answers.
    bool answering() const { return m_missing.isEmpty() && !m_silent; }
    // A read-all to the selected device went unanswered.
    bool silent() const { return m_silent; }
    bool isEmpty() const { return m_listed.isEmpty(); }
    // The listed devices' addresses.
    QList<quint32> addresses() const;
    // The name the device at `address` is listed under; null if none is.
    QString nameAt(const QString &address) const;

    // A text of NetworkTexts in the status line, with a port problem after it.
    void showNetworkMessage(const char *source, const QString &arg = QString(), bool withPortProblem = true);

signals:
    // Another device is about to be selected: what was kept of the last one ends.
    void switchingDevice();
    // The device at `address` is selected (again): it is to be read.
    void deviceSelected(const QString &address);
    // The selected device answered a scan: its settings may have changed.
    void readNeeded();
    // Whether the selected device answers may have changed (answering()).
    void answeringChanged();
    // A device is listed and selected: its pages can show.
    void deviceShown();

private:
    void rebuild(bool mayWait);
    void select(int index);
    void scanFinished();
    void deviceAnswering(bool answering);
    QString itemText(int index) const;
    int listedAnswerCount() const;
    const char *portProblem() const; // a text of NetworkTexts, or null
    static QString portProblemText(const char *problem); // in the language installed

    FourScren *m_scanner;
    Vanto7356_workdata *m_link;
    QComboBox *m_list;
    StatusLine *m_status;
    std::function<QString()> m_movedFrom;
    ScanAddresses m_added; // the addresses scans ask besides the broadcasts
    // The device behind each list item. A copy, not a table index: unlisted
    // names make the two orders differ, and a new scan empties the table
    // while the list still shows the old devices.
    QVector<DevEntry> m_listed;
    bool m_rebuilding = false;
    QString m_lastDevice;
    QString m_missing;     // selected, but the last scan did not hear it
    bool m_silent = false; // selected, and a read-all went unanswered
    QString m_scanStartedWith;              // the device selected when the scan began
    // The selection is the first answer of a scan, taken so that there is a
    // device to read at once; when the scan ends it moves to the first listed.
    bool m_firstAnswerOnly = false;
    quint64 m_scanningMessage = 0; // the status line's message the running scan gave
};
