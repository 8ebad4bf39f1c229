/*
 * Plays one device on the network. Frames from its own socket and from the broadcast listener both
 * reach takeFrame, which answers discovery and read-all requests and passes other frames with the
 * device's id bytes to takeCommand. Commands change `state`, from which later answers are built.
 * start() binds the socket before it listens for broadcasts, because the listener needs the port
 * really bound. `opts.bindAddress` follows the device when a network command moves it.
 */
#include "simdevice.h"

#include "device_settings.h"
#include "frame_codec.h"
#include "sim_log.h"
#include "sim_transport.h"
#include "value_codes.h"

#include <QNetworkInterface>

using namespace ValueCodes;

// The transport refers to `opts`, this device's own copy, so later changes to the faults reach it
// without a further call.
SimDevice::SimDevice(const SimDeviceOptions &options, QObject *parent)
    : QObject(parent), opts(options), state(options.name, options.bindAddress),
      transport(new SimTransport(opts, this))
{
    connect(transport, &SimTransport::frameArrived, this, &SimDevice::takeFrame);
    connect(transport, &SimTransport::notIPv4, this, [this](const QHostAddress &sender) {
        ++ignoredCount;
        emit logLine(SimLog::ignoredDatagram(sender));
    });
    connect(transport, &SimTransport::problem, this, &SimDevice::logLine);
}

// Call this before start(): on a running device it ends the hearing of broadcasts, and start()
// returns early while the socket is bound. The listener is not owned here and must outlive its
// use.
void SimDevice::shareBroadcastListener(SimBroadcastListener *listener)
{
    dropBroadcasts();
    broadcasts = listener;
    ownBroadcasts = false;
}

void SimDevice::setDropPercent(int percent, quint32 seed)
{
    // 150 becomes 100, which loses every datagram, and a negative share becomes 0.
    opts.faults.dropPercent = qBound(0, percent, 100);
    opts.faults.dropSeed = seed;
    // The transport reads `dropSeed` only when constructed, so a new seed has to be handed over.
    // This restarts the sequence even if the seed is unchanged.
    transport->reseed(seed);
}

void SimDevice::setFaults(const SimFaults &faults)
{
    // Restarts the loss sequence too, even when only another fault differs.
    setDropPercent(faults.dropPercent, faults.dropSeed);
    setDuplicateAnswers(faults.duplicateAnswers);
    setCorruptAnswers(faults.corruptAnswers);
    setReportPieces(faults.reportPieces);
    setJunkBytes(faults.junkBytes);
    setAnswerDelay(faults.delayMs);
    setDiscoveryTwice(faults.discoveryTwice);
    setOtherSourcePort(faults.otherSourcePort);
    setStopAfterReports(faults.stopAfterReports);
    setIgnoreCommands(faults.ignoreCommands);
}

SettingsRecord SimDevice::factoryRecord()
{
    // The same state the tool's "Load Defaults" writes.
    return DeviceSettings::defaultsRecord();
}

bool SimDevice::start(QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString &name = opts.name;
    if (name.isEmpty() || name.size() > MaxNameLength)
        return fail(QStringLiteral("device name must have 1 to %1 characters").arg(MaxNameLength));
    // The tool reads the name up to the first '-' of the discovery answer.
    if (name.contains(QLatin1Char('-')))
        return fail(QStringLiteral("device name must not contain '-'"));
    // toLatin1() replaces characters it cannot hold, so a name with a Greek letter comes back
    // different and is refused.
    if (QString::fromLatin1(name.toLatin1()) != name)
        return fail(QStringLiteral("device name must be Latin-1 text"));

    if (isListening())
        return true;
    if (!transport->bind(opts.bindAddress, opts.port, error))
        return false;
    // Without its broadcasts the device does not count as started: the socket just bound is closed
    // again, so a false return here leaves nothing open.
    if (!listenForBroadcasts(error)) {
        stop();
        return false;
    }
    return true;
}

