// Port 7000 shared among one user's programs: the program that holds it
// relays frames and the named devices' datagrams over a local socket, so
// qx7316ctl runs beside the window (here: a data object holding the port)
// and beside itself. Another user gets nothing from that socket. The
// devices are real simulators in this test's own network namespace; the
// runtime folder is a temporary one of this test.

#include "report_relay.h"
#include "simdevice.h"
#include "test_support.h"
#include "vanto7356_workdata.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using TestSupport::waitUntil;

namespace {

const QString DeviceA = QStringLiteral("127.0.0.2");
const QString DeviceB = QStringLiteral("127.0.0.3");
constexpr uid_t Nobody = 65534;
constexpr int Long = 20000; // the most any wait here may take on a loaded machine

struct Sim {
    explicit Sim(const QString &address) : device(options(address))
    {
        QString why;
        started = device.start(&why);
        if (!started)
            qWarning("simulator: %s", qPrintable(why));
    }
    static SimDeviceOptions options(const QString &address)
    {
        SimDeviceOptions o;
        o.bindAddress = QHostAddress(address);
        return o;
    }
    SimDevice device;
    bool started = false;
};

// qx7316ctl running beside this process, whose event loop keeps turning so
// that the simulators and the holder here answer it.
struct Ctl {
    explicit Ctl(const QStringList &args)
    {
        if (!args.isEmpty())
            process.start(QStringLiteral(CTL_PATH), args);
    }
    ~Ctl()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool finish()
    {
        const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; }, Long);
        out += process.readAllStandardOutput();
        return ended && process.exitStatus() == QProcess::NormalExit;
    }
    bool says(const QByteArray &text)
    {
        return waitUntil([&] {
            out += process.readAllStandardOutput();
            return out.contains(text);
        }, Long);
    }
    QString describe()
    {
        out += process.readAllStandardOutput();
        return QStringLiteral("exit %1, stdout [%2], stderr [%3]")
            .arg(process.exitCode())
            .arg(QString::fromUtf8(out), QString::fromUtf8(process.readAllStandardError()));
    }
    QProcess process;
    QByteArray out;
};

// What the other user's process tells.
struct Verdict {
    int stage = -1;   // -1: could not become the other user; 0: not connected; 1: connected
    int error = 0;    // errno of the step that failed
    int received = 0; // bytes that came over the socket
    int ended = 0;    // 1: the holder closed the connection
};

// Runs in the child only, system calls and nothing else (the parent has
// threads). Connects to the relay as uid 65534, asks for a device's reports
// and for a read-all to go to it, then counts what comes back.
[[noreturn]] void otherUser(const char *path, const QByteArray &request, int go, int out)
{
    for (int fd = 3; fd < 1024; ++fd) // the holder's sockets are not this user's
        if (fd != go && fd != out)
            ::close(fd);
    Verdict v;
    int s = -1;
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
        v.error = errno;
    } else {
        s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
        v.stage = ::connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 ? 1 : 0;
        v.error = v.stage ? 0 : errno;
        if (v.stage == 1)
            (void)!::send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    }
    (void)!::write(out, &v, sizeof v);
    char stop = 0;
    (void)!::read(go, &stop, 1);
    char buf[4096];
    for (int i = 0; i < 1000 && v.stage == 1; ++i) {
        pollfd p = {s, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1)
            break;
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) {
            v.ended = 1;
            break;
        }
        v.received += int(n);
    }
    (void)!::write(out, &v, sizeof v);
    ::_exit(0);
}

bool readVerdict(int fd, Verdict *v)
{
    // The event loop turns meanwhile: the holder here accepts and refuses.
    pollfd p = {fd, POLLIN, 0};
    waitUntil([&] { return ::poll(&p, 1, 0) == 1; }, Long);
    return ::poll(&p, 1, 0) == 1 && ::read(fd, v, sizeof *v) == ssize_t(sizeof *v);
}

QByteArray readAllFrame()
{
    return TestSupport::frame0(ValueCodes::ReadAll);
}

} // namespace

class TestPortSharing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void relayMessages_data();
    void relayMessages();
    void checkBesideTheHolder();
    void checksAtOnce();
    void watchAndSetAtOnce();
    void clientTakesThePortWhenTheHolderEnds();
    void anotherRuntimeFolderStaysOff();
    void otherUserGetsNothing_data();
    void otherUserGetsNothing();

