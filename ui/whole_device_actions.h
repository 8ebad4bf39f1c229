#pragma once

#include "address_rules.h"
#include "status_line.h"

#include <QObject>
#include <QString>
#include <functional>

class DeviceAction;
class QLineEdit;
class QPushButton;

// The function page's actions on the whole device: Load Defaults, Save to
// Custom 1 and 2, the whole-record Apply, and the network Apply with the
// search for the device at its new address. Each starts through the shared
// DeviceAction (refused while another runs), reads the device, asks, shows
// its button's active face and ends with a line that says how it went.
class WholeDeviceActions : public QObject
{
    Q_OBJECT

public:
    struct Widgets {
        QPushButton *loadDefaults;
        QPushButton *saveToCustom1;
        QPushButton *saveToCustom2;
        QPushButton *networkApply;
        QPushButton *recordApply;
        QLineEdit *address;
        QLineEdit *mask;
        QLineEdit *gateway;
    };
    // `moved` relabels the listed device once it answers at its new address.
    WholeDeviceActions(DeviceAction *action, const Widgets &widgets,
                       std::function<void(const QString &from, const QString &to)> moved,
                       QObject *parent = nullptr);

    void loadDefaults();
    void saveToCustom(int slot);
    void applyRecord();
    void applyNetwork();
    // The whole-record Apply shows for any choice but the first.
    void settingChosen(int index);

    // The address the device was listed with while the tool looks for it at
    // its new one; empty when it looks for none.
    QString movingFrom() const { return m_movingTo.isEmpty() ? QString() : m_movingFrom; }
    // Another device was chosen: the search ends here.
    void stopFollowing();
    // The network fields start from the selected device's address.
    void showAddress(const QString &address);
    // A report came: from the new address the device moved, from the old
    // one it stayed; either ends the search.
    void deviceAnswered();

private:
    void askNetwork(const AddressRules::NetworkSettings &wanted, const QString &oldAddress);
    void followMovedDevice(int attempt);
    void say(const StatusLine::Message &text);

    DeviceAction *m_action;
    Widgets m_widgets;
    std::function<void(const QString &, const QString &)> m_moved;
    QString m_movingFrom;
    QString m_movingTo;
    int m_move = 0; // counts searches, so a stale step of an old one stops
};
