#include "device_list.h"

#include "port_sharing.h"
#include "status_line.h"
#include "user_config.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QScopedValueRollback>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
const QString DeviceListSeparator = QStringLiteral("------");

QString listedAddress(const DevEntry &entry)
{
    return QHostAddress(entry.address).toString();
}

QString listedName(const DevEntry &entry)
{
    return ValueCodes::displayName(QString::fromLatin1(entry.name, entry.nameLength));
}
} // namespace

DeviceList::DeviceList(FourScren *scanner, Vanto7356_workdata *link, QComboBox *list, QPushButton *scanButton,
                       StatusLine *status, std::function<QString()> movedFrom, QObject *parent)
    : QObject(parent), m_scanner(scanner), m_link(link), m_list(list), m_status(status),
      m_movedFrom(std::move(movedFrom)), m_added(scanner, scanButton, status),
      m_lastDevice(UserConfig::lastDevice())
{
    connect(m_scanner, &FourScren::scanFinished, this, &DeviceList::scanFinished);
    // Picking the item already selected changes no index, and is a choice all the same.
    connect(m_list, qOverload<int>(&QComboBox::activated), this, [this] { m_firstAnswerOnly = false; });
    connect(m_link, &Vanto7356_workdata::deviceAnswering, this, &DeviceList::deviceAnswering);
    // Another copy that held the port has ended, or shares it now.
    connect(m_link, &Vanto7356_workdata::portStateChanged, this, [this] {
        if (const char *problem = portProblem())
            m_status->show([problem] { return portProblemText(problem); });
        emit answeringChanged();
    });

    if (const char *problem = portProblem())
        m_status->show([problem] { return portProblemText(problem); });
}

// ---------------------------------------------------------------- news

void DeviceList::showNetworkMessage(const char *source, const QString &arg, bool withPortProblem)
{
    // The port's problem as it is now: the message keeps it through a switch.
    const char *problem = withPortProblem ? portProblem() : nullptr;
    m_status->show([source, arg, problem] {
        const QString text = NetworkTexts::tr(source, arg);
        return problem ? NetworkTexts::tr(NetworkTexts::WithProblem).arg(text, portProblemText(problem)) : text;
    });
}

// The lock's folder is named as this system has it.
QString DeviceList::portProblemText(const char *problem)
{
    if (problem != NetworkTexts::LockUnavailable)
        return NetworkTexts::tr(problem);
    return NetworkTexts::tr(problem, QCoreApplication::translate("PortLock", portLockPlace()));
}

const char *DeviceList::portProblem() const
{
    switch (m_link->portState()) {
    case Vanto7356_workdata::PortState::HeldByOtherProgram:
        return NetworkTexts::PortHeld;
    case Vanto7356_workdata::PortState::OtherCopyRunning:
        return NetworkTexts::OtherCopy;
    case Vanto7356_workdata::PortState::LockUnavailable:
        return NetworkTexts::LockUnavailable;
    case Vanto7356_workdata::PortState::Bound:
    case Vanto7356_workdata::PortState::Relayed:
        break;
    }
    return nullptr;
}

// ---------------------------------------------------------------- scanning

void DeviceList::scanAtStart()
{
    if (UserConfig::startScan())
        scan();
}

void DeviceList::scan()
{
    m_scanStartedWith = m_link->deviceAddress();
    if (!m_scanner->SendBroadcast()) {
        showNetworkMessage(NetworkTexts::NotSent);
        return;
    }
    if (m_scanner->scanPortTaken()) {
        const QString port = QString::number(m_scanner->wantedScanPort());
        m_status->show([port] {
            return NetworkTexts::tr(NetworkTexts::Scanning) + QLatin1Char(' ') +
                   NetworkTexts::tr(NetworkTexts::ScanPortTaken, port);
        });
    } else {
        showNetworkMessage(NetworkTexts::Scanning, QString(), false);
    }
    m_scanningMessage = m_status->serial();
}

