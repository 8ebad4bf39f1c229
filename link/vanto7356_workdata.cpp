#include "vanto7356_workdata.h"

#include "device_state.h"
#include "link_logging.h"
#include "settings_record.h"
#include "port_sharing.h"
#include "report_relay.h"
#include "value_codes.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLockFile>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUdpSocket>
#include <memory>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <climits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace ValueCodes;

namespace {

// One lock per process: the windows and sessions of one program share the
// port among themselves as they always did.
std::unique_ptr<QLockFile> instanceLock;
int instanceLockUsers = 0;

// NoError: held. LockFailedError: another copy holds it. Anything else: no
// lock file can be made (no usable runtime folder, no permission).
QLockFile::LockError acquireInstanceLock()
{
    if (instanceLockUsers > 0) {
        ++instanceLockUsers;
        return QLockFile::NoError;
    }
    const QString path = Vanto7356_workdata::instanceLockPath();
    if (path.isEmpty())
        return QLockFile::PermissionError;
    auto lock = std::make_unique<QLockFile>(path);
    // Age alone never makes a live holder's lock stale; QLockFile still takes
    // over the lock of a process that is gone (it checks the PID and name).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return lock->error();
    instanceLock = std::move(lock);
    instanceLockUsers = 1;
    return QLockFile::NoError;
}

void releaseInstanceLock()
{
    if (instanceLockUsers > 0 && --instanceLockUsers == 0)
        instanceLock.reset();
}

// Whether a socket of another process is bound to port 7000 on every
// address: a copy of the tool that keeps its lock in another runtime folder.
// The system let this one bind beside it, so it is the same user's, and the
// two would split the devices' reports between them.
bool otherProcessOnPort()
{
#ifdef Q_OS_LINUX
    QSet<QByteArray> own; // inodes of this process's sockets
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        const QByteArray text(target, int(qMax<ssize_t>(n, 0)));
        if (text.startsWith("socket:["))
            own.insert(text.mid(8, text.size() - 9));
    }
    const QByteArray port = ':' + QByteArray::number(DevicePort, 16).toUpper().rightJustified(4, '0');
    // IPv4 only, as the tool binds it (a simulator on every address binds IPv6 too).
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    table.readLine(); // the header
    const QByteArray everyAddress = "00000000" + port;
    for (int line = 0; line < 100000 && !table.atEnd(); ++line) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() >= 10 && fields.at(1) == everyAddress && !own.contains(fields.at(9)))
            return true;
    }
#endif
    return false;
}

} // namespace

