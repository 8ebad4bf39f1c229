// Linked into every test program. Before main() runs, a test started as root
// moves itself into a network namespace of its own with only loopback up, so
// that nothing it sends can reach this machine's network, and tests that bind
// UDP port 7000 cannot hear each other even when run side by side.
// Set QX_TEST_SHARED_NETWORK=1 to keep the caller's namespace (for example to
// watch a test's traffic with a capture tool).

#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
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

const bool isolated = [] {
    if (std::getenv("QX_TEST_SHARED_NETWORK") || ::geteuid() != 0)
        return false;
    return ::unshare(CLONE_NEWNET) == 0 && bringLoopbackUp();
}();

} // namespace