private:
    QTemporaryDir *runtime = nullptr;
    TestSupport::ScopedEnvironment *environment = nullptr;
};

// Each case with a runtime folder of its own, as a user's session has one;
// the programs started here inherit it.
void TestPortSharing::init()
{
    runtime = new QTemporaryDir;
    QVERIFY(runtime->isValid());
    QVERIFY(QFile::setPermissions(runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment = new TestSupport::ScopedEnvironment;
    environment->set("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
}

void TestPortSharing::cleanup()
{
    delete environment;
    delete runtime;
}

void TestPortSharing::relayMessages_data()
{
    using namespace ReportRelay;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("whole"); // messages taken
    QTest::addColumn<int>("left");  // bytes left for later
    QTest::addColumn<bool>("ok");

    const QByteArray watch = encodeWatch({0x7F000002, 0x7F000003});
    const QByteArray send = encode(Kind::Send, 0x7F000002, readAllFrame());
    QTest::newRow("two whole") << watch + send << 2 << 0 << true;
    QTest::newRow("one and a half") << watch + send.left(7) << 1 << 7 << true;
    QTest::newRow("not yet a length") << send.left(3) << 0 << 3 << true;
    QByteArray unknown = send;
    unknown[4] = 'X';
    QTest::newRow("unknown kind") << watch + unknown << 1 << int(unknown.size()) << false;
    QByteArray huge = send;
    huge[0] = char(0x7F);
    QTest::newRow("longer than any message") << huge << 0 << int(huge.size()) << false;
    QTest::newRow("too short for kind and address") << QByteArray("\0\0\0\2SS", 6) << 0 << 6 << false;
    QTest::newRow("a watch of half an address") << encode(Kind::Watch, 0, "\1\2") << 0 << 11 << false;
}

// The local socket's messages: whole ones are taken, a part waits, and bytes
// that cannot be messages drop the peer.
void TestPortSharing::relayMessages()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, whole);
    QFETCH(int, left);
    QFETCH(bool, ok);
    QVector<ReportRelay::Message> messages;
    QCOMPARE(ReportRelay::takeMessages(bytes, &messages, 64), ok);
    QCOMPARE(messages.size(), whole);
    QCOMPARE(bytes.size(), left);
    if (whole > 0) {
        QCOMPARE(messages.at(0).kind, ReportRelay::Kind::Watch);
        QCOMPARE(ReportRelay::watchedAddresses(messages.at(0)), (QList<quint32>{0x7F000002, 0x7F000003}));
    }
    if (whole > 1) {
        QCOMPARE(messages.at(1).address, quint32(0x7F000002));
        QCOMPARE(messages.at(1).payload, readAllFrame());
    }
}

// The window holds the port and reads its device; qx7316ctl checks and
// changes the same device meanwhile, through the window's relay, and the
// window still hears its device.
void TestPortSharing::checkBesideTheHolder()
{
    Sim a(DeviceA), b(DeviceB);
    QVERIFY(a.started && b.started);
    Vanto7356_workdata holder;
    QCOMPARE(holder.portState(), Vanto7356_workdata::PortState::Bound);
    holder.select_device(DeviceA, ValueCodes::DeviceId4, ValueCodes::DeviceId5);
    QSignalSpy reports(&holder, &Vanto7356_workdata::on_signals_7356Data);

    Ctl check({"check", DeviceA, DeviceB});
    holder.send_read_all();
    QVERIFY(waitUntil([&] { return reports.count() >= 1; }, Long));
    QVERIFY2(check.finish() && check.process.exitCode() == 0, qPrintable(check.describe()));
    QVERIFY2(check.out.startsWith("QX7316 OK - 2 devices answer"), qPrintable(check.describe()));
    QCOMPARE(check.process.readAllStandardError(), QByteArray());

    // The frames qx7316ctl sends reach the device as it sent them.
    QSignalSpy frames(&a.device, &SimDevice::frameReceived);
    Ctl set({"set", DeviceA, "layout=2"});
    QVERIFY2(set.finish() && set.process.exitCode() == 0, qPrintable(set.describe()));
    QVERIFY(frames.count() >= 3);
    QCOMPARE(frames.at(0).at(0).toByteArray(), readAllFrame());
    QCOMPARE(frames.at(1).at(0).toByteArray(), TestSupport::frame1(ValueCodes::LayoutMode, 1));
    QCOMPARE(a.device.record().layoutMode, 1);

    const int before = reports.count();
    holder.send_read_all();
    QVERIFY(waitUntil([&] { return reports.count() > before; }, Long));
    QCOMPARE(holder.portState(), Vanto7356_workdata::PortState::Bound);
}

// A monitoring system runs its checks in parallel: each gets real answers,
// whichever of them holds the port and whenever it ends.
void TestPortSharing::checksAtOnce()
{
    Sim a(DeviceA), b(DeviceB);
    QVERIFY(a.started && b.started);
    std::vector<std::unique_ptr<Ctl>> checks;
    for (int i = 0; i < 4; ++i)
        checks.push_back(std::make_unique<Ctl>(QStringList{"check", i % 2 ? DeviceB : DeviceA, DeviceA,
                                                           "--timeout", "10000"}));
    for (auto &check : checks) {
        QVERIFY2(check->finish() && check->process.exitCode() == 0, qPrintable(check->describe()));
        QVERIFY2(check->out.startsWith("QX7316 OK - "), qPrintable(check->describe()));
    }
}

// watch holds the port for as long as it runs; set changes the device
// through it and watch sees the change.
void TestPortSharing::watchAndSetAtOnce()
{
    Sim a(DeviceA);
    QVERIFY(a.started);
    Ctl watch({"watch", DeviceA, "--interval", "0.3"});
    QVERIFY2(watch.says("\tanswering\n"), qPrintable(watch.describe()));

    Ctl set({"set", DeviceA, "umd.1.text=Relayed"});
    QVERIFY2(set.finish() && set.process.exitCode() == 0, qPrintable(set.describe()));
    QCOMPARE(a.device.record().umd[0].text, QStringLiteral("Relayed"));
    QVERIFY2(watch.says("umd.1.text: \"SDI 1\" -> \"Relayed\""), qPrintable(watch.describe()));

    ::kill(pid_t(watch.process.processId()), SIGINT);
    QVERIFY2(watch.finish() && watch.process.exitCode() == 0, qPrintable(watch.describe()));
}

// A second window goes through the holder, and takes the port itself once
// the holder has ended.
void TestPortSharing::clientTakesThePortWhenTheHolderEnds()
{
    Sim a(DeviceA);
    QVERIFY(a.started);
    Ctl watch({"watch", DeviceA, "--interval", "0.3"});
    QVERIFY2(watch.says("\tanswering\n"), qPrintable(watch.describe()));

    Vanto7356_workdata second;
    QCOMPARE(second.portState(), Vanto7356_workdata::PortState::Relayed);
    QVERIFY(second.hearsReports());
    QVERIFY(!second.isBound());
    second.select_device(DeviceA, ValueCodes::DeviceId4, ValueCodes::DeviceId5);
    QSignalSpy reports(&second, &Vanto7356_workdata::on_signals_7356Data);
    QSignalSpy changed(&second, &Vanto7356_workdata::portStateChanged);
    second.send_read_all();
    QVERIFY(waitUntil([&] { return reports.count() >= 1; }, Long));

    ::kill(pid_t(watch.process.processId()), SIGINT);
    QVERIFY2(watch.finish() && watch.process.exitCode() == 0, qPrintable(watch.describe()));
    QVERIFY(waitUntil([&] { return second.portState() == Vanto7356_workdata::PortState::Bound; }, Long));
    QVERIFY(changed.count() >= 1);
    const int before = reports.count();
    second.send_read_all();
    QVERIFY(waitUntil([&] { return reports.count() > before; }, Long));

    // The next qx7316ctl goes through this one now.
    Ctl check({"check", DeviceA});
    QVERIFY2(check.finish() && check.process.exitCode() == 0, qPrintable(check.describe()));
}

// A copy started with another runtime folder finds neither the lock nor the
// relay: it must not bind beside the holder and take its reports.
void TestPortSharing::anotherRuntimeFolderStaysOff()
{
    Sim a(DeviceA);
    QVERIFY(a.started);
    QTemporaryDir otherFolder;
    QVERIFY(otherFolder.isValid());
    QVERIFY(QFile::setPermissions(otherFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Ctl watch({});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherFolder.path());
    watch.process.setProcessEnvironment(env);
    watch.process.start(QStringLiteral(CTL_PATH), {"watch", DeviceA, "--interval", "0.3"});
    QVERIFY2(watch.says("\tanswering\n"), qPrintable(watch.describe()));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("another runtime folder")));
    Vanto7356_workdata second;
    QCOMPARE(second.portState(), Vanto7356_workdata::PortState::OtherCopyRunning);
    QVERIFY(!second.isBound());
    second.select_device(DeviceA, ValueCodes::DeviceId4, ValueCodes::DeviceId5);

    // The holder still hears its device: a change made elsewhere shows.
    QUdpSocket side;
    QVERIFY(side.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    side.writeDatagram(TestSupport::frame1(ValueCodes::LayoutMode, 4), QHostAddress(DeviceA), ValueCodes::DevicePort);
    QVERIFY2(watch.says("layout: quad -> "), qPrintable(watch.describe()));

    ::kill(pid_t(watch.process.processId()), SIGINT);
    QVERIFY2(watch.finish() && watch.process.exitCode() == 0, qPrintable(watch.describe()));
    QVERIFY(waitUntil([&] { return second.portState() == Vanto7356_workdata::PortState::Bound; }, Long));
}

void TestPortSharing::otherUserGetsNothing_data()
{
    QTest::addColumn<bool>("opened");
    // As it is: the folder and the socket file are the owner's only.
    QTest::newRow("owner-only folder and socket") << false;
    // As if both had been opened to everyone: the holder's uid check is left.
    QTest::newRow("folder and socket open to all") << true;
}

// Another user's program can neither reach the relay nor, where it can
// connect, get a datagram or a frame sent.
void TestPortSharing::otherUserGetsNothing()
{
    if (::geteuid() != 0)
        QSKIP("becoming another user needs root");
    QFETCH(bool, opened);
    Sim a(DeviceA);
    QVERIFY(a.started);
    Vanto7356_workdata holder;
    QCOMPARE(holder.portState(), Vanto7356_workdata::PortState::Bound);
    holder.select_device(DeviceA, ValueCodes::DeviceId4, ValueCodes::DeviceId5);
    QSignalSpy reports(&holder, &Vanto7356_workdata::on_signals_7356Data);

    const QByteArray path = QFile::encodeName(ReportRelay::socketPath());
    struct stat info = {};
    QVERIFY(::stat(path.constData(), &info) == 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    if (opened) {
        QVERIFY(::chmod(QFile::encodeName(runtime->path()).constData(), 0711) == 0);
        QVERIFY(::chmod(path.constData(), 0777) == 0);
        QTest::ignoreMessage(QtWarningMsg, "refused a connection to the report relay from another user");
    }
    const QByteArray request = ReportRelay::encodeWatch({QHostAddress(DeviceA).toIPv4Address()})
                               + ReportRelay::encode(ReportRelay::Kind::Send, QHostAddress(DeviceA).toIPv4Address(),
                                                     readAllFrame());

    int go[2], out[2];
    QVERIFY(::pipe(go) == 0 && ::pipe(out) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0)
        otherUser(path.constData(), request, go[0], out[1]);
    ::close(go[0]);
    ::close(out[1]);

    Verdict first, last;
    const bool told = readVerdict(out[0], &first);
    // The device reports meanwhile: a relay that took the other user would pass these on.
    for (int i = 1; told && first.stage >= 0 && i <= 3; ++i) {
        holder.send_read_all();
        if (!waitUntil([&] { return reports.count() == i; }, Long))
            break;
    }
    (void)!::write(go[1], "s", 1);
    const bool counted = readVerdict(out[0], &last);
    ::close(go[1]);
    ::close(out[0]);
    if (!counted)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    QVERIFY2(told && counted, "the other user's process did not answer");
    if (first.stage < 0)
        QSKIP(qPrintable(QStringLiteral("cannot become uid %1 here: %2").arg(Nobody).arg(qt_error_string(first.error))));
    QCOMPARE(reports.count(), 3);
    if (opened) {
        QCOMPARE(first.stage, 1);
        QCOMPARE(last.ended, 1); // refused
    } else {
        QCOMPARE(first.stage, 0);
        QCOMPARE(first.error, EACCES);
    }
    QCOMPARE(last.received, 0);
    // Only the holder's own read-alls reached the device.
    QCOMPARE(a.device.readAllRequests(), 3);
}

QTEST_GUILESS_MAIN(TestPortSharing)
#include "tst_port_sharing.moc"