QList<QHostAddress> SimDevice::broadcastAddresses() const
{
    return SimBroadcastListener::broadcastsFor(opts.bindAddress);
}

bool SimDevice::listenForBroadcasts(QString *error)
{
    hearsOn = broadcastAddresses();
    if (hearsOn.isEmpty())
        return true;
    if (!broadcasts) {
        broadcasts = new SimBroadcastListener(this);
        ownBroadcasts = true;
    }
    // Connects once only, as a second connection would make the device take every broadcast twice.
    if (!broadcastHeard) {
        broadcastHeard = connect(broadcasts, &SimBroadcastListener::frameHeard, this,
                                 [this](const QHostAddress &on, quint16 port, const QByteArray &frame,
                                        quint32 sender, quint16 senderPort) {
                                     // A shared listener hears for every device: take only what
                                     // reaches this one's address.
                                     if (port == localPort() && hearsOn.contains(on))
                                         takeFrame(frame, sender, senderPort);
                                 });
    }
    // Uses localPort() rather than opts.port, which may be 0 to ask for a free port.
    return broadcasts->listen(hearsOn, localPort(), error);
}

// Stops hearing broadcasts; its own listener goes, a shared one stays for the others.
void SimDevice::dropBroadcasts()
{
    // Cuts only this device's connection; others on a shared listener go on hearing.
    disconnect(broadcastHeard);
    broadcastHeard = QMetaObject::Connection();
    hearsOn.clear();
    if (ownBroadcasts) {
        // This may run inside one of its sockets' slots: deleted later.
        broadcasts->deleteLater();
        broadcasts = nullptr;
        ownBroadcasts = false;
    }
}

void SimDevice::stop()
{
    // `state` and `opts` are kept, so a later start() goes on with the same settings at the last
    // address.
    transport->close();
    dropBroadcasts();
}

// Every refusal comes before `opts` or the broadcasts change, so false leaves the device answering
// where it was. Unlike the error pointer of start(), `why` must not be null.
bool SimDevice::moveTo(const QHostAddress &address, QString *why)
{
    bool ok = false;
    const quint32 own = opts.bindAddress.toIPv4Address(&ok);
    if (!ok || own == 0) {
        *why = SimLog::listeningEverywhere();
        return false;
    }
    // A device given a new address answers from it. The simulator can take
    // only an address this host has; all of 127/8 is this host's.
    const bool onHost = (opts.bindAddress.isLoopback() && address.isLoopback())
                        || QNetworkInterface::allAddresses().contains(address);
    if (!onHost) {
        *why = SimLog::notOnHost(address, opts.bindAddress);
        return false;
    }
    QString bindError;
    if (!transport->rebind(address, &bindError)) {
        *why = SimLog::cannotMove(address, bindError, opts.bindAddress);
        return false;
    }
    // Set before listenForBroadcasts(), which works out the new subnet's broadcast from it.
    opts.bindAddress = address;
    dropBroadcasts();
    QString error;
    // The socket has already moved, so a failure here is only logged and the move still succeeds.
    if (!listenForBroadcasts(&error))
        emit logLine(error);
    return true;
}

quint16 SimDevice::otherSourcePort() const
{
    return transport->otherSourcePort();
}

int SimDevice::datagramsDropped() const
{
    return transport->datagramsDropped();
}

bool SimDevice::isListening() const
{
    return transport->isBound();
}

QHostAddress SimDevice::localAddress() const
{
    return transport->localAddress();
}

quint16 SimDevice::localPort() const
{
    return transport->localPort();
}

SimDevice::PresetSlot SimDevice::preset(int slot) const
{
    // Slots count from 1; a number out of range gives an empty slot with `saved` false.
    if (slot < 1 || slot > PresetCount)
        return PresetSlot();
    return state.presets[slot - 1];
}

