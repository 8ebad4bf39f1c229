// Port 7000 seen by another local user while the tool holds it: that user
// must not bind it beside the tool and take the device's reports. The
// other user is a child process that drops to uid and gid 65534 (nobody),
// in this test's own network namespace, with the real simulator as the
// device on 127.0.0.2.

#include "simdevice.h"
#include "test_support.h"
#include "vanto7356_workdata.h"

#include <QSignalSpy>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr quint16 Port = 7000;
const QString Device = QStringLiteral("127.0.0.2");
constexpr int Reports = 3;
constexpr uid_t Nobody = 65534;

// What the other user's process tells: whether its bind succeeded, the
// error if not, and how many datagrams reached its socket.
struct Verdict {
    int bound = -1; // -1: it could not even become the other user
    int error = 0;
    int received = 0;
};

// Runs in the child only: system calls and nothing else, since the parent
// has threads. Never returns.
[[noreturn]] void otherUser(int option, const char *address, int go, int out)
{
    for (int fd = 3; fd < 1024; ++fd) // the tool's sockets are not this user's
        if (fd != go && fd != out)
            ::close(fd);
    Verdict v;
    int s = -1;
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
        v.error = errno;
    } else {
        s = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        ::setsockopt(s, SOL_SOCKET, option, &on, sizeof on);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_port = htons(Port);
        ::inet_pton(AF_INET, address, &local.sin_addr);
        v.bound = ::bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0 ? 1 : 0;
        v.error = v.bound ? 0 : errno;
    }
    if (v.bound == 1) {
        // As a thief would: connected to the device, its datagrams are filed here.
        sockaddr_in device = {};
        device.sin_family = AF_INET;
        device.sin_port = htons(Port);
        ::inet_pton(AF_INET, "127.0.0.2", &device.sin_addr);
        ::connect(s, reinterpret_cast<const sockaddr *>(&device), sizeof device);
    }
    (void)!::write(out, &v, sizeof v);
    // Until the parent has had its reports (or is gone), then count what came here.
    char stop = 0;
    (void)!::read(go, &stop, 1);
    char buf[2048];
    for (int i = 0; i < 1000 && v.bound == 1 && ::recv(s, buf, sizeof buf, MSG_DONTWAIT) >= 0; ++i)
        ++v.received;
    (void)!::write(out, &v, sizeof v);
    ::_exit(0);
}

// Reads one verdict, waiting at most `ms`.
bool readVerdict(int fd, Verdict *v, int ms)
{
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1 && ::read(fd, v, sizeof *v) == ssize_t(sizeof *v);
}

} // namespace

class TestPortOwner : public QObject
{
    Q_OBJECT

private slots:
    void otherUserGetsNoReports_data();
    void otherUserGetsNoReports();
};

void TestPortOwner::otherUserGetsNoReports_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("SO_REUSEADDR on 0.0.0.0") << int(SO_REUSEADDR) << QByteArray("0.0.0.0");
    QTest::newRow("SO_REUSEPORT on 0.0.0.0") << int(SO_REUSEPORT) << QByteArray("0.0.0.0");
    QTest::newRow("SO_REUSEADDR on 127.0.0.1") << int(SO_REUSEADDR) << QByteArray("127.0.0.1");
    QTest::newRow("SO_REUSEPORT on 127.0.0.1") << int(SO_REUSEPORT) << QByteArray("127.0.0.1");
}

void TestPortOwner::otherUserGetsNoReports()
{
    if (::geteuid() != 0)
        QSKIP("becoming another user needs root");
    QFETCH(int, option);
    QFETCH(QByteArray, address);

    Vanto7356_workdata tool;
    QVERIFY(tool.isBound());
    SimDeviceOptions o;
    o.bindAddress = QHostAddress(Device);
    SimDevice sim(o);
    QString why;
    QVERIFY2(sim.start(&why), qPrintable(why));
    tool.select_device(Device, 0xA3, 0xFF);
    QSignalSpy reports(&tool, &Vanto7356_workdata::on_signals_7356Data);

    int go[2], out[2];
    QVERIFY(::pipe(go) == 0 && ::pipe(out) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0)
        otherUser(option, address.constData(), go[0], out[1]);
    ::close(go[0]);
    ::close(out[1]);

    Verdict first, last;
    const bool told = readVerdict(out[0], &first, 10000);
    // One report at a time: reports that arrive together reach the window as one.
    for (int i = 1; told && first.bound >= 0 && i <= Reports; ++i) {
        tool.send_read_all();
        if (!TestSupport::waitUntil([&] { return reports.count() == i; }, 3000))
            break;
    }
    (void)!::write(go[1], "s", 1);
    const bool counted = readVerdict(out[0], &last, 10000);
    ::close(go[1]);
    ::close(out[0]);
    if (!counted)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    QVERIFY2(told && counted, "the other user's process did not answer");
    if (first.bound < 0)
        QSKIP(qPrintable(QStringLiteral("cannot become uid %1 here: %2").arg(Nobody).arg(qt_error_string(first.error))));
    if (!last.bound)
        QCOMPARE(last.error, EADDRINUSE);
    QCOMPARE(last.received, 0);
    QCOMPARE(reports.count(), Reports);
    QCOMPARE(sim.readAllRequests(), Reports);
}

QTEST_GUILESS_MAIN(TestPortOwner)
#include "tst_port_owner.moc"