void DeviceList::scanAnswered()
{
    rebuild(m_scanner->isScanning());
}

int DeviceList::listedAnswerCount() const
{
    int n = 0;
    for (int i = 0; i < m_scanner->GetDevCount(); ++i)
        if (FourScren::isListed(m_scanner->device(i)))
            ++n;
    return n;
}

void DeviceList::scanFinished()
{
    const int found = listedAnswerCount();
    // A scan nobody answered leaves the list as it was.
    if (found > 0)
        rebuild(false);
    m_firstAnswerOnly = false;
    // A message given since the scan started is newer news: it stays.
    if (m_status->serial() != m_scanningMessage)
        return;
    if (found == 0)
        showNetworkMessage(NetworkTexts::NoneAnswered);
    else if (found == 1)
        showNetworkMessage(NetworkTexts::OneFound);
    else
        showNetworkMessage(NetworkTexts::ManyFound, QString::number(found));
}

// The device the user works on stays listed and selected whatever a scan
// hears: while the scan may still hear from it, and after a scan without
// it, as not answering (the user switches explicitly). Without such a
// device the one worked on last time is preferred while the scan may still
// hear from it, else the first listed device is selected: the first to
// answer while the scan runs, so that there is one to read at once, and
// the first in the list when the scan ends, unless the user chose one
// meanwhile. The list is in a stable order: by name, then address.
void DeviceList::rebuild(bool mayWait)
{
    const QString movedFrom = m_movedFrom ? m_movedFrom() : QString();
    const QString selected = movedFrom.isEmpty() ? m_link->deviceAddress() : movedFrom;
    const bool toFirstListed = !mayWait && m_firstAnswerOnly;
    m_firstAnswerOnly = m_firstAnswerOnly && mayWait;
    QString wanted = selected.isEmpty() ? m_lastDevice : selected;

    QVector<DevEntry> entries;
    bool heard = false;
    for (int i = 0; i < m_scanner->GetDevCount(); ++i) {
        const DevEntry &entry = m_scanner->device(i);
        if (!FourScren::isListed(entry))
            continue;
        entries << entry;
        heard = heard || (!selected.isEmpty() && listedAddress(entry) == selected);
    }
    if (!selected.isEmpty() && !heard) {
        for (const DevEntry &e : std::as_const(m_listed))
            if (listedAddress(e) == selected) {
                entries << e;
                break;
            }
        if (!mayWait)
            m_missing = selected;
    }
    if (heard)
        m_missing.clear();
    std::stable_sort(entries.begin(), entries.end(), [](const DevEntry &a, const DevEntry &b) {
        const QString an = listedName(a);
        const QString bn = listedName(b);
        return an != bn ? an < bn : a.address < b.address;
    });
    if (toFirstListed) // the first that answered this scan
        for (const DevEntry &e : std::as_const(entries))
            if (heard || listedAddress(e) != selected) {
                wanted = listedAddress(e);
                break;
            }
    int keep = -1;
    for (int i = 0; i < entries.size() && keep < 0; ++i)
        if (!wanted.isEmpty() && listedAddress(entries.at(i)) == wanted)
            keep = i;

    {
        const QScopedValueRollback<bool> quiet(m_rebuilding, true);
        m_list->clear();
        m_listed = entries;
        for (int i = 0; i < entries.size(); ++i)
            m_list->addItem(itemText(i));
        if (keep >= 0)
            m_list->setCurrentIndex(keep); // still rebuilding: selects nothing anew
    }

    const bool holding = keep < 0 && mayWait && !wanted.isEmpty();
    if (keep >= 0) {
        if (listedAddress(m_listed.at(keep)) != selected) // the last or the first listed device
            select(keep);
        else if (!mayWait && heard && selected == m_scanStartedWith)
            emit readNeeded();
    } else if (!holding && !m_listed.isEmpty()) {
        m_firstAnswerOnly = mayWait;
        select(m_list->currentIndex());
    }
    emit answeringChanged();

    if (!m_list->currentText().isEmpty() && !m_link->deviceAddress().isEmpty())
        emit deviceShown();
}