QString Vanto7356_workdata::instanceLockPath()
{
    // A folder that is the user's alone: nobody else can put a file in the
    // lock's place. Without one there is no lock, never one in the working
    // directory.
    const QString folder = portLockFolder();
    if (folder.isEmpty())
        return QString();
    QString name = QStringLiteral("qx7316-udp-%1").arg(DevicePort);
#ifdef Q_OS_LINUX
    // Each network namespace has its own port 7000.
    char target[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/ns/net", target, sizeof target - 1);
    if (n > 0) {
        QString ns = QString::fromLocal8Bit(target, int(n));
        ns.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        if (!ns.isEmpty())
            name += QLatin1Char('-') + ns;
    }
#endif
    return QDir(folder).filePath(name + QStringLiteral(".lock"));
}

Vanto7356_workdata::Vanto7356_workdata(QObject *parent)
    : FourScren(parent), socket(new QUdpSocket(this)), readMore(new QTimer(this)),
      replyWatch(new QTimer(this)), readMoreDevice(new QTimer(this))
{
    qRegisterMetaType<StatusReport>();
    qRegisterMetaType<DeviceSettings::CliEntry>();
    qRegisterMetaType<DeviceSettings::Value>();
    bindDataPort();
    shareOrJoin();
    // Every report is decoded here once, also one a test emits itself.
    connect(this, &Vanto7356_workdata::on_signals_7356Data, this, &Vanto7356_workdata::decodeReport);
    connect(this, &Vanto7356_workdata::reportFrom, this, [this](quint32 address, const QByteArray &frame) {
        if (const std::optional<StatusReport> report = StatusReport::fromFrame(frame))
            emit statusReportFrom(address, *report);
    });
    replyWatch->setSingleShot(true);
    replyWatch->setInterval(replyMs);
    connect(replyWatch, &QTimer::timeout, this, &Vanto7356_workdata::replyOverdue);
    connect(socket, &QUdpSocket::readyRead, this, &Vanto7356_workdata::ReceiveData);
    // As in the scanner: a timer, so that it runs after the socket
    // notifications of its turn.
    readMore->setSingleShot(true);
    readMore->setInterval(0);
    connect(readMore, &QTimer::timeout, this, &Vanto7356_workdata::ReceiveData);
    readMoreDevice->setSingleShot(true);
    readMoreDevice->setInterval(0);
    connect(readMoreDevice, &QTimer::timeout, this, &Vanto7356_workdata::ReceiveDeviceData);
}

Vanto7356_workdata::~Vanto7356_workdata()
{
    // The relay's socket file and the port go before the lock: the next
    // holder puts its own socket there and finds the port free.
    delete relayServer;
    socket->close();
    if (deviceSocket)
        deviceSocket->close();
    if (holdsLock)
        releaseInstanceLock();
}

void Vanto7356_workdata::bindDataPort()
{
    // A second copy of the tool would share the port and take the first
    // one's reports (the system gives each unicast datagram to one socket):
    // it stays off the port instead.
    const QLockFile::LockError lock = acquireInstanceLock();
    holdsLock = lock == QLockFile::NoError;
    if (lock == QLockFile::LockFailedError) {
        // That copy may share it (shareOrJoin).
        port = PortState::OtherCopyRunning;
        return;
    }
    if (!holdsLock) {
        // Without the lock another copy could share the port unseen.
        port = PortState::LockUnavailable;
        const QString path = instanceLockPath();
        qCWarning(lcLink).noquote() << "cannot create the lock file for port" << DevicePort
                                    << (path.isEmpty() ? QStringLiteral("(%1 is not usable)").arg(QString::fromUtf8(portLockPlace()))
                                                       : QStringLiteral("(%1)").arg(path))
                                    << "- port not taken; reports cannot be received";
        return;
    }
    // Shared with this user's own sockets only: a device simulator on another
    // loopback address of the same machine, the device socket below. No
    // device address is chosen yet, so the socket listens on every local
    // address.
    QString why;
    if (!bindSharedWithOwnUser(*socket, QHostAddress(QHostAddress::AnyIPv4), DevicePort, &why)) {
        port = PortState::HeldByOtherProgram;
        qCWarning(lcLink).noquote() << "cannot bind port" << DevicePort << ":" << why
                                    << "- another program holds it; reports cannot be received";
        return;
    }
    if (stepAsideFromOtherFolder())
        qCWarning(lcLink).noquote() << "port" << DevicePort << "is held by another copy of this tool whose lock is "
                                    << "in another runtime folder (not" << instanceLockPath()
                                    << "): reports go there, not here";
}

void Vanto7356_workdata::setReplyTimeout(int ms)
{
    replyMs = ms;
    replyWatch->setInterval(ms);
}

void Vanto7356_workdata::decodeReport(const QByteArray &frame)
{
    if (const std::optional<StatusReport> report = StatusReport::fromFrame(frame))
        emit statusReport(*report);
}

void Vanto7356_workdata::replyOverdue()
{
    if (silent)
        return;
    silent = true;
    emit deviceAnswering(false);
}

bool Vanto7356_workdata::isBound() const
{
    return socket->state() == QAbstractSocket::BoundState;
}

void Vanto7356_workdata::select_device(const QString &address, quint8 id4, quint8 id5)
{
    // The silence of one device says nothing about the next.
    if (address != devAddress) {
        replyWatch->stop();
        if (silent) {
            silent = false;
            emit deviceAnswering(true);
        }
    }
    const bool moved = address != devAddress;
    devAddress = address;
    devId[0] = id4;
    devId[1] = id5;
    if (moved) {
        openDeviceSocket();
        watchThroughHolder();
    }
}

void Vanto7356_workdata::watchFleet(const QList<quint32> &addresses)
{
    fleetBuffers.clear();
    for (const quint32 a : addresses)
        if (a != 0)
            fleetBuffers.insert(a, QByteArray());
    // A hundred devices answer at once: room for all of their reports.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 21);
    watchThroughHolder();
}

void Vanto7356_workdata::aimAt(quint32 address, quint8 id4, quint8 id5)
{
    devAddress = QHostAddress(address).toString();
    devId[0] = id4;
    devId[1] = id5;
}

void Vanto7356_workdata::openDeviceSocket()
{
    if (deviceSocket) {
        // Not deleted here: this may run from a slot of its own report.
        deviceSocket->disconnect(this);
        deviceSocket->close();
        deviceSocket->deleteLater();
        deviceSocket = nullptr;
    }
    readMoreDevice->stop();
#ifdef Q_OS_LINUX
    const QHostAddress device(devAddress);
    const quint32 ip = device.toIPv4Address();
    if (!holdsLock || !isBound() || ip == 0)
        return;
    // A device on one of this host's own addresses would have the commands
    // sent to it filed at the connected socket instead.
    if (QNetworkInterface::allAddresses().contains(device))
        return;
    auto *s = new QUdpSocket(this);
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(DevicePort);
    peer.sin_addr.s_addr = htonl(ip);
    if (!bindSharedWithOwnUser(*s, QHostAddress(QHostAddress::AnyIPv4), DevicePort)
        || ::connect(int(s->socketDescriptor()), reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0) {
        // No route to it, say: the shared socket still takes its reports.
        delete s;
        return;
    }
    s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
    connect(s, &QUdpSocket::readyRead, this, &Vanto7356_workdata::ReceiveDeviceData);
    deviceSocket = s;
#endif
}

bool Vanto7356_workdata::send(const quint8 *buf, quint16 length, const char *label)
{
    return send(QByteArray(reinterpret_cast<const char *>(buf), length), label);
}

bool Vanto7356_workdata::send(const QByteArray &frame, const char *label)
{
    if (frame.isEmpty())
        return false;
    // Until a device is chosen there is nowhere to send to. Qt would send to
    // the unspecified address, which the system delivers to this very host.
    const QHostAddress destination(devAddress);
    if (destination.isNull())
        return false;
    // Without port 7000 the device's answer could not be heard: a command
    // would change it unseen.
    if (!hearsReports())
        return false;
    if (writeFrame(frame, destination) < 0) {
        const QString why = port == PortState::Relayed ? QStringLiteral("the program that shares the port has ended")
                                                       : sendFailure(*socket);
        qCWarning(lcLink).noquote() << QString::fromUtf8(label) << "send to"
                                    << QStringLiteral("%1:%2").arg(destination.toString()).arg(DevicePort)
                                    << "failed:" << why;
        return false;
    }
    qCDebug(lcLink) << QString::fromUtf8(label) << frame.toHex(' ');
    if (quint8(frame.at(16)) != ReadAll)
        emit commandSent(frame);
    return true;
}

void Vanto7356_workdata::sendSetting(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &value,
                                     const char *label)
{
    if (send(entry.frame(devId[0], devId[1], value), label))
        emit settingSent(entry, value);
}

void Vanto7356_workdata::send_setting(const DeviceSettings::CliEntry &entry, const DeviceSettings::Value &value)
{
    sendSetting(entry, value, entry.key.toUtf8().constData());
}

void Vanto7356_workdata::send_record(const SettingsRecord &record)
{
    const QByteArray bytes = record.encode();
    quint8 buf[RecordScratchSize] = {};
    if (!send(buf, BuildBlockFrame(buf, devId[0], devId[1], WholeRecord,
                                   reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(),
                                   RecordScratchSize),
              "恢复出厂设置或加载当前文件设置senbuf的数据"))
        return;
    for (const DeviceSettings::CliEntry &e : DeviceSettings::cliEntries())
        if (DeviceState::inRecord(e))
            emit settingSent(e, DeviceState::recordValue(e, record));
    for (const int i : DeviceSettings::textsBeyondRecord(record))
        send_setting(DeviceSettings::entry(DeviceSettings::InputColumnId::UmdText, i),
                     DeviceSettings::column(DeviceSettings::InputColumnId::UmdText).get(record, i));
}

void Vanto7356_workdata::send1(quint8 code, int p1, const char *label)
{
    quint8 buf[ScratchSize] = {};
    send(buf, BuildFrame1(buf, devId[0], devId[1], code, p1), label);
}

bool Vanto7356_workdata::sendBlock(quint8 code, const quint8 *block, int n, const char *label)
{
    quint8 buf[ScratchSize] = {};
    return send(buf, BuildBlockFrame(buf, devId[0], devId[1], code, block, n), label);
}

namespace {

// Also for an input byte past the four inputs, which the link sends as given.
DeviceSettings::CliEntry columnEntry(DeviceSettings::InputColumnId id, int input)
{
    const DeviceSettings::InputColumn &c = DeviceSettings::column(id);
    return DeviceSettings::CliEntry{c.cliKeyFor(input), nullptr, &c, input};
}

} // namespace

void Vanto7356_workdata::sendColumn(DeviceSettings::InputColumnId id, quint8 input, quint8 value, const char *label)
{
    sendSetting(columnEntry(id, input), DeviceSettings::Value{value, QString()}, label);
}

void Vanto7356_workdata::send_read_all()
{
    quint8 buf[ScratchSize] = {};
    send(buf, BuildFrame(buf, devId[0], devId[1], ReadAll), "点击readALL按钮senbuf的数据");
    // Keep an earlier deadline: read-alls every second must not hide silence.
    if (fleetBuffers.isEmpty() && !devAddress.isEmpty() && !replyWatch->isActive())
        replyWatch->start();
}

void Vanto7356_workdata::send_custom_name(const quint8 *name, int count)
{
    // The block as given (the tests send odd ones); the name is what precedes its zero.
    if (sendBlock(CustomName, name, count, "修改自定义名字senbuf的数据")) {
        const char *text = reinterpret_cast<const char *>(name);
        emit settingSent(DeviceSettings::entry(DeviceSettings::GlobalId::Name),
                         DeviceSettings::Value{0, QString::fromLatin1(text, int(qstrnlen(text, uint(count))))});
    }
}

void Vanto7356_workdata::send_output_format(quint8 value)
{
    sendSetting(DeviceSettings::entry(DeviceSettings::GlobalId::OutputFormat), DeviceSettings::Value{value, QString()},
                "修改分辨率senbuf的数据");
}

void Vanto7356_workdata::send_border_color(quint8 value)
{
    sendSetting(DeviceSettings::entry(DeviceSettings::GlobalId::BorderColor), DeviceSettings::Value{value, QString()},
                "修改边框颜色senbuf的数据");
}

void Vanto7356_workdata::send_layout_mode(quint8 value)
{
    sendSetting(DeviceSettings::entry(DeviceSettings::GlobalId::Layout), DeviceSettings::Value{value, QString()},
                "修改显示模式列表senbuf的数据");
}

void Vanto7356_workdata::send_umd_enable(quint8 input, quint8 value)
{
    sendColumn(DeviceSettings::InputColumnId::UmdEnable, input, value, "修改UMD字符开关senbuf的数据");
}

void Vanto7356_workdata::send_umd_position(quint8 input, quint8 value)
{
    sendColumn(DeviceSettings::InputColumnId::UmdPosition, input, value, "修改UMD字符位置senbuf的数据");
}

void Vanto7356_workdata::send_umd_text_color(quint8 input, quint8 value)
{
    sendColumn(DeviceSettings::InputColumnId::UmdTextColor, input, value, "修改UMD字符文本颜色senbuf的数据");
}

void Vanto7356_workdata::send_umd_background_color(quint8 input, quint8 value)
{
    sendColumn(DeviceSettings::InputColumnId::UmdBackgroundColor, input, value, "修改UMD字符文本背景颜色senbuf的数据");
}

void Vanto7356_workdata::send_umd_text(quint8 input, const quint8 *utf16, int count)
{
    // The bytes as given (the tests send odd ones); the text is their UTF-16 units.
    quint8 buf[ScratchSize] = {};
    if (!send(buf, BuildFrame1Block(buf, devId[0], devId[1], UmdText, input, utf16, count),
              "修改UMD字符文字senbuf的数据"))
        return;
    QString text;
    for (int i = 0; i + 1 < count; i += 2)
        text += QChar(ushort(utf16[i] | (utf16[i + 1] << 8)));
    emit settingSent(columnEntry(DeviceSettings::InputColumnId::UmdText, input), DeviceSettings::Value{0, text});
}

void Vanto7356_workdata::send_meter_enable(quint8 input, quint8 value)
{
    sendColumn(DeviceSettings::InputColumnId::MeterEnable, input, value, "修改音频柱开关senbuf的数据");
}

void Vanto7356_workdata::send_meter_position(quint8 input, quint8 listIndex)
{
    // The table turns the list index into the code the command carries.
    sendColumn(DeviceSettings::InputColumnId::MeterPosition, input, listIndex, "修改音频柱位置senbuf的数据");
}

void Vanto7356_workdata::send_meter_channel(quint8 input, quint8 value)
{
    sendColumn(DeviceSettings::InputColumnId::MeterChannel, input, value, "修改音频柱通道senbuf的数据");
}

void Vanto7356_workdata::send_status_enable(quint8 input, quint8 value)
{
    sendColumn(DeviceSettings::InputColumnId::StatusEnable, input, value, "修改OSD源状态开关senbuf的数据");
}

void Vanto7356_workdata::send_status_text_color(quint8 input, quint8 value)
{
    sendColumn(DeviceSettings::InputColumnId::StatusTextColor, input, value, "修改OSD源状态文本颜色senbuf的数据");
}

void Vanto7356_workdata::send_status_background_color(quint8 input, quint8 value)
{
    sendColumn(DeviceSettings::InputColumnId::StatusBackgroundColor, input, value, "修改OSD源状态背景颜色senbuf的数据");
}

void Vanto7356_workdata::send_status_position(quint8 input, quint8 value)
{
    sendColumn(DeviceSettings::InputColumnId::StatusPosition, input, value, "修改OSD源状态位置senbuf的数据");
}

void Vanto7356_workdata::send_save_to_custom(quint8 slot)
{
    send1(SaveToCustom, slot, "保存当前的配置到custom1/custom2senbuf的数据");
}

void Vanto7356_workdata::send_border_enable(quint8 value)
{
    sendSetting(DeviceSettings::entry(DeviceSettings::GlobalId::BorderEnable), DeviceSettings::Value{value, QString()},
                "修改边框开关senbuf的数据");
}

void Vanto7356_workdata::send_character_size(quint8 value)
{
    sendSetting(DeviceSettings::entry(DeviceSettings::GlobalId::CharacterSize), DeviceSettings::Value{value, QString()},
                "设置输出的字体大小senbuf的数据");
}

void Vanto7356_workdata::send_settings_record(const quint8 *record, int length)
{
    quint8 buf[RecordScratchSize] = {};
    send(buf, BuildBlockFrame(buf, devId[0], devId[1], WholeRecord, record, length, RecordScratchSize),
         "恢复出厂设置或加载当前文件设置senbuf的数据");
}

void Vanto7356_workdata::send_network_address(const quint8 *block, int length)
{
    sendBlock(NetworkAddress, block, length, "修改IP地址senbuf的数据");
}

void Vanto7356_workdata::send_audio_source(quint8 source)
{
    // Given as it travels; the table keeps the list index.
    sendSetting(DeviceSettings::entry(DeviceSettings::GlobalId::AudioSource),
                DeviceSettings::Value{audioSourceFromReport(source), QString()}, "切换窗口输出音频源senbuf的数据");
}

void Vanto7356_workdata::ReceiveData()
{
    readReports(socket, readMore);
}

void Vanto7356_workdata::ReceiveDeviceData()
{
    if (deviceSocket)
        readReports(deviceSocket, readMoreDevice);
}

// Only a report long enough to be applied may stand for a batch: a short
// one after a full one would lose the full one.
static bool isWholeReport(const QByteArray &frame)
{
    return quint8(frame.at(4)) == DeviceId4 && quint8(frame.at(5)) == DeviceId5 && quint8(frame.at(16)) == ReadAll
           && frame.size() >= StatusReport::MinFrameSize;
}

// Applying a report rebuilds every page: an older one that a newer one of
// the same sender replaces in the batch is not worth the time. The fleet
// watches many senders; otherwise only the selected device may feed the
// receive buffer.
void Vanto7356_workdata::collect(ReportBatch &batch, quint32 sender, const QByteArray &datagram, bool fleet)
{
    QByteArray *buffer = nullptr;
    if (fleet) {
        const auto found = fleetBuffers.find(sender);
        if (found != fleetBuffers.end())
            buffer = &found.value();
    } else {
        const quint32 selected = QHostAddress(devAddress).toIPv4Address();
        if (selected != 0 && sender == selected)
            buffer = &receiveBuffer;
    }
    if (!buffer)
        return;
    for (const QByteArray &frame : ExtractFrame(*buffer, datagram.constData(), datagram.size())) {
        if (isWholeReport(frame))
            (fleet ? batch.newestOf[sender] : batch.newest) = frame;
    }
}

void Vanto7356_workdata::deliver(const ReportBatch &batch)
{
    for (auto i = batch.newestOf.cbegin(); i != batch.newestOf.cend(); ++i)
        emit reportFrom(i.key(), i.value());
    if (batch.newest.isEmpty())
        return;
    replyWatch->stop();
    if (silent) {
        silent = false;
        emit deviceAnswering(true);
    }
    emit on_signals_7356Data(batch.newest);
}

void Vanto7356_workdata::readReports(QUdpSocket *from, QTimer *again)
{
    // The device socket hears only the selected device, never the fleet.
    const bool fleet = !fleetBuffers.isEmpty() && from == socket;
    ReportBatch batch;
    QByteArray datagram;
    QHostAddress sender;
    for (int n = 0; n < MaxDatagramsPerTurn; ++n) {
        if (!readPending(from, &datagram, &sender))
            break;
        relayDatagram(sender, datagram);
        collect(batch, sender.toIPv4Address(), datagram, fleet);
    }
    deliver(batch);
    // readyRead does not come again for datagrams that were already waiting.
    if (from->hasPendingDatagrams())
        again->start();
}

void Vanto7356_workdata::shareOrJoin()
{
#ifdef Q_OS_LINUX
    // The first data object of the process that took the lock shares the port.
    if (port == PortState::Bound && holdsLock && instanceLockUsers == 1 && !relayServer) {
        auto *server = new ReportRelayServer(this);
        QString why;
        if (!server->listen(&why)) {
            qCWarning(lcLink).noquote() << "cannot share port" << DevicePort
                                        << "with this user's other programs:" << why;
            delete server;
            return;
        }
        // A client's frame goes to exactly the address it named.
        connect(server, &ReportRelayServer::sendRequested, this, [this](quint32 to, const QByteArray &frame) {
            if (socket->writeDatagram(frame, QHostAddress(to), DevicePort) < 0)
                qCDebug(lcLink).noquote() << "relayed send to" << QHostAddress(to).toString()
                                          << "failed:" << sendFailure(*socket);
        });
        relayServer = server;
        return;
    }
    if (port != PortState::OtherCopyRunning || joinHolder())
        return;
    // Not shared (yet): the copy may be starting its relay, or end soon.
    qCDebug(lcLink).noquote() << "port" << DevicePort << "is held by another copy of this tool"
                              << "(" << instanceLockPath() << ") that does not share it: trying again";
    if (!retake) {
        retake = new QTimer(this);
        retake->setInterval(RetakeMs);
        connect(retake, &QTimer::timeout, this, &Vanto7356_workdata::retakePort);
    }
    retake->start();
#endif
}

bool Vanto7356_workdata::joinHolder()
{
    auto *client = new ReportRelayClient(this);
    if (!client->open()) {
        delete client;
        return false;
    }
    relayClient = client;
    port = PortState::Relayed;
    connect(client, &ReportRelayClient::datagrams, this, &Vanto7356_workdata::takeRelayed);
    // Queued: the client may say so from inside its own reading.
    connect(client, &ReportRelayClient::lost, this, &Vanto7356_workdata::holderLost, Qt::QueuedConnection);
    watchThroughHolder();
    if (retake)
        retake->stop();
    return true;
}

void Vanto7356_workdata::holderLost()
{
    if (!relayClient)
        return;
    relayClient->disconnect(this);
    relayClient->deleteLater();
    relayClient = nullptr;
    port = PortState::OtherCopyRunning;
    // The holder ended: this one takes the port, or joins the next holder.
    if (!retakePort()) {
        emit portStateChanged();
        shareOrJoin();
    }
}

bool Vanto7356_workdata::retakePort()
{
    if (port != PortState::OtherCopyRunning)
        return hearsReports();
    if (acquireInstanceLock() == QLockFile::NoError) {
        holdsLock = true;
        QString why;
        if (bindSharedWithOwnUser(*socket, QHostAddress(QHostAddress::AnyIPv4), DevicePort, &why)) {
            port = PortState::Bound;
            if (stepAsideFromOtherFolder())
                return false;
            // As watchFleet and select_device left it for a socket of their own.
            if (!fleetBuffers.isEmpty())
                socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 21);
            else
                openDeviceSocket();
            shareOrJoin();
        } else {
            port = PortState::HeldByOtherProgram;
            qCWarning(lcLink).noquote() << "cannot bind port" << DevicePort << ":" << why
                                        << "- another program holds it; reports cannot be received";
        }
    } else if (!joinHolder()) {
        return false;
    }
    if (retake)
        retake->stop();
    emit portStateChanged();
    return hearsReports();
}

bool Vanto7356_workdata::stepAsideFromOtherFolder()
{
    if (!otherProcessOnPort())
        return false;
    socket->close();
    releaseInstanceLock();
    holdsLock = false;
    port = PortState::OtherCopyRunning;
    return true;
}

void Vanto7356_workdata::watchThroughHolder()
{
    if (!relayClient)
        return;
    QList<quint32> addresses = fleetBuffers.keys();
    const quint32 selected = QHostAddress(devAddress).toIPv4Address();
    if (fleetBuffers.isEmpty() && selected != 0)
        addresses << selected;
    relayClient->watch(addresses);
}

void Vanto7356_workdata::relayDatagram(const QHostAddress &sender, const QByteArray &datagram)
{
    if (relayServer && relayServer->clientCount() > 0)
        relayServer->forward(sender.toIPv4Address(), datagram);
}

qint64 Vanto7356_workdata::writeFrame(const QByteArray &frame, const QHostAddress &to)
{
    if (port == PortState::Relayed)
        return relayClient && relayClient->send(to.toIPv4Address(), frame) ? frame.size() : -1;
    return socket->writeDatagram(frame, to, DevicePort);
}

// What the holder forwards, taken as the port's own datagrams are taken.
void Vanto7356_workdata::takeRelayed(const QVector<QPair<quint32, QByteArray>> &datagrams)
{
    const bool fleet = !fleetBuffers.isEmpty();
    ReportBatch batch;
    for (const auto &datagram : datagrams)
        collect(batch, datagram.first, datagram.second, fleet);
    deliver(batch);
}
