#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class FourScren;
class QMenu;
class QPushButton;
class StatusLine;

// The status line's texts about finding and reaching devices, both
// languages. %1 is an address or a port where a text has one.
namespace NetworkTexts {
struct Text {
    const char *english;
    const char *chinese;
};
extern const Text Scanning;
extern const Text OneFound;
extern const Text ManyFound;
extern const Text NoneAnswered;
extern const Text NotSent;
extern const Text ScanPortTaken;
extern const Text PortHeld;
extern const Text OtherCopy;
extern const Text LockUnavailable;
extern const Text NotAnswering;
extern const Text ListedSilent;
extern const Text BadAddress;
extern const Text AddressAdded;
extern const Text AddressRemoved;
extern const Text MenuAdd;
extern const Text MenuRemove;
extern const Text MenuNone;
extern const Text DialogTitle;
extern const Text DialogLabel;

// A text in one language, and in both (English, Chinese); %1 becomes `arg`
// unless it is null.
QString inLanguage(const Text &text, bool english, const QString &arg = QString());
QPair<QString, QString> both(const Text &text, const QString &arg = QString());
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
    // The menu and its dialog in English, else in Chinese.
    void setEnglish(bool english) { m_english = english; }

private:
    void updateTargets();
    void fillMenu();
    void ask();
    bool add(const QString &typed);
    void remove(const QString &address);
    QString text(const NetworkTexts::Text &t) const;

    FourScren *m_scanner;
    QPushButton *m_scanButton;
    StatusLine *m_status;
    QMenu *m_menu;
    bool m_english = true;
    QStringList m_remembered;     // added by the user, kept between runs
    QList<QHostAddress> m_forRun; // given for this run only
};
