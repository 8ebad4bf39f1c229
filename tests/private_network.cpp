// Linked into every test program. Before main() runs, a test moves itself
// into a network namespace of its own with only loopback up, so that nothing
// it sends (a scan's broadcasts included) can reach this machine's network,
// and tests that bind UDP port 7000 cannot hear each other even when run
// side by side. Root makes the namespace directly; another user inside a
// user namespace of its own, mapped to itself. Where neither works the test
// does not run (exit code 77, "skipped").
// QX_TEST_SHARED_NETWORK=1 keeps the caller's namespace: only for callers
// that made one of their own (the scripted discovery tests).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool bringLoopbackUp()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    ::close(s);
    return ok;
}

bool writeFile(const char *path, const char *text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::write(fd, text, std::strlen(text));
    ::close(fd);
    return n == ssize_t(std::strlen(text));
}

// A user namespace in which this user is itself (files it makes stay its
// own) and may make a network namespace.
bool ownUserNamespace()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    char map[64];
    std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(uid), unsigned(uid));
    if (!writeFile("/proc/self/uid_map", map) || !writeFile("/proc/self/setgroups", "deny"))
        return false;
    std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(gid), unsigned(gid));
    return writeFile("/proc/self/gid_map", map);
}

const bool isolated = [] {
    if (std::getenv("QX_TEST_SHARED_NETWORK"))
        return false;
    const bool own = ::geteuid() == 0 ? ::unshare(CLONE_NEWNET) == 0 : ownUserNamespace();
    if (own && bringLoopbackUp())
        return true;
    std::fputs("no network namespace of its own (needs root or user namespaces): skipped\n", stderr);
    std::_Exit(77);
}();

} // namespace
