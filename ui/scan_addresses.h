#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class FourScren;
class QMenu;
class QPushButton;
class StatusLine;

// The status line's texts about finding and reaching devices: English
// source texts of the "NetworkTexts" context, worded in the installed
// language by tr(). %1 is an address or a port where a text has one.
namespace NetworkTexts {
extern const char *const Scanning;
extern const char *const OneFound;
extern const char *const ManyFound;
extern const char *const NoneAnswered;
extern const char *const NotSent;
extern const char *const ScanPortTaken;
extern const char *const PortHeld;
extern const char *const OtherCopy;
extern const char *const LockUnavailable; // %1 the lock's folder (portLockPlace)
extern const char *const NotAnswering; // %1 the device, "NAME (ADDRESS)"
extern const char *const AnswersAgain;
extern const char *const ListedSilent;
extern const char *const BadAddress;
extern const char *const AddressAdded;
extern const char *const AddressRemoved;
extern const char *const MenuAdd;
extern const char *const MenuRemove;
extern const char *const MenuNone;
extern const char *const DialogTitle;
extern const char *const DialogLabel;
extern const char *const WithProblem;

// `source` in the installed language; %1 becomes `arg` unless it is null.
QString tr(const char *source, const QString &arg = QString());
} // namespace NetworkTexts

// The addresses every scan asks besides the broadcasts: those the user adds
// and removes through the SCANNING button's menu, kept between runs, and
// those given for this run only. The status line says what the user did.
class ScanAddresses : public QObject
{
    Q_OBJECT

public:
    // A device address as the user types it: four numbers 0-255 with dots, a
    // unicast address or a subnet's broadcast address. Null for anything else
    // (names, the unspecified and the limited broadcast address, multicast and
    // reserved ranges, partial forms like "10.1").
    static QHostAddress parse(const QString &text);

    ScanAddresses(FourScren *scanner, QPushButton *scanButton, StatusLine *status, QObject *parent = nullptr);

    void addForThisRun(const QList<QHostAddress> &addresses);
    QStringList remembered() const { return m_remembered; }

private:
    void updateTargets();
    void fillMenu();
    void ask();
    bool add(const QString &typed);
    void remove(const QString &address);

    FourScren *m_scanner;
    QPushButton *m_scanButton;
    StatusLine *m_status;
    QMenu *m_menu;
    QStringList m_remembered;     // added by the user, kept between runs
    QList<QHostAddress> m_forRun; // given for this run only
};