QByteArray SimDevice::discoveryAnswerFrame() const
{
    bool ok = false;
    quint32 id = opts.bindAddress.toIPv4Address(&ok);
    // Bound to all addresses there is no single address to use, so the name supplies the id.
    if (!ok || id == 0)
        id = qHash(opts.name);
    return state.discoveryAnswerFrame(opts.firmware, id);
}

QByteArray SimDevice::statusReportFrame() const
{
    return state.statusReportFrame(opts.firmware);
}

void SimDevice::ignore(const QByteArray &frame, quint32 sender, const QString &reason)
{
    ++ignoredCount;
    emit logLine(SimLog::ignoredFrame(quint8(frame.at(16)), sender, reason));
}

bool SimDevice::silent() const
{
    const int stopAfter = opts.faults.stopAfterReports;
    // With a limit of 3 the device sends three reports, then leaves discovery unanswered as well;
    // 0 silences it from the start. Commands are still applied.
    return opts.mute || (stopAfter >= 0 && reportsSent >= stopAfter);
}

// The two requests a device answers, then the commands of the table.
void SimDevice::takeFrame(const QByteArray &frame, quint32 sender, quint16 senderPort)
{
    emit frameReceived(frame);
    const quint8 id4 = quint8(frame.at(4)), id5 = quint8(frame.at(5)), code = quint8(frame.at(16));
    // Taken before the report is counted, so the last report allowed is not logged as muted.
    const QString muted = SimLog::muteState(opts.mute, silent());

    if (id4 == ScanId4 && id5 == ScanId5 && code == Discovery) {
        ++discoveryCount;
        emit logLine(SimLog::discoveryRequest(sender, senderPort, muted));
        if (!silent()) {
            // Each pass is a separate send, so together with `duplicateAnswers` one request brings
            // four datagrams.
            const QByteArray answer = discoveryAnswerFrame();
            for (int i = 0; i < (opts.faults.discoveryTwice ? 2 : 1); ++i)
                transport->send(answer, QHostAddress(sender), senderPort, false);
        }
        return;
    }
    if (id4 != DeviceId4 || id5 != DeviceId5) {
        ignore(frame, sender, SimLog::idBytes(frame.mid(4, 2)));
        return;
    }
    if (code == ReadAll) {
        // Only the bare request; a longer 0x90 frame is a status report,
        // possibly our own coming back when we share a port with the asker.
        if (frame.size() != FrameCodec::MinFrameSize) {
            ignore(frame, sender, SimLog::reportNotRequest());
            return;
        }
        ++readAllCount;
        emit logLine(SimLog::readAll(sender, muted));
        // The count is of reports, not datagrams: one cut into three pieces, or lost to the drop
        // fault, adds one.
        if (!silent()) {
            // Always to the tool's report port, never the request's source
            // port: the tool listens for reports on one socket only.
            ++reportsSent;
            transport->send(statusReportFrame(), QHostAddress(sender), opts.reportPort, true);
        }
        return;
    }
    takeCommand(frame, sender);
}

void SimDevice::takeCommand(const QByteArray &frame, quint32 sender)
{
    // Checked only here, so discovery and read-all are still answered.
    if (opts.faults.ignoreCommands) {
        ignore(frame, sender, SimLog::commandsIgnored());
        return;
    }
    const CommandOutcome outcome = applyCommand(state, frame);
    if (!outcome.applied) {
        ignore(frame, sender, outcome.text);
        return;
    }
    QString line = outcome.text;
    // The same address again changes only the mask and the gateway.
    if (outcome.networkChanged && state.netAddress.toIPv4Address() != opts.bindAddress.toIPv4Address()) {
        QString why;
        // `state.netAddress` keeps the requested address even if the move fails, so a repeated
        // command tries again.
        line += moveTo(state.netAddress, &why) ? SimLog::nowAnsweringOn(state.netAddress) : SimLog::keptAddress(why);
    }
    ++commandCount;
    emit logLine(line);
    // Comes last, so receivers find the new settings and any move already in place.
    emit settingsChanged();
}
