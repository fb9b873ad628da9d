#ifndef HINDED_TESTS_PSEUDO_TERMINAL_H
#define HINDED_TESTS_PSEUDO_TERMINAL_H

// A system may have no pseudo-terminal to give (a chroot without /dev/pts):
// the tests that need one say so instead of failing.

#include <cerrno>
#include <cstring>
#include <string>

#include <pty.h>
#include <unistd.h>

// Why the system gives no pseudo-terminal, or nothing when it gives one. One
// is opened, both its sides, and closed again.
inline std::string no_pseudo_terminal()
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return std::string("openpty: ") + std::strerror(errno);
    }
    close(master);
    close(slave);
    return {};
}

#endif