// ---------------------------------------------------------------- the list

QString DeviceList::itemText(int index) const
{
    const DevEntry &entry = m_listed.at(index);
    const QString address = listedAddress(entry);
    QString item = listedName(entry) + DeviceListSeparator + address;
    if (address == m_link->deviceAddress() && (address == m_missing || m_silent))
        item += NetworkTexts::tr(NetworkTexts::ListedSilent);
    return item;
}

void DeviceList::refreshItems()
{
    const QScopedValueRollback<bool> quiet(m_rebuilding, true);
    for (int i = 0; i < m_listed.size() && i < m_list->count(); ++i)
        m_list->setItemText(i, itemText(i));
}

void DeviceList::choose(int index)
{
    if (m_rebuilding)
        return;
    m_firstAnswerOnly = false; // the user's choice stays
    select(index);
}

void DeviceList::select(int index)
{
    if (m_rebuilding || index < 0 || index >= m_listed.size())
        return;
    const DevEntry &entry = m_listed.at(index);
    const QString address = listedAddress(entry);
    if (address != m_link->deviceAddress()) {
        emit switchingDevice();
        m_missing.clear();
        m_silent = false;
    }
    m_link->select_device(address, entry.id[0], entry.id[1]);
    emit deviceSelected(address);
    refreshItems();
    emit answeringChanged();
    m_lastDevice = address;
    UserConfig::setLastDevice(address);
}

// A report from the selected device: it answers (again), under the name it
// reports now.
void DeviceList::deviceReported(const QString &reportedName)
{
    const QString address = m_link->deviceAddress();
    if (m_missing == address)
        m_missing.clear();
    for (DevEntry &entry : m_listed) {
        if (listedAddress(entry) != address)
            continue;
        const QByteArray name = reportedName.toLatin1().left(FourScren::MaxNameLength);
        // Discovery lists a name up to its first "-": keep that form.
        const QByteArray listed = name.left(name.indexOf('-') < 0 ? name.size() : name.indexOf('-'));
        // A report holds 16 characters of a longer name: that is no rename.
        const QByteArray now(entry.name, entry.nameLength);
        if (!listed.isEmpty() && now != listed && !(listed.size() == 16 && now.startsWith(listed))) {
            std::memcpy(entry.name, listed.constData(), size_t(listed.size()));
            entry.nameLength = listed.size();
        }
    }
    refreshItems();
    emit answeringChanged();
}

void DeviceList::deviceMoved(const QString &from, const QString &to)
{
    for (int i = 0; i < m_listed.size(); ++i) {
        if (listedAddress(m_listed.at(i)) != from)
            continue;
        m_listed[i].address = QHostAddress(to).toIPv4Address();
        const QScopedValueRollback<bool> quiet(m_rebuilding, true);
        m_list->setItemText(i, m_list->itemText(i).replace(from, to));
    }
    m_lastDevice = to;
    UserConfig::setLastDevice(to);
}

void DeviceList::deviceAnswering(bool answering)
{
    m_silent = !answering;
    refreshItems();
    emit answeringChanged();
    // Either way the news replaces whatever the line said before.
    const QString address = m_link->deviceAddress();
    const QString label = deviceLabel(nameAt(address), address);
    showNetworkMessage(answering ? NetworkTexts::AnswersAgain : NetworkTexts::NotAnswering, label, !answering);
}

QList<quint32> DeviceList::addresses() const
{
    QList<quint32> out;
    for (const DevEntry &entry : m_listed)
        out << entry.address;
    return out;
}

QString DeviceList::nameAt(const QString &address) const
{
    for (const DevEntry &entry : m_listed)
        if (listedAddress(entry) == address)
            return listedName(entry);
    return QString();
}
